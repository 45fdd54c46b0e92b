/*
 * Drives the admin tool's shifts command through a sandbox, step by step, and after each run
 * compares the exit code, the first line printed and the value left in the sandbox's settings.
 * Each step sees what the earlier ones stored, so the order of the steps matters.
 */
#include "AdminSandbox.h"
#include "QtPrinters.h"
#include "ShiftTable.h"

#include <gtest/gtest.h>

namespace {

TEST(AdminShiftsTest, TheShiftTableIsShownSetAndReset)
{
    AdminSandbox sandbox;
    const struct {
        QStringList arguments;
        int exitCode;
        QString firstLine;
        QString stored; // empty: none
    } steps[] = {
        {{"shifts"}, 0, "06:00 14:00 22:00 (default)", ""},
        {{"shifts", "set", "19:00", "7:00"}, 0, "07:00 19:00", "07:00 19:00"},
        {{"shifts"}, 0, "07:00 19:00", "07:00 19:00"},
        {{"shifts", "set", "25:00"}, 2, "", "07:00 19:00"},
        {{"shifts", "set"}, 2, "", "07:00 19:00"},
        {{"shifts", "default"}, 0, "06:00 14:00 22:00 (default)", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.arguments.join(u' ').toStdString());
        const AdminRun run = sandbox.Run(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.errorLines.join(u'\n').toStdString();
        // section(u'\n', 0, 0) keeps the text before the first newline, so a run that printed
        // nothing compares as the empty string.
        EXPECT_EQ(run.out.section(u'\n', 0, 0), step.firstLine);
        // A missing value reads as the empty string here, which is what the empty stored field
        // means.
        EXPECT_EQ(sandbox.Settings().ReadString(ShiftsSettingsKey, ShiftStartsValue).value_or(""),
                  step.stored);
    }

    // A table spoilt by hand is reported, not replaced by the default.
    sandbox.Settings().WriteString(ShiftsSettingsKey, ShiftStartsValue,
                                   QStringLiteral("6 o'clock"));
    const AdminRun spoilt = sandbox.Run({"shifts"});
    EXPECT_EQ(spoilt.exitCode, 1);
    EXPECT_TRUE(spoilt.errorLines.join(u'\n').contains(QStringLiteral("\"6\" is no time")));
}

} // namespace
