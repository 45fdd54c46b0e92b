/*
 * Builds the designer's data panel. It shows the known connections and the document's variables
 * and data sets, offers a query editor with its parameters, and runs a trial that lists a data
 * set's columns and first rows. Every edit to the document goes through editor_.Push with a
 * command built by the document helpers. Refresh rebuilds the panel from the document whenever the
 * editor reports a change. Besides the document, the panel keeps its own state: known_ caches
 * columns from successful trials under the case-folded data-set name, parameterValues_ remembers
 * typed parameter values, and trial_ holds the single worker thread allowed at a time.
 */
#include "DataPanel.h"

#include "SqlParameters.h"
#include "TemplateData.h"
#include "TfrxResources.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// A column list whose items are dragged as fields of the data set shown.
class ColumnList : public QListWidget {
public:
    ColumnList(std::function<QByteArray(const QString&)> field, QWidget* parent)
        : QListWidget(parent), field_(std::move(field))
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    // Only the first dragged item counts. Its text is a column name, which field_ turns into the
    // payload stored under FieldMimeType.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* field = new QMimeData;
        field->setData(FieldMimeType, field_(items.front()->text()));
        return field;
    }

private:
    std::function<QByteArray(const QString&)> field_;
};

QString NameOf(const TXmlNode& element)
{
    // A missing Name reads as an empty string.
    return element.Attribute(u"Name").value_or(QString());
}

QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QTableWidget* NameValueTable(QWidget* parent)
{
    auto* table = new QTableWidget(0, 2, parent);
    table->setHorizontalHeaderLabels(
        {Localize(QStringLiteral("qr1469"), QStringLiteral("Имя")),
         Localize(QStringLiteral("qr1470"), QStringLiteral("Значение"))});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setMaximumHeight(110);
    return table;
}

} // namespace

DataPanel::DataPanel(DesignerEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        Heading(Localize(QStringLiteral("qr1471"), QStringLiteral("Подключения")), this));
    connections_ = new QListWidget(this);
    connections_->setMaximumHeight(60);
    layout->addWidget(connections_);

    auto* variablesRow = new QHBoxLayout;
    variablesRow->addWidget(
        Heading(Localize(QStringLiteral("qr1472"), QStringLiteral("Переменные")), this), 1);
    auto* addVariable = new QPushButton(QStringLiteral("+"), this);
    addVariable->setToolTip(
        Localize(QStringLiteral("qr1473"), QStringLiteral("Добавить переменную")));
    variablesRow->addWidget(addVariable);
    layout->addLayout(variablesRow);
    variables_ = NameValueTable(this);
    layout->addWidget(variables_);

    auto* dataSetsRow = new QHBoxLayout;
    dataSetsRow->addWidget(
        Heading(Localize(QStringLiteral("qr1474"), QStringLiteral("Набор данных")), this));
    dataSets_ = new QComboBox(this);
    dataSetsRow->addWidget(dataSets_, 1);
    auto* addDataSet = new QPushButton(QStringLiteral("+"), this);
    addDataSet->setToolTip(
        Localize(QStringLiteral("qr1475"), QStringLiteral("Добавить набор данных")));
    dataSetsRow->addWidget(addDataSet);
    layout->addLayout(dataSetsRow);
    auto* form = new QFormLayout;
    connection_ = new QComboBox(this);
    form->addRow(Localize(QStringLiteral("qr1476"), QStringLiteral("Подключение")), connection_);
    layout->addLayout(form);
    query_ = new QPlainTextEdit(this);
    query_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    query_->setPlaceholderText(QStringLiteral("SELECT …"));
    query_->setMaximumHeight(120);
    layout->addWidget(query_);
    parameters_ = NameValueTable(this);
    parameters_->setHorizontalHeaderLabels(
        {Localize(QStringLiteral("qr1477"), QStringLiteral("Параметр")),
         Localize(QStringLiteral("qr1470"), QStringLiteral("Значение"))});
    layout->addWidget(parameters_);
    auto* buttons = new QHBoxLayout;
    auto* apply =
        new QPushButton(Localize(QStringLiteral("qr1478"), QStringLiteral("Применить")), this);
    auto* run =
        new QPushButton(Localize(QStringLiteral("qr1479"), QStringLiteral("Выполнить")), this);
    run->setShortcut(QKeySequence(Qt::Key_F9));
    run->setToolTip(QStringLiteral("F9"));
    buttons->addWidget(apply);
    buttons->addWidget(run);
    layout->addLayout(buttons);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    auto* pick = new QFormLayout;
    total_ = new QComboBox(this);
    // The combo shows a localized label for the empty entry but keeps the raw value as item data.
    // Placeholder reads that data, so choosing the empty total or format passes an empty string to
    // FieldPlaceholder.
    for (const QString& total : TotalFunctions())
        total_->addItem(total.isEmpty()
                            ? Localize(QStringLiteral("qr1480"), QStringLiteral("значение поля"))
                            : total,
                        total);
    format_ = new QComboBox(this);
    for (const QString& format : DisplayFormats())
        format_->addItem(format.isEmpty()
                             ? Localize(QStringLiteral("qr1481"), QStringLiteral("как есть"))
                             : format,
                         format);
    pick->addRow(Localize(QStringLiteral("qr1482"), QStringLiteral("Итог")), total_);
    pick->addRow(Localize(QStringLiteral("qr1483"), QStringLiteral("Формат")), format_);
    layout->addWidget(Heading(
        Localize(QStringLiteral("qr1484"), QStringLiteral("Столбцы (перетащите на бэнд)")), this));
    layout->addLayout(pick);
    // The drag payload has four lines: the data set, the placeholder, the column name, and 1 or 0
    // for a number. For column Sum of Orders, known from a trial to be a number, it reads Orders,
    // the placeholder, Sum, 1. Before any successful trial of that data set the flag is 0.
    columns_ = new ColumnList(
        [this](const QString& column) {
            const QString dataSet = dataSets_->currentText();
            bool number = false;
            for (const TColumnInfo& known : KnownColumns(dataSet).value_or(QList<TColumnInfo>()))
                number = number || (known.name == column && known.number);
            return QStringList{dataSet, Placeholder(column), column,
                               number ? QStringLiteral("1") : QStringLiteral("0")}
                .join(u'\n')
                .toUtf8();
        },
        this);
    columns_->setMaximumHeight(120);
    layout->addWidget(columns_);
    rows_ = new QTableWidget(this);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(rows_, 1);

    connect(addVariable, &QPushButton::clicked, this, &DataPanel::AddVariable);
    connect(addDataSet, &QPushButton::clicked, this, &DataPanel::AddDataSet);
    connect(apply, &QPushButton::clicked, this, &DataPanel::ApplyQuery);
    connect(run, &QPushButton::clicked, this, &DataPanel::RunQuery);
    connect(dataSets_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty())
            ShowDataSet(name);
    });
    // Only a user's choice (activated) writes the Connection attribute. ShowDataSet setting the
    // text in code does not.
    connect(connection_, &QComboBox::activated, this, [this] {
        if (TXmlNode* dataSet = CurrentDataSet())
            editor_.Push(SetAttribute(editor_.Document(), {dataSet}, QStringLiteral("Connection"),
                                      connection_->currentText()));
    });
    connect(query_, &QPlainTextEdit::textChanged, this, &DataPanel::ShowParameters);
    // Values are kept under the case-folded parameter name, so they survive ShowParameters
    // rebuilding the table while the query is typed.
    connect(parameters_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column == 1)
            parameterValues_.insert(parameters_->item(row, 0)->text().toCaseFolded(),
                                    parameters_->item(row, 1)->text());
    });
    connect(variables_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Rows map to variables by position, because ShowVariables fills the table in
        // VariableElements order. A row beyond the current list is ignored. Column 0 writes Name
        // and column 1 writes Value.
        const std::vector<TXmlNode*> variables = VariableElements(editor_.Document());
        if (row >= static_cast<int>(variables.size()))
            return;
        const QString value = variables_->item(row, column)->text();
        editor_.Push(SetAttribute(editor_.Document(), {variables[static_cast<size_t>(row)]},
                                  column == 0 ? QStringLiteral("Name") : QStringLiteral("Value"),
                                  value));
    });
    connect(&editor_, &DesignerEditor::Changed, this, &DataPanel::Refresh);
    // A new document makes the cached columns meaningless. Clearing the modified flag lets Refresh
    // load the new document's query over whatever was typed.
    connect(&editor_, &DesignerEditor::DocumentReplaced, this, [this] {
        known_.clear();
        query_->document()->setModified(false);
        Refresh();
    });
    Refresh();
}

DataPanel::~DataPanel()
{
    // A query still running reports to nobody; its connection is its own.
    if (trial_) {
        // Blocks until the worker's query returns, so the thread object is not deleted while it
        // runs.
        trial_->wait();
        delete trial_;
    }
}

void DataPanel::SetConnections(const QStringList& names, TConnectionResolver resolve)
{
    connectionNames_ = names;
    // Refresh lets the connection combo pick up the new names. resolve_ is used only when a query
    // runs.
    resolve_ = std::move(resolve);
    connections_->clear();
    connections_->addItems(names);
    Refresh();
}

std::optional<QList<TColumnInfo>> DataPanel::KnownColumns(const QString& dataSet) const
{
    // nullopt means there has been no successful trial of this data set since the cache was last
    // cleared. Names match in any letter case.
    const auto found = known_.constFind(dataSet.toCaseFolded());
    if (found == known_.constEnd())
        return std::nullopt;
    return *found;
}

QString DataPanel::Placeholder(const QString& column) const
{
    return FieldPlaceholder(column, total_->currentData().toString(),
                            format_->currentData().toString());
}

TXmlNode* DataPanel::CurrentDataSet() const
{
    return FindDataSet(editor_.Document(), dataSets_->currentText());
}

void DataPanel::Refresh()
{
    ShowVariables();
    const QString shown = dataSets_->currentText();
    {
        // Signals are blocked so that refilling the combo does not call ShowDataSet once per item.
        // The previous selection is restored by text, and findText's -1 falls back to the first
        // entry when that name is gone.
        const QSignalBlocker blocker(dataSets_);
        dataSets_->clear();
        for (const TXmlNode* dataSet : DataSetElements(editor_.Document()))
            dataSets_->addItem(NameOf(*dataSet));
        dataSets_->setCurrentIndex(std::max(0, dataSets_->findText(shown)));
    }
    TXmlNode* dataSet = CurrentDataSet();
    // `same` is false when the selected data set disappeared or a different one is now current,
    // and in that case the query is reloaded whether or not it was modified.
    const bool same = dataSet && NameOf(*dataSet) == shown;
    // A query being typed stays as typed while other things change.
    if (!same || !query_->document()->isModified())
        ShowDataSet(dataSets_->currentText());
}

bool DataPanel::ShowDataSet(const QString& name)
{
    TXmlNode* dataSet = FindDataSet(editor_.Document(), name);
    // The connection, query and parameter widgets are enabled only while the name matches a data
    // set.
    for (QWidget* widget : std::initializer_list<QWidget*>{connection_, query_, parameters_})
        widget->setEnabled(dataSet != nullptr);
    if (!dataSet) {
        query_->clear();
        return false;
    }
    {
        // Blocked so that selecting here does not re-enter ShowDataSet through currentTextChanged.
        const QSignalBlocker blocker(dataSets_);
        dataSets_->setCurrentText(NameOf(*dataSet));
    }
    connection_->clear();
    connection_->addItems(connectionNames_);
    const QString connection = dataSet->Attribute(u"Connection").value_or(QString());
    // A connection the data set names but that is not among the known names is still added and
    // shown. A data set without a connection shows an empty entry.
    if (connection_->findText(connection) < 0)
        connection_->addItem(connection);
    connection_->setCurrentText(connection);
    const QString sql = dataSet->Text().trimmed();
    // The text is replaced only when it differs, which keeps the cursor in place and avoids a
    // textChanged signal. ShowParameters is then called directly, because an unchanged text would
    // not trigger it.
    if (query_->toPlainText() != sql)
        query_->setPlainText(sql);
    query_->document()->setModified(false);
    ShowParameters();
    return true;
}

void DataPanel::ShowVariables()
{
    // Blocking keeps setItem from firing cellChanged, which would push the shown values back as
    // edits.
    const QSignalBlocker blocker(variables_);
    const std::vector<TXmlNode*> variables = VariableElements(editor_.Document());
    variables_->setRowCount(static_cast<int>(variables.size()));
    for (int row = 0; row < variables_->rowCount(); ++row) {
        const TXmlNode& variable = *variables[static_cast<size_t>(row)];
        variables_->setItem(row, 0, new QTableWidgetItem(NameOf(variable)));
        variables_->setItem(row, 1,
                            new QTableWidgetItem(variable.Attribute(u"Value").value_or(QString())));
    }
}

void DataPanel::ShowParameters()
{
    const QSignalBlocker blocker(parameters_);
    QHash<QString, QString> defaults;
    for (const TXmlNode* variable : VariableElements(editor_.Document()))
        defaults.insert(NameOf(*variable).toCaseFolded(),
                        variable->Attribute(u"Value").value_or(QString()));
    // Each value comes from what was typed for that parameter, otherwise from a variable with the
    // same name in any case, otherwise it is empty. With a variable limit of value 10, a parameter
    // Limit shows 10 until something else is typed.
    const QStringList names = SqlParameterNames(query_->toPlainText());
    parameters_->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < parameters_->rowCount(); ++row) {
        const QString key = names[row].toCaseFolded();
        auto* name = new QTableWidgetItem(names[row]);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        parameters_->setItem(row, 0, name);
        parameters_->setItem(
            row, 1, new QTableWidgetItem(parameterValues_.value(key, defaults.value(key))));
    }
}

void DataPanel::ApplyQuery()
{
    TXmlNode* dataSet = CurrentDataSet();
    if (!dataSet)
        return;
    const QString sql = query_->toPlainText();
    // Texts that differ only in surrounding whitespace push nothing, so no empty undo step is
    // made. Clearing the modified flag lets Refresh reload the query from the document again.
    if (dataSet->Text().trimmed() != sql.trimmed())
        editor_.Push(SetElementText(editor_.Document(), *dataSet, sql));
    query_->document()->setModified(false);
}

void DataPanel::RunQuery()
{
    TXmlNode* dataSet = CurrentDataSet();
    // Only one trial runs at a time, so another click while trial_ exists does nothing.
    if (!dataSet || trial_)
        return;
    // The query is saved first, so the run and the document agree on the text.
    ApplyQuery();
    const TDataSetDefinition definition{NameOf(*dataSet),
                                        dataSet->Attribute(u"Connection").value_or(QString()),
                                        query_->toPlainText()};
    // The settings store is read here; the worker only gets the one definition.
    std::optional<TConnectionDefinition> connection;
    // Without a resolver, the worker gets no connection definition.
    if (resolve_)
        connection = resolve_(definition.connection);
    QHash<QString, QVariant> values;
    // Parameter values are read from the table on the GUI thread and keyed by case-folded name,
    // because the worker must not touch widgets.
    for (int row = 0; row < parameters_->rowCount(); ++row)
        values.insert(parameters_->item(row, 0)->text().toCaseFolded(),
                      parameters_->item(row, 1)->text());
    status_->setText(Localize(QStringLiteral("qr1485"), QStringLiteral("Запрос выполняется…")));
    // The worker lambda holds copies of everything it uses. The connection resolver it passes
    // ignores the name asked for and returns the one resolved above.
    trial_ = QThread::create([this, definition, connection, values] {
        const TTrialResult result = RunDataSetTrial(
            definition, [connection](const QString&) { return connection; },
            [&values](QStringView name) -> std::optional<QVariant> {
                const auto found = values.constFind(name.toString().toCaseFolded());
                if (found == values.constEnd())
                    return std::nullopt;
                return *found;
            });
        // The result is queued to this object's thread, so ShowTrial updates the widgets there.
        QMetaObject::invokeMethod(
            this, [this, name = definition.name, result] { ShowTrial(name, result); },
            Qt::QueuedConnection);
    });
    trial_->start();
}

void DataPanel::ShowTrial(const QString& dataSet, const TTrialResult& result)
{
    // The queued call is the worker's last step, so this wait is short. Clearing trial_ allows the
    // next run.
    trial_->wait();
    delete trial_;
    trial_ = nullptr;
    columns_->clear();
    rows_->clear();
    rows_->setRowCount(0);
    rows_->setColumnCount(0);
    if (!result.message.isEmpty()) {
        status_->setText(result.message);
        // A failed trial drops the cached columns, so drag payloads stop marking any column of
        // that data set as a number.
        known_.remove(dataSet.toCaseFolded());
        emit TrialShown();
        return;
    }
    known_.insert(dataSet.toCaseFolded(), result.columns);
    QStringList names;
    for (const TColumnInfo& column : result.columns) {
        names << column.name;
        auto* item = new QListWidgetItem(column.name, columns_);
        item->setToolTip(column.number
                             ? Localize(QStringLiteral("qr1486"), QStringLiteral("число"))
                             : Localize(QStringLiteral("qr1487"), QStringLiteral("не число")));
    }
    rows_->setColumnCount(static_cast<int>(names.size()));
    rows_->setHorizontalHeaderLabels(names);
    rows_->setRowCount(static_cast<int>(result.rows.size()));
    // Each row is read at every column index, so every row must hold as many values as there are
    // columns.
    for (int row = 0; row < rows_->rowCount(); ++row) {
        for (int column = 0; column < rows_->columnCount(); ++column)
            rows_->setItem(row, column, new QTableWidgetItem(result.rows[row][column].toString()));
    }
    // The row count is however many rows the trial returned, which the text presents as the first
    // rows.
    status_->setText(Localize(QStringLiteral("qr1488"),
                              QStringLiteral("Столбцов: %1; показаны первые строки: %2"))
                         .arg(names.size())
                         .arg(result.rows.size()));
    emit TrialShown();
}

void DataPanel::AddVariable()
{
    const std::vector<TXmlNode*> variables = VariableElements(editor_.Document());
    // The new variable gets an empty value and a name chosen by UnusedName from the current
    // variables.
    editor_.Push(::AddVariable(editor_.Document(),
                               UnusedName(variables, QStringLiteral("Variable")), QString()));
}

void DataPanel::AddDataSet()
{
    const QString name = UnusedName(DataSetElements(editor_.Document()), QStringLiteral("Data"));
    // The first known connection is used, or an empty one when the list is empty, and SELECT 1
    // gives a query that can run at once. ShowDataSet then selects the new data set, since Refresh
    // keeps the previous selection while it still exists.
    editor_.Push(::AddDataSet(editor_.Document(), name, connectionNames_.value(0),
                              QStringLiteral("SELECT 1")));
    ShowDataSet(name);
}
