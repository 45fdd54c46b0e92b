#include "ReportForm.h"

#include "ExportFilter.h"
#include "FindBar.h"
#include "Log.h"
#include "PreviewDialogs.h"
#include "PreviewIcons.h"
#include "ReportError.h"
#include "ReportPreview.h"
#include "TfrxResources.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// Items of the zoom box that choose a mode rather than a factor.
constexpr int PageWidthItem = 6;
constexpr int WholePageItem = 7;

// Text in a box that does not read as a number; the message is the platform's.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The zoom box's text as a percentage: its first "%" and every blank are
// dropped and either decimal separator is accepted. Nothing when no text is
// left; a ConversionError when what is left is no number.
std::optional<double> ZoomPercent(QString text)
{
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0)
        text[percent] = u' ';
    text.remove(u' ');
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

int PageNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A fixed-width holder, as the tool bar's boxes sit on panels of their own.
QWidget* Panel(QWidget* content, int width, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setFixedWidth(width);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(content);
    return panel;
}

QWidget* Separator(int width, QWidget* parent)
{
    auto* separator = new QWidget(parent);
    separator->setFixedWidth(width);
    return separator;
}

} // namespace

TReportForm::TReportForm() : ToolBar(new QToolBar(this)), ExportPopup(new QMenu(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Localize(100));
    resize(829, 563);

    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(22, 22));
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    PrintB = AddButton("PrintB", 101, 102);
    PrintB->setIcon(PreviewIconFor(PreviewIcon::Print));
    ExportB = AddButton("ExportB", 107, 108);
    ExportB->setIcon(PreviewIconFor(PreviewIcon::Export));
    ExportB->setMenu(ExportPopup);
    ExportB->setPopupMode(QToolButton::InstantPopup);
    FindB = AddButton("FindB", 109, 110);
    FindB->setIcon(PreviewIconFor(PreviewIcon::Find));
    ToolBar->addWidget(Separator(8, ToolBar))->setObjectName(QStringLiteral("Sep1"));

    ZoomPlusB = AddButton("ZoomPlusB", 124, 125);
    ZoomPlusB->setIcon(PreviewIconFor(PreviewIcon::ZoomIn));
    ZoomCB = new QComboBox(ToolBar);
    ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
    ZoomCB->setEditable(true);
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    // Completion would turn a typed "5" into "50%".
    ZoomCB->setCompleter(nullptr);
    ZoomCB->setToolTip(Localize(119));
    ZoomCB->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                      QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"),
                      Localize(QStringLiteral("zmPageWidth"), QString()),
                      Localize(QStringLiteral("zmWholePage"), QString())});
    ZoomCB->setCurrentIndex(-1);
    ZoomCB->setEditText(QStringLiteral("100%"));
    // Wide enough for the longest item, "whole page" included, in the box and its list.
    int longest = ZoomCB->fontMetrics().horizontalAdvance(QStringLiteral("0000%"));
    for (int item = 0; item < ZoomCB->count(); ++item)
        longest =
            std::max(longest, ZoomCB->fontMetrics().horizontalAdvance(ZoomCB->itemText(item)));
    ZoomCB->view()->setMinimumWidth(std::max(100, longest + 24));
    ToolBar->addWidget(Panel(ZoomCB, longest + 44, ToolBar));
    ZoomMinusB = AddButton("ZoomMinusB", 126, 127);
    ZoomMinusB->setIcon(PreviewIconFor(PreviewIcon::ZoomOut));
    ToolBar->addWidget(Separator(8, ToolBar))->setObjectName(QStringLiteral("Sep5"));

    FirstB = AddButton("FirstB", 134, 135);
    FirstB->setIcon(PreviewIconFor(PreviewIcon::First));
    PriorB = AddButton("PriorB", 136, 137);
    PriorB->setIcon(PreviewIconFor(PreviewIcon::Prior));
    PageE = new QLineEdit(QStringLiteral("1"), ToolBar);
    PageE->setObjectName(QStringLiteral("PageE"));
    PageE->setToolTip(Localize(142));
    PageE->setAlignment(Qt::AlignCenter);
    PageE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), PageE));
    ToolBar->addWidget(Panel(
        PageE, PageE->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16, ToolBar));
    PageCountL = new QLabel(ToolBar);
    PageCountL->setObjectName(QStringLiteral("PageCountL"));
    ToolBar->addWidget(PageCountL);
    NextB = AddButton("NextB", 138, 139);
    NextB->setIcon(PreviewIconFor(PreviewIcon::Next));
    LastB = AddButton("LastB", 140, 141);
    LastB->setIcon(PreviewIconFor(PreviewIcon::Last));
    ToolBar->addWidget(Separator(35, ToolBar))->setObjectName(QStringLiteral("frTBPanel1"));

    auto* client = new QWidget(this);
    frxPreview = new TReportPreview(client);
    frxPreview->setObjectName(QStringLiteral("frxPreview"));
    FindBar = new TFindBar(*frxPreview, client);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frxPreview, 1);
    layout->addWidget(FindBar);
    setCentralWidget(client);

    ExportPopup->setObjectName(QStringLiteral("ExportPopup"));
    FillExportPopup();

    connect(PrintB, &QToolButton::clicked, this, &TReportForm::PrintBClick);
    connect(FindB, &QToolButton::clicked, this, &TReportForm::FindBClick);
    connect(ZoomPlusB, &QToolButton::clicked, this, &TReportForm::ZoomPlusBClick);
    connect(ZoomMinusB, &QToolButton::clicked, this, &TReportForm::ZoomMinusBClick);
    connect(ZoomCB, &QComboBox::activated, this, &TReportForm::ZoomCBClick);
    connect(FirstB, &QToolButton::clicked, frxPreview, &TReportPreview::First);
    connect(PriorB, &QToolButton::clicked, frxPreview, &TReportPreview::Prior);
    connect(NextB, &QToolButton::clicked, frxPreview, &TReportPreview::Next);
    connect(LastB, &QToolButton::clicked, frxPreview, &TReportPreview::Last);
    connect(frxPreview, &TReportPreview::PageChanged, PageE,
            [this](int pageNo) { PageE->setText(QString::number(pageNo)); });
    connect(frxPreview, &TReportPreview::ZoomChanged, this, &TReportForm::ShowZoom);
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, FindBar,
            &TFindBar::FindNext);

    // The tool bar's widgets would keep the wheel (the zoom box changes its
    // item with it), and the boxes take Enter for the form.
    ToolBar->installEventFilter(this);
    for (QWidget* widget : ToolBar->findChildren<QWidget*>())
        widget->installEventFilter(this);
    frxPreview->setFocus();
}

QToolButton* TReportForm::AddButton(const char* name, int captionKey, int hintKey)
{
    auto* button = new QToolButton(ToolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(Localize(captionKey));
    button->setToolTip(Localize(hintKey));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar->addWidget(button);
    return button;
}

void TReportForm::FillExportPopup()
{
    for (const TExportFilter* filter : ExportFilters()) {
        const QString description = Localize(filter->DescriptionKey(), filter->Description());
        connect(ExportPopup->addAction(description + QStringLiteral("...")), &QAction::triggered,
                this, [this, filter] { ExportClick(*filter); });
    }
}

void TReportForm::LoadPreparedReport(const QString& fileName)
{
    if (!frxPreview->LoadPreparedReport(fileName))
        throw ReportError(frxPreview->Report().Errors().join(QStringLiteral("; ")));
    PageCountL->setText(QStringLiteral("/ %1").arg(frxPreview->PageCount()));
}

void TReportForm::ShowZoom(double zoom)
{
    if (frxPreview->Mode() != TReportPreview::ZoomMode::Factor)
        return;
    ZoomCB->setCurrentIndex(-1);
    ZoomCB->setEditText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
}

void TReportForm::PrintBClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    if (!PreviewDialogs().SetUpPrinter(this, printer, frxPreview->PageCount()))
        return;
    if (!frxPreview->Report().Print(printer))
        ReportEngineFailure();
}

void TReportForm::ExportClick(const TExportFilter& filter)
{
    const QString description = Localize(filter.DescriptionKey(), filter.Description());
    const QString suggested =
        QDir::home().filePath(frxPreview->Report().Prepared().name + u'.' + filter.Type());
    const QString fileName = PreviewDialogs().ExportFileName(
        this, description, suggested, QStringLiteral("%1 (*.%2)").arg(description, filter.Type()));
    if (fileName.isEmpty())
        return;
    if (!frxPreview->Report().Export(filter, fileName))
        ReportEngineFailure();
}

void TReportForm::ReportEngineFailure()
{
    const QStringList& errors = frxPreview->Report().Errors();
    WriteLog(errors.join(QStringLiteral("; ")));
    PreviewDialogs().ShowError(
        this, (QStringList{Localize(QStringLiteral("clErrors"), QString())} + errors).join(u'\n'));
}

void TReportForm::FindBClick()
{
    FindBar->Open();
}

void TReportForm::ZoomPlusBClick()
{
    frxPreview->SetZoom(frxPreview->Zoom() + TReportPreview::ZoomStep);
}

void TReportForm::ZoomMinusBClick()
{
    frxPreview->SetZoom(frxPreview->Zoom() - TReportPreview::ZoomStep);
}

void TReportForm::ZoomCBClick()
{
    frxPreview->setFocus();
    const int item = ZoomCB->findText(ZoomCB->currentText(), Qt::MatchExactly);
    if (item == PageWidthItem) {
        frxPreview->SetZoomMode(TReportPreview::ZoomMode::PageWidth);
        return;
    }
    if (item == WholePageItem) {
        frxPreview->SetZoomMode(TReportPreview::ZoomMode::WholePage);
        return;
    }
    try {
        if (const std::optional<double> percent = ZoomPercent(ZoomCB->currentText())) {
            frxPreview->SetZoom(*percent / 100);
            // Also when the factor did not change: the box shows it written plainly.
            ShowZoom(frxPreview->Zoom());
        }
    } catch (const ConversionError& error) {
        PreviewDialogs().ShowError(this, QString::fromStdString(error.what()));
    }
}

void TReportForm::PageEClick()
{
    try {
        frxPreview->SetPageNo(PageNumber(PageE->text()));
        frxPreview->setFocus();
    } catch (const ConversionError& error) {
        PreviewDialogs().ShowError(this, QString::fromStdString(error.what()));
    }
}

bool TReportForm::FormKeyPress(QObject* watched, const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    if (watched == ZoomCB || watched == ZoomCB->lineEdit())
        ZoomCBClick();
    else if (watched == PageE)
        PageEClick();
    else
        return false;
    return true;
}

void TReportForm::FormMouseWheel(const QWheelEvent& event)
{
    frxPreview->MouseWheel(event.angleDelta(), event.modifiers() & Qt::ControlModifier);
}

bool TReportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        FormKeyPress(watched, static_cast<const QKeyEvent&>(*event)))
        return true;
    if (event->type() == QEvent::Wheel) {
        FormMouseWheel(static_cast<const QWheelEvent&>(*event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TReportForm::keyPressEvent(QKeyEvent* event)
{
    // Reaches the window when no child took it: the open find bar closes itself first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TReportForm::wheelEvent(QWheelEvent* event)
{
    FormMouseWheel(*event);
    event->accept();
}
