#include "TaskEditFormFixture.h"

namespace {

QStringList Keys(const TValueListEditor& grid)
{
    QStringList keys;
    for (int row = 0; row < grid.rowCount(); ++row)
        keys << grid.Key(row);
    return keys;
}

using TaskEditParamsTest = TaskEditFormTest;

TEST_F(TaskEditParamsTest, AddReusesAnEmptyRowUnderTheCursor)
{
    form.show();
    TValueListEditor* grid = Grid();
    ASSERT_EQ(grid->rowCount(), 1);
    Click("Addbutton");
    EXPECT_EQ(grid->rowCount(), 1) << "the fresh grid's empty row is reused";

    grid->SetRows({QStringLiteral("Line")}, {QStringLiteral("3")});
    Click("Addbutton");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    Click("Addbutton");
    EXPECT_EQ(grid->rowCount(), 2) << "the new row is still empty";

    grid->setCurrentCell(0, 0);
    Click("Addbutton");
    EXPECT_EQ(grid->rowCount(), 3) << "a row is added at the end";
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(TaskEditParamsTest, DeleteRemovesTheCurrentRowAndLeavesOneEmptyRow)
{
    form.Task->AddParam(QStringLiteral("A"), QStringLiteral("1"));
    form.Task->AddParam(QStringLiteral("B"), QStringLiteral("2"));
    form.Task->AddParam(QStringLiteral("C"), QStringLiteral("3"));
    form.show();
    TValueListEditor* grid = Grid();
    grid->setCurrentCell(1, 1);
    Click("DeleteParamBtn");
    EXPECT_EQ(Keys(*grid), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    Click("DeleteParamBtn");
    Click("DeleteParamBtn");
    EXPECT_EQ(Keys(*grid), QStringList({QString()}));
    EXPECT_EQ(grid->Value(0), QString());
    Click("DeleteParamBtn");
    EXPECT_EQ(grid->rowCount(), 1) << "nothing to delete is no error";
    grid->setCurrentCell(-1, -1);
    Click("DeleteParamBtn");
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(TaskEditParamsTest, OkReplacesTheParametersByTheRows)
{
    form.Task->AddParam(QStringLiteral("Old"), QStringLiteral("gone"));
    ShowWithTemplate();
    Grid()->SetRows({QStringLiteral("Line"), QStringLiteral("LINE"), QString(),
                     QStringLiteral("Shift"), QStringLiteral("line")},
                    {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("no key"),
                     QStringLiteral("night"), QStringLiteral("5")});
    Click("Button1");

    ASSERT_EQ(form.result(), QDialog::Accepted);
    // Keys equal but for case all become parameters with the first one's value.
    EXPECT_EQ(form.Task->ParamKeys, QStringList({QStringLiteral("Line"), QStringLiteral("LINE"),
                                                 QStringLiteral("Shift"), QStringLiteral("line")}));
    EXPECT_EQ(form.Task->ParamValues, QStringList({QStringLiteral("3"), QStringLiteral("3"),
                                                   QStringLiteral("night"), QStringLiteral("3")}));
}

TEST_F(TaskEditParamsTest, OkWithOnlyAnEmptyRowLeavesNoParameters)
{
    form.Task->AddParam(QStringLiteral("Old"), QStringLiteral("gone"));
    ShowWithTemplate();
    Click("DeleteParamBtn");
    Click("Button1");
    EXPECT_TRUE(form.Task->ParamKeys.isEmpty());
}

class ValueListEditorTest : public ::testing::Test {
protected:
    ValueListEditorTest()
    {
        grid.resize(266, 206);
        grid.SetRows({QStringLiteral("Key")}, {QStringLiteral("Value")});
    }

    TValueListEditor grid;
};

TEST_F(ValueListEditorTest, KeyboardAddsAndDeletesRows)
{
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.rowCount(), 2) << "Down on a filled last row appends one";
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.rowCount(), 2) << "but not below an empty one";
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid.rowCount(), 1);
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST_F(ValueListEditorTest, ValuesAreFoundByKeyWithoutRegardToCase)
{
    grid.SetRows({QStringLiteral("Alpha"), QStringLiteral("ALPHA"), QStringLiteral("Бета")},
                 {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(grid.ValueOf(QStringLiteral("alpha")), QStringLiteral("1"));
    EXPECT_EQ(grid.ValueOf(QStringLiteral("БЕТА")), QStringLiteral("3"));
    EXPECT_EQ(grid.ValueOf(QStringLiteral("gamma")), QString());
}

} // namespace
