/*
 * Checks how HistoryRetentionDays reads the retention setting: each case starts a settings store
 * in its own temporary directory, optionally writes the text, and expects the parsed day count or
 * RunHistory's default.
 */
#include "HistorySettings.h"

#include "FileSettingsStore.h"
#include "RunHistory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HistorySettings, RetentionDaysFromTheSettingsOrTheDefault)
{
    // Surrounding blanks are accepted and zero stays zero. Negative, non-numeric and empty text
    // fall back to the default.
    const std::pair<std::optional<QString>, int> cases[] = {
        {std::nullopt, RunHistory::DefaultRetentionDays},
        {QStringLiteral("30"), 30},
        {QStringLiteral(" 7 "), 7},
        {QStringLiteral("0"), 0},
        {QStringLiteral("-5"), RunHistory::DefaultRetentionDays},
        {QStringLiteral("ten"), RunHistory::DefaultRetentionDays},
        {QString(), RunHistory::DefaultRetentionDays},
    };
    for (const auto& [text, days] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<absent>")).toStdString());
        QTemporaryDir dir;
        FileSettingsStore settings(dir.path());
        // An absent case writes nothing. The empty QString case does write a value, and that value
        // is empty.
        if (text)
            settings.WriteString(HistorySettingsKey, HistoryRetentionValueName, *text);
        EXPECT_EQ(HistoryRetentionDays(settings), days);
    }
}

} // namespace
