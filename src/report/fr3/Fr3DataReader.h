#pragma once

#include "Fr3Element.h"
#include "Fr3LeftOutList.h"
#include "TemplateReading.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The data of the engine's template: queries on its data page (any
// component with SQL.Text or SQL) with their parameters, the Datasets list,
// and the Variables block, into the template being read.
class TFr3DataReader {
public:
    TFr3DataReader(TTemplateReading& reading, TFr3LeftOutList& leftOut,
                   const TSideQueryLookup& sideQueries);

    void ReadDataPage(const TFr3Element& page);
    void ReadDataSetList(const TFr3Element& list);
    void ReadVariables(const TFr3Element& list);
    // The name of the data set `reference` names (a component's or its user
    // name), given a query kept beside the template where the file has none;
    // empty for an empty reference.
    QString RequireDataSet(const TFr3Element& user, const QString& reference);

private:
    void ReadQuery(const TFr3Element& component, const QString& sql, const QStringList& databases);
    // Our parameters bind by name to the master row's fields and the
    // variables: a parameter given by another name is renamed in the SQL, a
    // constant becomes a variable of the parameter's name.
    void BindParameter(const TFr3Element& component, const TFr3Element& item,
                       TDataSetDefinition& dataSet);
    static bool IsPlainName(const QString& name);
    static QString RenamedParameter(const QString& sql, const QString& from, const QString& to);
    // A quoted text or a number, as the value it stands for.
    static std::optional<QString> Literal(const QString& expression);
    // What a literal's value is read as: a number as a Number, a quoted
    // date (2026-12-13, 13.12.2026) as a Date, a quoted date and time as a
    // DateTime, any other quoted text as Text.
    static TVariableType LiteralType(const QString& expression, const QString& literal);
    // "-- connection: NAME" on its first line, then the SQL.
    TDataSetDefinition SideQuery(const TFr3Element& user, const QString& name, const QString& text);

    TTemplateReading& reading_;
    TFr3LeftOutList& leftOut_;
    const TSideQueryLookup& sideQueries_;
    QHash<QString, QString> dataSetNames_; // by case-folded component or user name
};
