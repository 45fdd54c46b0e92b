/*
 * Reads the run history's retention in days from the settings store, e.g. " 30 " gives 30, while
 * "-1", "abc" or a missing value give RunHistory's default.
 */
#include "HistorySettings.h"

#include "RunHistory.h"
#include "SettingsStore.h"

int HistoryRetentionDays(const SettingsStore& settings)
{
    const std::optional<QString> text =
        settings.ReadString(HistorySettingsKey, HistoryRetentionValueName);
    bool ok = false;
    const int days = text ? text->trimmed().toInt(&ok) : 0;
    return ok && days >= 0 ? days : RunHistory::DefaultRetentionDays;
}
