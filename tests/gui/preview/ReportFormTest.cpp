#include "ReportForm.h"

#include "ExportFilter.h"
#include "PreviewTestFixture.h"
#include "ReportPreview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class ReportFormTest : public PreviewTest {
protected:
    ReportFormTest()
    {
        WritePreparedReport(
            {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        form = new TReportForm;
        form->LoadPreparedReport(PreparedReportFile());
        form->resize(900, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        preview = form->findChild<TReportPreview*>(QStringLiteral("frxPreview"));
        zoomBox = form->findChild<QComboBox*>(QStringLiteral("ZoomCB"));
        pageBox = form->findChild<QLineEdit*>(QStringLiteral("PageE"));
    }

    QToolButton* Button(const char* name) const
    {
        auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // Types into a box that has the focus and presses Enter, as a user would.
    void TypeAndEnter(QWidget* box, const QString& text)
    {
        box->setFocus();
        auto* edit = box == zoomBox ? zoomBox->lineEdit() : pageBox;
        edit->clear();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    void Wheel(QWidget* target, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches * 120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    TReportForm* form = nullptr;
    TReportPreview* preview = nullptr;
    QComboBox* zoomBox = nullptr;
    QLineEdit* pageBox = nullptr;
};

TEST_F(ReportFormTest, ToolBarCarriesTheEngineTexts)
{
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {"PrintB", "Печать", "Печать"},
        {"ExportB", "Экспорт", "Экспорт"},
        {"FindB", "Найти", "Найти"},
        {"ZoomPlusB", "Увеличить", "Увеличить"},
        {"ZoomMinusB", "Уменьшить", "Уменьшить"},
        {"FirstB", "Первая", "На первую страницу"},
        {"PriorB", "Предыдущая", "На предыдущую страницу"},
        {"NextB", "Следующая", "На следующую страницу"},
        {"LastB", "Последняя", "На последнюю страницу"},
    };
    for (const auto& expected : buttons) {
        const QToolButton* button = Button(expected.name);
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption)) << expected.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(expected.hint)) << expected.name;
        EXPECT_FALSE(button->icon().isNull()) << expected.name;
    }
    EXPECT_EQ(zoomBox->toolTip(), "Масштаб");
    EXPECT_EQ(pageBox->toolTip(), "Номер страницы");
    QStringList items;
    for (int i = 0; i < zoomBox->count(); ++i)
        items << zoomBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"25%", "50%", "75%", "100%", "150%", "200%", "По ширине",
                                  "Страница целиком"}));
    EXPECT_EQ(zoomBox->currentIndex(), -1);
    EXPECT_EQ(zoomBox->currentText(), "100%");
    EXPECT_EQ(pageBox->text(), "1");
    EXPECT_EQ(QApplication::focusWidget(), preview);
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(form->parent(), nullptr) << "a window of its own, with its own taskbar button";
}

TEST_F(ReportFormTest, ExportMenuOffersEveryFilter)
{
    const auto* popup = form->findChild<QMenu*>(QStringLiteral("ExportPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Button("ExportB")->menu(), popup);
    QStringList captions;
    for (const QAction* action : popup->actions())
        captions << action->text();
    EXPECT_EQ(captions,
              (QStringList{"Документ PDF...", "Документ HTML...", "Таблица Excel (XML)..."}));
}

struct ZoomEntry {
    const char* typed;
    double zoom; // expected afterwards; 1 is the unchanged start
    const char* error;
};

class ZoomBoxTest : public ReportFormTest, public testing::WithParamInterface<ZoomEntry> {};

TEST_P(ZoomBoxTest, EnterAppliesTheTypedZoom)
{
    TypeAndEnter(zoomBox, QString::fromUtf8(GetParam().typed));
    EXPECT_DOUBLE_EQ(preview->Zoom(), GetParam().zoom);
    EXPECT_EQ(preview->Mode(), TReportPreview::ZoomMode::Factor);
    EXPECT_EQ(dialogs.errors.join(u'\n'), QString::fromUtf8(GetParam().error));
    EXPECT_EQ(zoomBox->count(), 8) << "typed texts are not added to the list";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ZoomBoxTest,
    testing::Values(ZoomEntry{"120", 1.2, ""}, ZoomEntry{"120%", 1.2, ""},
                    ZoomEntry{"1 20", 1.2, ""}, ZoomEntry{" 75,5 %", 0.755, ""},
                    ZoomEntry{"62.5", 0.625, ""}, ZoomEntry{"5", 0.1, ""}, ZoomEntry{"", 1, ""},
                    ZoomEntry{"%", 1, ""},
                    ZoomEntry{"abc", 1, "'abc' is not a valid floating point value"},
                    ZoomEntry{"50%%", 1, "'50%' is not a valid floating point value"}));

TEST_F(ReportFormTest, ZoomItemsSetFactorsAndModes)
{
    const auto choose = [this](int item) {
        zoomBox->setCurrentIndex(item);
        emit zoomBox->activated(item);
    };
    choose(1);
    EXPECT_DOUBLE_EQ(preview->Zoom(), 0.5);

    choose(6);
    EXPECT_EQ(preview->Mode(), TReportPreview::ZoomMode::PageWidth);
    const double pageWidth = 210 / 25.4 * preview->logicalDpiX() * preview->Zoom();
    EXPECT_LE(pageWidth, preview->viewport()->width());
    EXPECT_GT(pageWidth, preview->viewport()->width() - 60);

    choose(7);
    EXPECT_EQ(preview->Mode(), TReportPreview::ZoomMode::WholePage);
    const double pageHeight = 297 / 25.4 * preview->logicalDpiY() * preview->Zoom();
    EXPECT_LE(pageHeight, preview->viewport()->height());
    EXPECT_GT(pageHeight, preview->viewport()->height() - 60);

    form->resize(form->width(), form->height() + 200);
    EXPECT_GT(297 / 25.4 * preview->logicalDpiY() * preview->Zoom(), pageHeight + 100)
        << "the mode follows the window's size";
    EXPECT_EQ(QApplication::focusWidget(), preview);
}

TEST_F(ReportFormTest, ZoomButtonsStepByAQuarterDownToTheMinimum)
{
    QTest::mouseClick(Button("ZoomPlusB"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(preview->Zoom(), 1.25);
    for (double expected :
         {1.0, 0.75, 0.5, 0.25, TReportPreview::MinimumZoom, TReportPreview::MinimumZoom}) {
        QTest::mouseClick(Button("ZoomMinusB"), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(preview->Zoom(), expected);
    }
}

struct PageEntry {
    const char* typed;
    int page; // expected afterwards; the test starts on page 2
    const char* error;
};

class PageBoxTest : public ReportFormTest, public testing::WithParamInterface<PageEntry> {};

TEST_P(PageBoxTest, EnterGoesToThePageWithinTheReport)
{
    preview->SetPageNo(2);
    TypeAndEnter(pageBox, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(preview->PageNo(), GetParam().page);
    EXPECT_EQ(dialogs.errors.join(u'\n'), QString::fromUtf8(GetParam().error));
    if (dialogs.errors.isEmpty()) {
        EXPECT_EQ(pageBox->text(), QString::number(GetParam().page));
        EXPECT_EQ(QApplication::focusWidget(), preview);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, PageBoxTest,
    testing::Values(PageEntry{"3", 3, ""}, PageEntry{"1", 1, ""}, PageEntry{"0", 1, ""},
                    PageEntry{"99", 3, ""}, PageEntry{"x2y", 2, ""} /* only digits get in */,
                    PageEntry{"", 2, "'' is not a valid integer value"},
                    PageEntry{"99999999999", 2, "'99999999999' is not a valid integer value"}));

TEST_F(ReportFormTest, NavigationButtonsMoveAndThePageBoxFollows)
{
    const std::pair<const char*, const char*> steps[] = {{"PriorB", "1"}, {"NextB", "2"},
                                                         {"LastB", "3"},  {"NextB", "3"},
                                                         {"PriorB", "2"}, {"FirstB", "1"}};
    for (const auto& [button, page] : steps) {
        QTest::mouseClick(Button(button), Qt::LeftButton);
        EXPECT_EQ(pageBox->text(), page) << button;
        EXPECT_EQ(preview->PageNo(), pageBox->text().toInt()) << button;
    }
}

TEST_F(ReportFormTest, WheelScrollsPagesOrZoomsWithCtrl)
{
    QScrollBar* bar = preview->verticalScrollBar();
    Wheel(preview->viewport(), -3);
    EXPECT_GT(bar->value(), 0);
    while (preview->PageNo() == 1 && bar->value() < bar->maximum())
        Wheel(preview->viewport(), -3);
    EXPECT_EQ(pageBox->text(), "2") << "scrolling on reaches the next page";

    Wheel(preview->viewport(), 1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(preview->Zoom(), 1.25);

    const int before = bar->value();
    Wheel(zoomBox, -1);
    EXPECT_GT(bar->value(), before) << "the wheel over the zoom box scrolls the pages";
    EXPECT_EQ(zoomBox->currentIndex(), -1);
    Wheel(Button("NextB"), 1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(preview->Zoom(), 1.5) << "and over the tool bar zooms with Ctrl";
}

TEST_F(ReportFormTest, FindShowsEveryMatchInTurnAndStartsOverWithAWord)
{
    QTest::mouseClick(Button("FindB"), Qt::LeftButton);
    auto* findText = form->findChild<QLineEdit*>(QStringLiteral("FindE"));
    ASSERT_NE(findText, nullptr);
    EXPECT_TRUE(findText->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), findText);
    auto* notFound = form->findChild<QLabel*>(QStringLiteral("NotFoundL"));
    auto* wrapped = form->findChild<QLabel*>(QStringLiteral("WrappedL"));
    ASSERT_NE(notFound, nullptr);
    ASSERT_NE(wrapped, nullptr);

    QTest::keyClicks(findText, QStringLiteral("gamma"));
    QList<std::tuple<qsizetype, qsizetype, bool>> matches;
    for (int search = 0; search < 5; ++search) {
        QTest::keyClick(findText, Qt::Key_Return);
        const auto& match = preview->CurrentMatch();
        ASSERT_TRUE(match);
        EXPECT_EQ(pageBox->text(), QString::number(match->start.page + 1));
        EXPECT_FALSE(notFound->isVisible());
        matches << std::tuple(match->start.page, match->start.object, wrapped->isVisible());
    }
    EXPECT_EQ(matches,
              (QList<std::tuple<qsizetype, qsizetype, bool>>{
                  {2, 0, false}, {2, 0, false}, {2, 1, false}, {2, 0, true}, {2, 0, false}}))
        << "past the last match the search starts over and says so";
    EXPECT_EQ(wrapped->text(), QStringLiteral("Поиск продолжен с начала"));

    form->findChild<QWidget*>(QStringLiteral("CaseSensitiveCB"))->setProperty("checked", true);
    QTest::keyClick(findText, Qt::Key_Return);
    EXPECT_FALSE(preview->CurrentMatch()) << "\"gamma\" is written \"Gamma\"";
    EXPECT_NE(findText->palette().color(QPalette::Base), QPalette().color(QPalette::Base))
        << "no match anywhere is shown";
    EXPECT_TRUE(notFound->isVisible());
    EXPECT_FALSE(wrapped->isVisible());
    EXPECT_EQ(notFound->text(), QStringLiteral("Не найдено"));

    QTest::keyClicks(findText, QStringLiteral("x"));
    EXPECT_FALSE(notFound->isVisible()) << "a changed text has not been searched yet";

    QTest::keyClick(findText, Qt::Key_Escape);
    EXPECT_FALSE(findText->isVisible());
    EXPECT_TRUE(form->isVisible()) << "Escape closed the find bar only";
}

TEST_F(ReportFormTest, FindGoesOnFromThePageTheUserIsOn)
{
    QTest::mouseClick(Button("FindB"), Qt::LeftButton);
    auto* findText = form->findChild<QLineEdit*>(QStringLiteral("FindE"));
    auto* wrapped = form->findChild<QLabel*>(QStringLiteral("WrappedL"));
    ASSERT_NE(findText, nullptr);
    ASSERT_NE(wrapped, nullptr);

    preview->Last();
    QTest::keyClicks(findText, QStringLiteral("alpha"));
    QTest::keyClick(findText, Qt::Key_Return);
    ASSERT_TRUE(preview->CurrentMatch()) << "the match on an earlier page is found";
    EXPECT_EQ(preview->CurrentMatch()->start.page, 0);
    EXPECT_TRUE(wrapped->isVisible());

    findText->setText(QStringLiteral("a"));
    preview->SetPageNo(2);
    QTest::keyClick(findText, Qt::Key_Return);
    ASSERT_TRUE(preview->CurrentMatch());
    EXPECT_EQ(preview->CurrentMatch()->start.page, 1) << "a new text starts on the page shown";
    preview->Last();
    QTest::keyClick(findText, Qt::Key_Return);
    ASSERT_TRUE(preview->CurrentMatch());
    EXPECT_EQ(preview->CurrentMatch()->start.page, 2)
        << "after paging away the search goes on where the user is";
    EXPECT_FALSE(wrapped->isVisible());
}

TEST_F(ReportFormTest, EscapeClosesTheWindow)
{
    QPointer<TReportForm> window(form);
    QTest::keyClick(preview, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ReportFormTest, PageCountStandsBesideThePageBox)
{
    auto* count = form->findChild<QLabel*>(QStringLiteral("PageCountL"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(pageBox->text() + u' ' + count->text(), QStringLiteral("1 / 3"));
}

TEST_F(ReportFormTest, ZoomBoxShowsTheFactorInUse)
{
    QTest::mouseClick(Button("ZoomPlusB"), Qt::LeftButton);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("125%"));
    QTest::mouseClick(Button("ZoomMinusB"), Qt::LeftButton);
    QTest::mouseClick(Button("ZoomMinusB"), Qt::LeftButton);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("75%"));
    Wheel(preview->viewport(), 1, Qt::ControlModifier);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("100%"));

    TypeAndEnter(zoomBox, QStringLiteral("1 50"));
    EXPECT_DOUBLE_EQ(preview->Zoom(), 1.5);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("150%"));
    TypeAndEnter(zoomBox, QStringLiteral("1 5 0"));
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("150%")) << "also when nothing changed";

    // A mode keeps its own item in the box, written in full.
    zoomBox->setCurrentIndex(7);
    emit zoomBox->activated(7);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("Страница целиком"));
    form->resize(form->width() + 100, form->height() + 100);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("Страница целиком"));
    EXPECT_GE(zoomBox->lineEdit()->width(),
              zoomBox->fontMetrics().horizontalAdvance(QStringLiteral("Страница целиком")))
        << "the item is not cut off";
}

TEST_F(ReportFormTest, ExportWritesTheChosenFile)
{
    const QList<QAction*> actions =
        form->findChild<QMenu*>(QStringLiteral("ExportPopup"))->actions();
    dialogs.exportAnswer = folder.filePath(QStringLiteral("report.pdf"));
    actions[0]->trigger();
    EXPECT_EQ(dialogs.exportFilter, "Документ PDF (*.pdf)");
    QFile pdf(dialogs.exportAnswer);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    dialogs.exportAnswer.clear();
    actions[1]->trigger();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "cancelling is no error";
}

TEST_F(ReportFormTest, FailedExportIsLoggedAndShown)
{
    dialogs.exportAnswer = folder.filePath(QStringLiteral("missing/report.html"));
    form->findChild<QMenu*>(QStringLiteral("ExportPopup"))->actions()[1]->trigger();

    const QString reason = QStringLiteral("cannot write %1").arg(dialogs.exportAnswer);
    ASSERT_EQ(dialogs.errors.size(), 1);
    const QStringList lines = dialogs.errors.first().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Ошибки");
    EXPECT_TRUE(lines[1].startsWith(reason)) << lines[1];
    const QStringList log = LogTexts();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first(), lines[1]);
}

TEST_F(ReportFormTest, PrintsWhatThePrintDialogChose)
{
    const QString output = folder.filePath(QStringLiteral("printed.pdf"));
    dialogs.printerAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    };
    QTest::mouseClick(Button("PrintB"), Qt::LeftButton);
    EXPECT_EQ(dialogs.printPageCount, 3);
    QFile printed(output);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.readAll().count("/Type /Page\n"), 3);

    printed.remove();
    dialogs.printerAnswer = [](QPrinter&) {
        return false;
    };
    QTest::mouseClick(Button("PrintB"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(output)) << "a cancelled dialog prints nothing";
}

TEST_F(ReportFormTest, ClosingFreesTheWindow)
{
    QPointer<TReportForm> watched(form);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
