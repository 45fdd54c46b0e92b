#include "TemplateFuzzCheck.h"

#include "FuzzCheck.h"
#include "Placeholders.h"
#include "ReportError.h"
#include "ReportTemplateXml.h"
#include "ReportTemplateXmlWriter.h"
#include "TemplateReading.h"

#include <QByteArray>
#include <QDate>
#include <exception>

namespace {

// Every name stands for a value of its own kind, so that operators and
// functions meet numbers, texts, dates and nulls.
class FuzzScope : public TExpressionScope {
public:
    std::optional<QVariant> Value(QStringView name) const override
    {
        switch (name.size() % 5) {
        case 0:
            return std::nullopt;
        case 1:
            return QVariant(static_cast<qlonglong>(name.size()) - 3);
        case 2:
            return QVariant(QDate(2026, 12, 13));
        case 3:
            return QVariant(QMetaType::fromType<double>());
        default:
            return QVariant(name.toString());
        }
    }
    std::optional<QVariant> Total(const TTotalCall& total) const override
    {
        return EvaluateTotalArgument(total, *this);
    }
    const TValueFormatter& Formatter() const override { return formatter_; }

private:
    TValueFormatter formatter_{QLocale::c(), QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm")};
};

} // namespace

std::optional<std::string> CheckReportTemplate(QByteArrayView data)
{
    // The bracketed expressions of any text, whatever element holds it.
    (void)TPlaceholderText(QString::fromUtf8(data)).Expand(FuzzScope(), true);
    TReportTemplate report;
    try {
        // Either format: ours, or the engine's, which converts to ours.
        TTemplateReading reading =
            ReadAnyReportTemplate(data.toByteArray(), QStringLiteral("fuzz"));
        if (!reading.dataSetsWithoutQuery.isEmpty())
            return std::nullopt; // refused before it runs or converts
        report = std::move(reading.report);
    } catch (const ReportError&) {
        return std::nullopt; // refused with a reason for the user
    } catch (const std::exception& error) {
        return std::string("an error that is not a report error: ") + error.what();
    }
    // Whatever is read is written back so that it reads the same.
    const QByteArray written = WriteReportTemplateXml(report);
    try {
        if (ReadReportTemplate(written) != report)
            return "the written template reads back different:\n" + written.toStdString();
    } catch (const ReportError& error) {
        return "the written template is refused: " + error.Message().toStdString() + "\n" +
               written.toStdString();
    }
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckReportTemplate;
