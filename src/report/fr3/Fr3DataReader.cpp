#include "Fr3DataReader.h"

#include "Fr3Expression.h"
#include "Fr3Values.h"
#include "SqlParameters.h"
#include "VariableValues.h"

#include <QRegularExpression>

TFr3DataReader::TFr3DataReader(TTemplateReading& reading, TFr3LeftOutList& leftOut,
                               const TSideQueryLookup& sideQueries)
    : reading_(reading), leftOut_(leftOut), sideQueries_(sideQueries)
{}

void TFr3DataReader::ReadDataPage(const TFr3Element& page)
{
    // TfrxADODatabase, TfrxFDDatabase, a UniDAC connection...
    QStringList databases;
    for (const TFr3Element& component : page.children) {
        if (component.kind.contains(u"Database") || component.kind.contains(u"Connection"))
            databases << component.Value(u"Name");
    }
    for (const TFr3Element& component : page.children) {
        leftOut_.AddHandlers(component);
        const QString* sql = component.Find(u"SQL.Text");
        if (!sql)
            sql = component.Find(u"SQL");
        if (sql)
            ReadQuery(component, *sql, databases);
    }
}

void TFr3DataReader::ReadQuery(const TFr3Element& component, const QString& sql,
                               const QStringList& databases)
{
    TDataSetDefinition dataSet;
    const QString componentName = component.Value(u"Name");
    dataSet.name = component.Value(u"UserName");
    if (dataSet.name.isEmpty())
        dataSet.name = componentName;
    for (const QStringView attribute : {u"Database", u"Connection", u"DatabaseName"}) {
        if (dataSet.connection.isEmpty())
            dataSet.connection = component.Value(attribute);
    }
    if (dataSet.connection.isEmpty() && databases.size() == 1)
        dataSet.connection = databases.first();
    if (dataSet.connection.isEmpty()) {
        dataSet.connection = dataSet.name;
        leftOut_.Add(component, QStringLiteral("the query names no database component: it runs "
                                               "on the connection %1")
                                    .arg(dataSet.name));
    }
    dataSet.sql = sql.trimmed();
    if (dataSet.sql.isEmpty())
        return; // a query with no text fills nothing: as if the host program did
    for (const TFr3Element& list : component.children) {
        if (list.kind == u"Parameters" || list.kind == u"Params") {
            for (const TFr3Element& item : list.children)
                BindParameter(component, item, dataSet);
        }
    }
    if (reading_.report.FindDataSet(dataSet.name)) {
        leftOut_.Add(component,
                     QStringLiteral("a second data set named %1 is left out").arg(dataSet.name));
        return;
    }
    dataSetNames_.insert(componentName.toCaseFolded(), dataSet.name);
    dataSetNames_.insert(dataSet.name.toCaseFolded(), dataSet.name);
    reading_.report.dataSets << dataSet;
}

// Our parameters bind by name to the master row's fields and the
// variables: a parameter given by another name is renamed in the SQL, a
// constant becomes a variable of the parameter's name.
void TFr3DataReader::BindParameter(const TFr3Element& component, const TFr3Element& item,
                                   TDataSetDefinition& dataSet)
{
    const QString name = item.Value(u"Name");
    QString expression = item.Value(u"Expression");
    if (expression.isEmpty())
        expression = item.Value(u"Value");
    if (name.isEmpty() || expression.trimmed().isEmpty())
        return;
    if (const std::optional<QString> bound = Fr3ReferencedName(expression)) {
        if (bound->compare(name, Qt::CaseInsensitive) != 0) {
            if (IsPlainName(*bound))
                dataSet.sql = RenamedParameter(dataSet.sql, name, *bound);
            else
                leftOut_.Add(component,
                             QStringLiteral(
                                 "the parameter %1 is bound to %2, which no parameter can be named")
                                 .arg(name, *bound));
        }
        return;
    }
    if (const std::optional<QString> constant = Literal(expression)) {
        if (!reading_.report.variables.Find(name))
            reading_.report.variables.Declare(name, *constant, LiteralType(expression, *constant));
        return;
    }
    leftOut_.Add(component,
                 QStringLiteral("the parameter %1 = %2 is not computed").arg(name, expression));
}

bool TFr3DataReader::IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString TFr3DataReader::RenamedParameter(const QString& sql, const QString& from, const QString& to)
{
    if (!SqlParameterNames(sql).contains(from))
        return sql;
    QString renamed = sql;
    const QRegularExpression use(QStringLiteral("(?<![:A-Za-z0-9_]):%1(?![A-Za-z0-9_])")
                                     .arg(QRegularExpression::escape(from)));
    renamed.replace(use, u':' + to);
    return renamed;
}

// A quoted text or a number, as the value it stands for.
std::optional<QString> TFr3DataReader::Literal(const QString& expression)
{
    const QString text = expression.trimmed();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\'')) {
        QString inner = text.sliced(1, text.size() - 2);
        if (inner.contains(QRegularExpression(QStringLiteral("(^|[^'])'([^']|$)"))))
            return std::nullopt; // two texts joined: an expression
        return inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (Fr3Number(text) && !text.contains(u','))
        return text;
    return std::nullopt;
}

TVariableType TFr3DataReader::LiteralType(const QString& expression, const QString& literal)
{
    if (!expression.trimmed().startsWith(u'\''))
        return TVariableType::Number;
    if (literal.trimmed().isEmpty())
        return TVariableType::Text;
    const QLocale own = QLocale::c(); // ISO and dd.MM.yyyy only: not the machine's forms
    if (ReadVariableValue(literal, TVariableType::Date, own))
        return TVariableType::Date;
    if (ReadVariableValue(literal, TVariableType::DateTime, own))
        return TVariableType::DateTime;
    return TVariableType::Text;
}

void TFr3DataReader::ReadDataSetList(const TFr3Element& list)
{
    for (const TFr3Element& item : list.children)
        RequireDataSet(item, item.Value(u"DataSetName").isEmpty() ? item.Value(u"DataSet")
                                                                  : item.Value(u"DataSetName"));
}

// The name of the data set `reference` names, given one where the file has no query for it.
QString TFr3DataReader::RequireDataSet(const TFr3Element& user, const QString& reference)
{
    if (reference.isEmpty())
        return {};
    if (const auto known = dataSetNames_.constFind(reference.toCaseFolded());
        known != dataSetNames_.constEnd())
        return *known;
    dataSetNames_.insert(reference.toCaseFolded(), reference);
    if (const std::optional<QString> side = sideQueries_ ? sideQueries_(reference) : std::nullopt) {
        TDataSetDefinition dataSet = SideQuery(user, reference, *side);
        if (!dataSet.sql.isEmpty()) {
            reading_.report.dataSets << dataSet;
            return reference;
        }
    }
    reading_.dataSetsWithoutQuery << reference;
    leftOut_.Add(
        user, reference,
        QStringLiteral("the data set %1 has no query: the host program filled it").arg(reference));
    return reference;
}

// "-- connection: NAME" on its first line, then the SQL.
TDataSetDefinition TFr3DataReader::SideQuery(const TFr3Element& user, const QString& name,
                                             const QString& text)
{
    static const QRegularExpression first(QStringLiteral("^\\s*--\\s*connection:\\s*(\\S.*?)\\s*$"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::CaseInsensitiveOption);
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString firstLine = lineEnd < 0 ? text : text.left(lineEnd);
    const QRegularExpressionMatch match = first.match(firstLine);
    if (!match.hasMatch()) {
        leftOut_.Add(
            user, name,
            QStringLiteral("the query kept for %1 does not begin with \"-- connection: NAME\"")
                .arg(name));
        return {};
    }
    return {name, match.captured(1), text.sliced(firstLine.size()).trimmed()};
}

void TFr3DataReader::ReadVariables(const TFr3Element& list)
{
    for (const TFr3Element& item : list.children) {
        const QString name = item.Value(u"Name");
        if (name.isEmpty() || name.startsWith(u' '))
            continue; // a category of the designer's list
        const QString value = item.Value(u"Value");
        if (value.trimmed().isEmpty()) {
            reading_.report.variables.Set(name, QString());
        } else if (const std::optional<QString> literal = Literal(value)) {
            reading_.report.variables.Declare(name, *literal, LiteralType(value, *literal));
        } else {
            reading_.report.variables.Set(name, QString());
            leftOut_.Add(
                item,
                QStringLiteral(
                    "the variable %1 = %2 is not computed: it is empty unless the run sets it")
                    .arg(name, value));
        }
    }
}
