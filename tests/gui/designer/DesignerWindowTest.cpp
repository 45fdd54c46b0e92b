#include "DesignerWindow.h"

#include "EditCommand.h"
#include "PageSetupDialog.h"
#include "StructurePanel.h"
#include "TemplateEdits.h"
#include "XmlText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Band 1 starts on the sheet at (10, 10) mm, band 2 at (10, 50).
const QByteArray Card = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report>
  <Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
    <Band Height="40">
      <Text Left="10" Top="5" Width="30" Height="6">A</Text>
      <Text Left="50" Top="5" Width="30" Height="6">B</Text>
      <Shape Left="100" Top="20" Width="20" Height="10"/>
    </Band>
    <Band Height="20"/>
  </Page>
</Report>
)";

class DesignerWindowTest : public testing::Test {
protected:
    DesignerWindowTest()
    {
        window_.Editor().SetDocument(
            std::make_unique<TTemplateDocument>(std::get<TXmlNode::Ptr>(ParseXml(Card))));
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.View().SetZoom(1);
        window_.View().centerOn(QPointF(70, 40));
        opened_ = Document().Xml();
    }

    TTemplateDocument& Document() { return window_.Editor().Document(); }
    DesignerView& View() { return window_.View(); }

    TXmlNode& Object(int index)
    {
        return *Document().Pages().front()->ChildElements(u"Band").front()->ChildElements().at(
            static_cast<size_t>(index));
    }
    TXmlNode& Band(int index)
    {
        return *Document().Pages().front()->ChildElements(u"Band").at(static_cast<size_t>(index));
    }

    // A pointer event at a point of the sheet, in mm.
    void Mouse(QEvent::Type type, QPointF mm, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF at = View().mapFromScene(mm);
        QMouseEvent event(type, at, View().viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(View().viewport(), &event);
    }

    // A drag in a few steps, as a hand makes it.
    void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        Mouse(QEvent::MouseButtonPress, from, modifiers);
        for (int step = 1; step <= 4; ++step)
            Mouse(QEvent::MouseMove, from + (to - from) * step / 4, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, modifiers);
    }

    void Click(QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        Mouse(QEvent::MouseButtonPress, at, modifiers);
        Mouse(QEvent::MouseButtonRelease, at, modifiers);
    }

    // Within the rounding of a pointer's pixel at this zoom.
    static void ExpectNear(const TXmlNode& element, QStringView name, double mm)
    {
        EXPECT_NEAR(element.Attribute(name).value_or(QString()).toDouble(), mm, 0.3)
            << qPrintable(name.toString());
    }

    QTemporaryDir autosave_;
    DesignerWindow window_{nullptr, autosave_.path()};
    QByteArray opened_;
};

TEST_F(DesignerWindowTest, ADragMovesTheObjectOntoTheGridAsOneUndoStep)
{
    Drag({35, 18}, {42.3, 21.2});
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"17");
    EXPECT_EQ(Object(0).Attribute(u"Top"), u"8");
    EXPECT_EQ(window_.Editor().History().count(), 1);
    window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened_);
}

TEST_F(DesignerWindowTest, AltDragsWithoutTheGrid)
{
    window_.Editor().SetGrid(5, true);
    Drag({35, 18}, {42.3, 21.2}, Qt::AltModifier);
    ExpectNear(Object(0), u"Left", 17.3);
    ExpectNear(Object(0), u"Top", 8.2);
}

TEST_F(DesignerWindowTest, ADraggedObjectSnapsToTheEdgesOfItsNeighboursBeforeTheGrid)
{
    window_.Editor().SetGrid(3, true);
    // Its right edge comes within a pointer's reach of B's left edge, its top of B's top.
    Drag({25, 18}, {34.5, 18.3});
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"20");
    EXPECT_EQ(Object(0).Attribute(u"Top"), u"5");
    window_.Editor().History().undo();
    // Alt leaves it where the pointer puts it.
    Drag({25, 18}, {34.5, 18.3}, Qt::AltModifier);
    ExpectNear(Object(0), u"Left", 19.5);
    ExpectNear(Object(0), u"Top", 5.3);
}

TEST_F(DesignerWindowTest, ADragOfSeveralSelectedObjectsMovesThemAll)
{
    Click({35, 18});
    Click({65, 18}, Qt::ControlModifier);
    Drag({65, 18}, {70, 28});
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"15");
    EXPECT_EQ(Object(1).Attribute(u"Left"), u"55");
    EXPECT_EQ(Object(1).Attribute(u"Top"), u"15");
    EXPECT_EQ(Object(2).Attribute(u"Left"), u"100");
}

TEST_F(DesignerWindowTest, AHandleResizesTheSelectedObject)
{
    Click({35, 18});
    Drag({50, 21}, {60.4, 25.2});
    EXPECT_EQ(Object(0).Attribute(u"Width"), u"40");
    EXPECT_EQ(Object(0).Attribute(u"Height"), u"10");
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"10");
    EXPECT_EQ(window_.Editor().History().count(), 1);
}

TEST_F(DesignerWindowTest, ARubberBandSelectsWhatItHolds)
{
    Drag({15, 12}, {95, 30});
    EXPECT_EQ(window_.Editor().Selection(), (QList<TXmlNode*>{&Object(0), &Object(1)}));
    EXPECT_EQ(Document().Xml(), opened_);
}

TEST_F(DesignerWindowTest, CtrlClickAddsAndTakesAway)
{
    Click({35, 18});
    Click({115, 35}, Qt::ControlModifier);
    EXPECT_EQ(window_.Editor().Selection(), (QList<TXmlNode*>{&Object(0), &Object(2)}));
    Click({35, 18}, Qt::ControlModifier);
    EXPECT_EQ(window_.Editor().Selection(), (QList<TXmlNode*>{&Object(2)}));
    Click({150, 45});
    EXPECT_TRUE(window_.Editor().Selection().isEmpty());
}

TEST_F(DesignerWindowTest, ABandsLowerEdgeDragsItsHeight)
{
    Drag({150, 50}, {150, 57.3});
    EXPECT_EQ(Band(0).Attribute(u"Height"), u"47");
    EXPECT_EQ(window_.Editor().History().count(), 1);
}

TEST_F(DesignerWindowTest, TheInsertToolPutsANewObjectWhereClicked)
{
    View().SetInsertTool(QStringLiteral("Text"));
    Click({30.2, 55.1});
    const std::vector<TXmlNode*> inserted = Band(1).ChildElements();
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0]->Name(), u"Text");
    EXPECT_EQ(inserted[0]->Attribute(u"Left"), u"20");
    EXPECT_EQ(inserted[0]->Attribute(u"Top"), u"5");
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{inserted[0]});
    EXPECT_TRUE(View().InsertTool().isEmpty());
}

TEST_F(DesignerWindowTest, XmlTabTextThatDoesNotParseShowsWhereAndLeavesTheDesign)
{
    // As the user types it: the text is edited.
    const auto type = [this](const QString& text) {
        window_.XmlEdit().setPlainText(text);
        window_.XmlEdit().document()->setModified(true);
    };
    window_.findChild<QTabWidget*>()->setCurrentIndex(1);
    type(QStringLiteral("<Report>\n  <Page>\n</Report>"));
    EXPECT_FALSE(window_.ApplyXml());
    EXPECT_TRUE(window_.XmlError().text().contains(u"3")) << qPrintable(window_.XmlError().text());
    EXPECT_EQ(window_.XmlEdit().textCursor().blockNumber(), 2);
    EXPECT_EQ(Document().Xml(), opened_);

    type(QString::fromUtf8(opened_).replace(QStringLiteral("Height=\"20\""),
                                            QStringLiteral("Height=\"25\"")));
    EXPECT_TRUE(window_.ApplyXml());
    EXPECT_EQ(Band(1).Attribute(u"Height"), u"25");
    window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened_);
    // The tab follows the design.
    EXPECT_EQ(window_.XmlEdit().toPlainText().toUtf8(), opened_);
}

TEST_F(DesignerWindowTest, ArrowKeysMoveAndResizeTheSelection)
{
    Click({35, 18});
    window_.activateWindow();
    View().setFocus();
    QTest::keyClick(View().viewport(), Qt::Key_Right);
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"11");
    QTest::keyClick(View().viewport(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Object(0).Attribute(u"Top"), u"5.1");
    QTest::keyClick(View().viewport(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Object(0).Attribute(u"Width"), u"31");
}

TEST_F(DesignerWindowTest, ALockedObjectTakesNoDragHandleOrArrowUntilUnlocked)
{
    auto* lock = window_.findChild<QAction*>(QStringLiteral("lock"));
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->isEnabled());
    Click({35, 18});
    lock->trigger();
    EXPECT_EQ(Object(0).Attribute(u"Locked"), u"true");
    const QByteArray locked = Document().Xml();
    window_.activateWindow();
    View().setFocus();
    QTest::keyClick(View().viewport(), Qt::Key_Right);
    QTest::keyClick(View().viewport(), Qt::Key_Right, Qt::ShiftModifier);
    Drag({35, 18}, {42.3, 21.2});
    Drag({50, 21}, {60.4, 25.2}); // its lower right handle
    EXPECT_EQ(Document().Xml(), locked);
    EXPECT_EQ(window_.Editor().History().count(), 1);

    // Selected with an unlocked one, it stays while the other moves.
    Click({35, 18});
    Click({65, 18}, Qt::ControlModifier);
    ASSERT_EQ(window_.Editor().Selection().size(), 2);
    EXPECT_FALSE(lock->isChecked());
    Drag({65, 18}, {70, 28});
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"10");
    EXPECT_EQ(Object(1).Attribute(u"Left"), u"55");

    Click({35, 18});
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{&Object(0)});
    EXPECT_TRUE(lock->isChecked());
    lock->trigger();
    EXPECT_FALSE(Object(0).Attribute(u"Locked"));
    Drag({35, 18}, {42.3, 21.2});
    EXPECT_EQ(Object(0).Attribute(u"Left"), u"17");
}

TEST_F(DesignerWindowTest, TheStructureTreeNestsAsItPrintsAndSelectsBothWays)
{
    StructurePanel& tree = window_.Structure();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* page = tree.topLevelItem(0);
    ASSERT_EQ(page->childCount(), 2);
    const auto labels = [](const QTreeWidgetItem* owner) {
        QStringList texts;
        for (int i = 0; i < owner->childCount(); ++i)
            texts << owner->child(i)->text(0);
        return texts;
    };
    EXPECT_EQ(labels(page->child(0)), (QStringList{"Text: A", "Text: B", "Shape"}));
    EXPECT_EQ(StructurePanel::ElementOf(page->child(1)), &Band(1));

    tree.setCurrentItem(tree.ItemOf(&Object(1)), 0, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{&Object(1)});
    EXPECT_EQ(window_.Editor().CurrentBand(), &Band(0));
    Click({35, 18});
    EXPECT_TRUE(tree.ItemOf(&Object(0))->isSelected());
    EXPECT_FALSE(tree.ItemOf(&Object(1))->isSelected());
    tree.setCurrentItem(tree.ItemOf(&Band(1)), 0, QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(window_.Editor().Selection().isEmpty());
    EXPECT_EQ(window_.Editor().CurrentBand(), &Band(1));

    // A move keeps the items; a text's new contents show; a removal takes its item away.
    QTreeWidgetItem* shown = tree.ItemOf(&Object(0));
    Drag({35, 18}, {42.3, 21.2});
    EXPECT_EQ(tree.ItemOf(&Object(0)), shown);
    window_.Editor().Push(SetElementText(Document(), Object(0), QStringLiteral("Shift")));
    // The labels follow once the edits pause.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tree.ItemOf(&Object(0))->text(0) == u"Text: Shift"; }));
    window_.Editor().Push(DeleteElements(Document(), {&Object(2)}));
    EXPECT_EQ(labels(tree.topLevelItem(0)->child(0)), (QStringList{"Text: Shift", "Text: B"}));
    window_.Editor().History().undo();
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->childCount(), 3);
}

TEST_F(DesignerWindowTest, ACheckSelectsItsObject)
{
    Drag({115, 35}, {115, 48});
    // The list follows once the edits pause.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_.Checks().count() == 1; }));
    window_.Editor().Select({});
    QListWidget& checks = window_.Checks();
    QTest::mouseClick(checks.viewport(), Qt::LeftButton, {},
                      checks.visualItemRect(checks.item(0)).center());
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{&Object(2)});
}

} // namespace

namespace {

TEST_F(DesignerWindowTest, ObjectsPassBetweenTwoWindowsThroughTheClipboard)
{
    Click({35, 18});
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    for (QAction* action : View().actions()) {
        if (action->shortcut() == QKeySequence::Copy)
            copy = action;
        if (action->shortcut() == QKeySequence::Paste)
            paste = action;
    }
    ASSERT_TRUE(copy && paste);
    copy->trigger();

    DesignerWindow other(nullptr, autosave_.path());
    for (QAction* action : other.View().actions()) {
        if (action->shortcut() == QKeySequence::Paste)
            action->trigger();
    }
    // A template without a band takes nothing.
    EXPECT_TRUE(other.Editor().Selection().isEmpty());
    TTemplateDocument& document = other.Editor().Document();
    other.Editor().Push(AddBand(document, *document.Pages().front(), QStringLiteral("Band"), 30));
    for (QAction* action : other.View().actions()) {
        if (action->shortcut() == QKeySequence::Paste)
            action->trigger();
    }
    const std::vector<TXmlNode*> pasted =
        document.Pages().front()->ChildElements(u"Band").front()->ChildElements();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_TRUE(Equivalent(*pasted.front(), Object(0)));
    EXPECT_EQ(other.Editor().Selection(), QList<TXmlNode*>{pasted.front()});
}

TEST(DesignerWindowFile, SavesWhatItOpenedWithTheChangesAndClosesCleanAfterwards)
{
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("card.fr3"));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Card);
    }
    auto window = std::make_unique<DesignerWindow>(nullptr, folder.filePath(QStringLiteral("a")));
    ASSERT_TRUE(window->Open(fileName));
    EXPECT_TRUE(window->windowTitle().startsWith(u"card.fr3 "));
    TTemplateDocument& document = window->Editor().Document();
    window->Editor().Push(
        SetBandHeight(document, *document.Pages().front()->ChildElements(u"Band").back(), 25));
    EXPECT_TRUE(window->windowTitle().startsWith(u"card.fr3*"));
    ASSERT_TRUE(window->SaveAs(fileName));
    EXPECT_TRUE(window->windowTitle().startsWith(u"card.fr3 "));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(Card).replace("Height=\"20\"", "Height=\"25\""));
    // With changes left unsaved, the window is destroyed without asking (closing asks).
    window->Editor().Push(
        SetBandHeight(document, *document.Pages().front()->ChildElements(u"Band").back(), 30));
    window.reset();
}

} // namespace

namespace {

TEST_F(DesignerWindowTest, DuplicateIsOneStepAndSelectAllTakesTheBand)
{
    Click({35, 18});
    window_.activateWindow();
    View().setFocus();
    QTest::keyClick(View().viewport(), Qt::Key_D, Qt::ControlModifier);
    const std::vector<TXmlNode*> objects = Band(0).ChildElements();
    ASSERT_EQ(objects.size(), 4u);
    // The copy comes after the band's objects, drawn over them.
    EXPECT_EQ(ObjectRect(*objects[3]), QRectF(11, 6, 30, 6));
    EXPECT_EQ(objects[3]->Text(), u"A");
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{objects[3]});
    EXPECT_EQ(window_.Editor().History().count(), 1);

    QTest::keyClick(View().viewport(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window_.Editor().Selection().size(), 4);

    window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened_);
}

} // namespace

namespace {

TEST_F(DesignerWindowTest, BandsAreAddedMovedAndRemovedFromTheBandsMenu)
{
    const auto trigger = [this](const char* name) {
        QAction* action = window_.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    Click({150, 60});
    EXPECT_EQ(window_.Editor().CurrentBand(), &Band(1));
    window_.activateWindow();
    View().setFocus();
    QTest::keyClick(View().viewport(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Band(0).Attribute(u"Height"), u"20");

    trigger("addPageFooter");
    EXPECT_TRUE(Document().Pages().front()->ChildElements().back()->IsElement(u"PageFooter"));
    trigger("addData");
    TXmlNode* data = Document().Pages().front()->ChildElements(u"Data").front();
    EXPECT_EQ(window_.Editor().CurrentBand(), data);
    trigger("addGroup");
    trigger("addFooter");
    ASSERT_EQ(data->ChildElements(u"Group").size(), 1u);
    EXPECT_EQ(data->ChildElements(u"Group").front()->ChildElements(u"Header").size(), 1u);
    ASSERT_EQ(data->ChildElements(u"Footer").size(), 1u);
    // The group still needs its field: the checks say so, on the group.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_.Checks().count() == 1; }));

    QTest::keyClick(View().viewport(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(data->ChildElements(u"Footer").empty());

    while (window_.Editor().History().canUndo())
        window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened_);
}

} // namespace

namespace {

TEST(PageSetupDialog, PaperOrientationAndMarginsMakeThePagesGeometry)
{
    PageSetupDialog dialog({QSizeF(210, 297), QMarginsF(10, 12, 14, 16)});
    const QList<QComboBox*> boxes = dialog.findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 2);
    QComboBox& paper = *boxes[0];
    QComboBox& orientation = *boxes[1];
    EXPECT_EQ(paper.currentText(), u"A4");
    EXPECT_EQ(orientation.currentIndex(), 0);

    dialog.ChoosePaper(paper.findText(QStringLiteral("A3")));
    emit orientation.activated(1);
    EXPECT_EQ(dialog.Geometry().size, QSizeF(420, 297));
    EXPECT_EQ(paper.currentText(), u"A3");
    EXPECT_EQ(dialog.Geometry().margins, QMarginsF(10, 12, 14, 16));

    // A size of no paper of the list is one of its own.
    dialog.findChildren<QDoubleSpinBox*>().front()->setValue(100);
    EXPECT_EQ(paper.currentIndex(), paper.count() - 1);
    EXPECT_EQ(dialog.Geometry().size, QSizeF(100, 297));
}

} // namespace

namespace {

TEST(DesignerWindowAutosave, ChangesLeftByADesignerThatEndedUnsavedAreOfferedBack)
{
    const QTemporaryDir folder;
    const QString autosave = folder.filePath(QStringLiteral("autosave"));
    const QString fileName = folder.filePath(QStringLiteral("card.fr3"));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Card);
    }
    const auto lastBand = [](DesignerWindow& window) {
        return window.Editor().Document().Pages().front()->ChildElements(u"Band").back();
    };
    {
        // Ended without closing, as by a crash: its copy stays.
        auto window = std::make_unique<DesignerWindow>(nullptr, autosave);
        ASSERT_TRUE(window->Open(fileName));
        window->Editor().Push(SetBandHeight(window->Editor().Document(), *lastBand(*window), 25));
        window->Autosave();
    }
    QStringList asked;
    DesignerWindow restored(nullptr, autosave);
    restored.SetRestoreQuestion([&](const QString& question) {
        asked << question;
        return true;
    });
    ASSERT_TRUE(restored.Open(fileName));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(fileName)));
    EXPECT_EQ(lastBand(restored)->Attribute(u"Height"), u"25");
    // Taken back as a change to the file, which undo takes away.
    restored.Editor().History().undo();
    EXPECT_EQ(restored.Editor().Document().Xml(), Card);
    restored.Editor().History().redo();

    // Once saved, nothing is left to offer.
    ASSERT_TRUE(restored.SaveAs(fileName));
    DesignerWindow again(nullptr, autosave);
    again.SetRestoreQuestion([&](const QString&) {
        ADD_FAILURE() << "asked with nothing to offer";
        return false;
    });
    ASSERT_TRUE(again.Open(fileName));
    EXPECT_EQ(lastBand(again)->Attribute(u"Height"), u"25");
}

TEST(DesignerWindowAutosave, ACopyDeclinedIsGone)
{
    const QTemporaryDir folder;
    const QString autosave = folder.filePath(QStringLiteral("autosave"));
    {
        DesignerWindow window(nullptr, autosave);
        window.Editor().Push(SetOrientation(window.Editor().Document(),
                                            *window.Editor().Document().Pages().front(), true));
        window.Autosave();
    }
    int asked = 0;
    const auto decline = [&](const QString&) {
        ++asked;
        return false;
    };
    DesignerWindow first(nullptr, autosave);
    first.SetRestoreQuestion(decline);
    first.OfferLeftCopy();
    DesignerWindow second(nullptr, autosave);
    second.SetRestoreQuestion(decline);
    second.OfferLeftCopy();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(PageGeometry(*second.Editor().Document().Pages().front()).size, QSizeF(210, 297));
}

} // namespace

namespace {

TEST(DesignerWindowFile, ATemplateChangedByAnotherProgramIsNoticed)
{
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("card.fr3"));
    const auto write = [&](const QByteArray& contents) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };
    write(Card);
    DesignerWindow window(nullptr, folder.filePath(QStringLiteral("autosave")));
    QStringList asked;
    window.SetReloadQuestion([&](const QString& question) {
        asked << question;
        return true;
    });
    ASSERT_TRUE(window.Open(fileName));
    // Its own saving is no change by another program.
    ASSERT_TRUE(window.SaveAs(fileName));

    const QByteArray changed = QByteArray(Card).replace("Height=\"20\"", "Height=\"33\"");
    write(changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(window.Editor().Document().Xml(), changed);
    EXPECT_TRUE(window.Editor().History().isClean());
    window.Editor().History().undo();
    EXPECT_EQ(window.Editor().Document().Xml(), Card);
}

} // namespace

namespace {

TEST_F(DesignerWindowTest, FontsColoursAndFormatsArePickedFromLists)
{
    Object(0).Children().front()->SetValue(QStringLiteral("[fact:0.0] t"));
    Object(1).Children().front()->SetValue(QStringLiteral("[SUM(fact):0.0]"));
    Document().NotifyChanged();
    Click({35, 18});
    Click({65, 18}, Qt::ControlModifier);

    auto* font = window_.findChild<QFontComboBox*>(QStringLiteral("Font"));
    ASSERT_NE(font, nullptr);
    const QString family = font->itemText(0);
    emit font->textActivated(family);
    EXPECT_EQ(Object(1).Attribute(u"Font"), family);

    auto* colour = window_.findChild<QComboBox*>(QStringLiteral("Color"));
    ASSERT_NE(colour, nullptr);
    const int red = colour->findText(QStringLiteral("#c00000"));
    ASSERT_GE(red, 0);
    EXPECT_FALSE(colour->itemIcon(red).isNull());
    emit colour->textActivated(colour->itemText(red));
    EXPECT_EQ(Object(0).Attribute(u"Color"), u"#c00000");
    EXPECT_EQ(Object(1).Attribute(u"Color"), u"#c00000");

    auto* format = window_.findChild<QComboBox*>(QStringLiteral("displayFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->currentData().toString(), u"0.0");
    const int grouped = format->findData(QStringLiteral("#,##0.00"));
    ASSERT_GE(grouped, 0);
    emit format->activated(grouped);
    EXPECT_EQ(Object(0).Text(), u"[fact:#,##0.00] t");
    EXPECT_EQ(Object(1).Text(), u"[SUM(fact):#,##0.00]");
    EXPECT_EQ(window_.Editor().History().count(), 3);
}

TEST_F(DesignerWindowTest, ThePropertiesPanelEditsEverySelectedObjectAtOnce)
{
    Click({35, 18});
    Click({65, 18}, Qt::ControlModifier);
    auto* left = window_.findChild<QLineEdit*>(QStringLiteral("Left"));
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->text().isEmpty()); // 10 and 50
    auto* bold = window_.findChild<QComboBox*>(QStringLiteral("Bold"));
    ASSERT_NE(bold, nullptr);
    emit bold->textActivated(QStringLiteral("true"));
    EXPECT_EQ(Object(0).Attribute(u"Bold"), u"true");
    EXPECT_EQ(Object(1).Attribute(u"Bold"), u"true");
    auto* width = window_.findChild<QLineEdit*>(QStringLiteral("Width"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->text(), u"30");
    width->setText(QStringLiteral("25"));
    emit width->editingFinished();
    EXPECT_EQ(Object(0).Attribute(u"Width"), u"25");
    EXPECT_EQ(Object(1).Attribute(u"Width"), u"25");
    EXPECT_EQ(window_.Editor().History().count(), 2);

    // A single text: its contents, taken when the field is left.
    Click({35, 18});
    auto* contents = window_.findChild<QPlainTextEdit*>(QStringLiteral("contents"));
    ASSERT_NE(contents, nullptr);
    contents->setPlainText(QStringLiteral("[Line]"));
    QFocusEvent left_(QEvent::FocusOut);
    QApplication::sendEvent(contents, &left_);
    EXPECT_EQ(Object(0).Text(), u"[Line]");

    // Nothing selected: the band last clicked.
    Click({150, 45});
    auto* height = window_.findChild<QLineEdit*>(QStringLiteral("Height"));
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->text(), u"40");
    height->setText(QStringLiteral("45"));
    emit height->editingFinished();
    EXPECT_EQ(Band(0).Attribute(u"Height"), u"45");

    while (window_.Editor().History().canUndo())
        window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened_);
}

} // namespace
