#include "VariableValues.h"

#include "DataError.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(VariableValuesTest, TypedValuesReadInIsoAndRegionalForms)
{
    const QLocale russian(QStringLiteral("ru_RU"));
    const QLocale american(QStringLiteral("en_US"));
    const QDate day(2026, 12, 13);
    const QDateTime eight(day, QTime(8, 0));
    const struct {
        const char* text;
        TVariableType type;
        QLocale locale;
        QVariant value; // invalid: cannot be read
    } cases[] = {
        {"2026-12-13", TVariableType::Date, russian, day},
        {"13.12.2026", TVariableType::Date, russian, day},
        {"13.12.2026", TVariableType::Date, american, day}, // Taskvane's own form anywhere
        {"Sunday, December 13, 2026", TVariableType::Date, american, day},
        {" 13.12.2026 ", TVariableType::Date, russian, day},
        {"13-12-2026", TVariableType::Date, russian, {}},
        {"31.02.2026", TVariableType::Date, russian, {}},
        {"вчера", TVariableType::Date, russian, {}},
        {"2026-12-13 08:00", TVariableType::DateTime, russian, eight},
        {"2026-12-13T08:00:00", TVariableType::DateTime, russian, eight},
        {"13.12.2026 08:00", TVariableType::DateTime, russian, eight},
        {"13.12.2026 8:00:00", TVariableType::DateTime, russian, eight},
        {"13.12.2026", TVariableType::DateTime, russian, QDateTime(day, QTime(0, 0))},
        {"13.12.2026 25:00", TVariableType::DateTime, russian, {}},
        {"2026-12-13 08:00+03:00", TVariableType::DateTime, russian, {}},
        {"1234.5", TVariableType::Number, russian, 1234.5},
        {"1 234,5", TVariableType::Number, russian, 1234.5},
        {"1\u00A0234,5", TVariableType::Number, russian, 1234.5},
        {"1,234.5", TVariableType::Number, american, 1234.5},
        {"-3", TVariableType::Number, russian, qlonglong{-3}},
        {"12 штук", TVariableType::Number, russian, {}},
        {"nan", TVariableType::Number, russian, {}},
        {"1,2,3", TVariableType::Number, russian, {}},
        {"13.12.2026", TVariableType::Text, russian, QStringLiteral("13.12.2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QVariant> read =
            ReadVariableValue(QString::fromUtf8(c.text), c.type, c.locale);
        if (!c.value.isValid()) {
            EXPECT_FALSE(read) << read->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(read->typeId(), c.value.typeId()) << read->typeName();
        EXPECT_EQ(*read, c.value) << read->toString().toStdString();
    }
}

TEST(VariableValuesTest, AnEmptyValueIsANullOfItsType)
{
    for (const auto& [type, typeId] : {std::pair{TVariableType::Date, QMetaType::QDate},
                                       std::pair{TVariableType::DateTime, QMetaType::QDateTime},
                                       std::pair{TVariableType::Number, QMetaType::Double}}) {
        const std::optional<QVariant> read = ReadVariableValue(QString(), type, QLocale::c());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->isNull());
        EXPECT_EQ(read->typeId(), typeId);
    }
}

TEST(VariableValuesTest, AValueThatCannotBeReadNamesTheVariableAndTheValue)
{
    TReportVariables variables;
    variables.Declare(QStringLiteral("Day"), QString(), TVariableType::Date);
    variables.Declare(QStringLiteral("Shop"), QStringLiteral("Цех 1"), TVariableType::Text);
    TReportVariables run;
    run.Set(QStringLiteral("day"), QStringLiteral("13/12/2026"));
    variables.Merge(run);
    EXPECT_EQ(variables.Entries()[0].type, TVariableType::Date) << "a run's value keeps the type";
    try {
        const TVariableValues values(variables, QLocale(QStringLiteral("ru_RU")));
        ADD_FAILURE() << "read: " << values.Find(u"day")->toString().toStdString();
    } catch (const DataError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("variable Day: \"13/12/2026\" cannot be read as a date such as "
                                 "2026-12-13 or 13.12.2026"));
        EXPECT_TRUE(error.DataSet().isEmpty());
    }
    run.Set(QStringLiteral("day"), QStringLiteral("13.12.2026"));
    variables.Merge(run);
    const TVariableValues values(variables, QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(values.Find(u"DAY"), QVariant(QDate(2026, 12, 13)));
    EXPECT_EQ(values.Find(u"shop"), QVariant(QStringLiteral("Цех 1")));
    EXPECT_FALSE(values.Find(u"Line"));
}

} // namespace
