#include "ReportSettings.h"

#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

struct SettingCase {
    const char* name;
    const char* value; // null: absent
    qint64 limit;      // as read
};

class ReportSettingsTest : public testing::Test {
protected:
    void Set(const char* name, const char* value)
    {
        if (value)
            store.WriteString(ReportsSettingsKey, QString::fromUtf8(name),
                              QString::fromUtf8(value));
        else
            store.DeleteValue(ReportsSettingsKey, QString::fromUtf8(name));
    }

    QTemporaryDir dir;
    FileSettingsStore store{dir.path()};
};

TEST_F(ReportSettingsTest, EachLimitIsReadWithItsUnitAndKeepsItsDefaultWhenUnreadable)
{
    const TReportLimits defaults;
    EXPECT_EQ(ReadReportLimits(store), defaults);
    EXPECT_EQ(defaults.templateBytes, 32 * MiB);
    EXPECT_EQ(ReadGeneratorMemoryBytes(store), DefaultGeneratorMemoryMB * MiB);

    const SettingCase cases[] = {
        {"MaxTemplateMB", "4", 4 * MiB},
        {"MaxTemplateMB", "0", 0},
        {"MaxTemplateMB", "-1", defaults.templateBytes},
        {"MaxTemplateMB", "99999999999999999", defaults.templateBytes}, // overflows bytes
        {"MaxRows", " 250 ", 250},
        {"MaxRows", "many", defaults.rows},
        {"MaxRows", nullptr, defaults.rows},
        {"MaxPages", "7", 7},
        {"MaxChartPoints", "0", 0},
        {"GeneratorMemoryMB", "64", 64 * MiB},
        {"GeneratorMemoryMB", "0", 0},
        {"GeneratorMemoryMB", "1.5", DefaultGeneratorMemoryMB * MiB},
    };
    for (const SettingCase& test : cases) {
        SCOPED_TRACE(std::string(test.name) + "=" + (test.value ? test.value : "(absent)"));
        Set(test.name, test.value);
        const TReportLimits limits = ReadReportLimits(store);
        const std::string name = test.name;
        const qint64 read = name == "MaxTemplateMB"    ? limits.templateBytes
                            : name == "MaxRows"        ? limits.rows
                            : name == "MaxPages"       ? limits.pages
                            : name == "MaxChartPoints" ? limits.chartPoints
                                                       : ReadGeneratorMemoryBytes(store);
        EXPECT_EQ(read, test.limit);
        Set(test.name, nullptr);
    }
}

} // namespace
