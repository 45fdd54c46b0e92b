/*
 * Shows one task's run history in a modal dialog. The constructor builds the widgets and then
 * opens the history and the deliveries files; only when both open does it create the model and
 * connect the filter and the copy button. The filter combo carries each outcome kind as item data,
 * and ApplyFilter turns it into a RunQuery for the model. CopyCsv queries the history again
 * without paging and puts the runs, joined with their deliveries, on the clipboard. Read errors
 * appear in MessageLabel.
 */
#include "HistoryForm.h"

#include "FormIcons.h"
#include "ModalDialogs.h"
#include "RunHistoryCsv.h"
#include "RunHistoryModel.h"
#include "RunStatusText.h"
#include "TfrxResources.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The order of the filter entries that follow "all runs".
constexpr RunOutcomeKind FilterOutcomes[] = {
    RunOutcomeKind::Succeeded,  RunOutcomeKind::Failed,      RunOutcomeKind::Terminated,
    RunOutcomeKind::NotStarted, RunOutcomeKind::Interrupted,
};

} // namespace

// Members are initialised in declaration order; the widgets are children of the dialog, which
// deletes them.
THistoryForm::THistoryForm(const QString& task, const QString& historyFile, QWidget* owner,
                           const Clock& clock)
    : QDialog(owner), task_(task), history_(historyFile, clock), deliveries_(historyFile),
      OutcomeFilter(new QComboBox(this)), CopyCsvButton(new QPushButton(this)),
      MessageLabel(new QLabel(this)), RunsView(new QTreeView(this))
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("%1: %2").arg(Text("qr0868", "История запусков"), task));
    resize(900, 420);

    OutcomeFilter->setObjectName(QStringLiteral("OutcomeFilter"));
    OutcomeFilter->addItem(Text("qr0869", "Все запуски"));
    for (const RunOutcomeKind kind : FilterOutcomes)
        OutcomeFilter->addItem(OutcomeIcon(kind), OutcomeText(kind), static_cast<int>(kind));
    CopyCsvButton->setObjectName(QStringLiteral("CopyCsvButton"));
    CopyCsvButton->setText(Text("qr0876", "Копировать как CSV"));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MessageLabel->hide();
    RunsView->setObjectName(QStringLiteral("RunsView"));
    RunsView->setRootIsDecorated(false);
    RunsView->setUniformRowHeights(true);
    RunsView->setAllColumnsShowFocus(true);
    RunsView->setTextElideMode(Qt::ElideMiddle);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* closeButton =
        buttons->addButton(Text("qr0661", "Закрыть"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(OutcomeFilter);
    top->addStretch();
    top->addWidget(CopyCsvButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MessageLabel);
    layout->addWidget(RunsView);
    layout->addWidget(buttons);

    // A missing file gets a plain note, not an error. The history file is opened before the
    // deliveries, and only the first failure is shown.
    if (!QFile::exists(historyFile)) {
        MessageLabel->setText(
            Text("qr0877", "Запусков ещё не было: нет файла %1").arg(historyFile));
        MessageLabel->show();
    } else if (!history_.OpenExisting()) {
        ShowError(history_.LastError());
    } else if (!deliveries_.OpenExisting()) {
        ShowError(deliveries_.LastError());
    } else {
        readable_ = true;
    }
    // While unreadable, both controls stay disabled and their signals are never connected, so
    // ApplyFilter and CopyCsv never see the null model_.
    OutcomeFilter->setEnabled(readable_);
    CopyCsvButton->setEnabled(readable_);
    // Returning here leaves model_ null, so Model() answers nullptr.
    if (!readable_)
        return;

    model_ = new RunHistoryModel(history_, deliveries_, this);
    // A read failure while the model fetches rows is reported in the same label.
    connect(model_, &RunHistoryModel::ReadFailed, this, &THistoryForm::ShowError);
    RunsView->setModel(model_);
    // Times and who asked are short: their columns take their contents' width.
    for (const int column : {RunHistoryModel::Queued, RunHistoryModel::Started,
                             RunHistoryModel::Ended, RunHistoryModel::Requester})
        RunsView->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The outcome column keeps a fixed width of 260.
    RunsView->header()->resizeSection(RunHistoryModel::Outcome, 260);
    connect(OutcomeFilter, &QComboBox::currentIndexChanged, this, &THistoryForm::ApplyFilter);
    connect(CopyCsvButton, &QPushButton::clicked, this, &THistoryForm::CopyCsv);
    // Loads the first query, with the "all runs" entry at index 0.
    ApplyFilter();
}

void THistoryForm::ApplyFilter()
{
    // Fields other than the task keep their defaults.
    RunQuery query{.task = task_};
    const QVariant outcome = OutcomeFilter->currentData();
    if (outcome.isValid())
        query.outcome = static_cast<RunOutcomeKind>(outcome.toInt());
    // The old message is hidden before the new query, so it does not outlive it; a failure during
    // SetQuery shows again through ReadFailed.
    MessageLabel->hide();
    model_->SetQuery(query);
}

void THistoryForm::CopyCsv()
{
    // Every run the filter finds, not only the pages read so far.
    RunQuery query = model_->Query();
    query.limit = -1;
    // Starts from the first match even when the model's query has moved on by an offset.
    query.offset = 0;
    try {
        // A std::runtime_error from reading is shown in the label; other exceptions are not caught
        // here.
        const std::vector<RunRecord> runs = history_.Runs(query);
        // The deliveries are read only for the run ids just found.
        QApplication::clipboard()->setText(RunsCsv(runs, deliveries_.ForRuns(RunIds(runs))));
    } catch (const std::runtime_error& error) {
        ShowError(QString::fromStdString(error.what()));
    }
}

void THistoryForm::ShowError(const QString& text)
{
    // %1 takes the reason text.
    MessageLabel->setText(Text("qr0878", "История запусков не прочитана: %1").arg(text));
    MessageLabel->show();
}

void ShowHistoryForm(QWidget* owner, const QString& task, const QString& historyFile)
{
    // The dialog uses the default system clock.
    THistoryForm form(task, historyFile, owner);
    ExecModal(form);
}
