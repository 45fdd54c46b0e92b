#include "ExpressionFunctions.h"

#include <QDateTime>
#include <cmath>

namespace {

std::optional<double> Number(const QVariant& value, const TExpressionScope& scope)
{
    return NumberOf(value, scope.Formatter().Locale());
}

std::optional<qlonglong> Rounded(const QVariant& value, const TExpressionScope& scope)
{
    const std::optional<double> number = Number(value, scope);
    if (!number || std::abs(*number) > 9.2e18)
        return std::nullopt;
    return std::llround(*number);
}

bool IsMomentWithDate(const QVariant& moment)
{
    return moment.typeId() == QMetaType::QDate || moment.typeId() == QMetaType::QDateTime;
}

std::optional<QVariant> FormatFloat(const QVariantList& a, const TExpressionScope& scope)
{
    const QString format = a[0].toString();
    const std::optional<double> number = Number(a[1], scope);
    if (!IsNumberPattern(format) || !number)
        return std::nullopt;
    return scope.Formatter().Format(*number, format);
}

std::optional<QVariant> FormatDateTime(const QVariantList& a, const TExpressionScope& scope)
{
    const QString format = a[0].toString();
    const QVariant moment = MomentOf(a[1]);
    if (!moment.isValid() || format.isEmpty() || IsNumberPattern(format))
        return std::nullopt;
    return scope.Formatter().Format(moment, format);
}

std::optional<QVariant> DateToStr(const QVariantList& a, const TExpressionScope& scope)
{
    const QVariant moment = MomentOf(a[0]);
    if (!IsMomentWithDate(moment))
        return std::nullopt;
    return scope.Formatter().Format(moment.toDate());
}

// Counts from 1 as Pascal's strings do; what lies outside the text is left out.
std::optional<QVariant> Copy(const QVariantList& a, const TExpressionScope& scope)
{
    const QString text = ExpressionText(a[0], scope);
    const std::optional<qlonglong> from = Rounded(a[1], scope);
    const std::optional<qlonglong> count = Rounded(a[2], scope);
    if (!from || !count)
        return std::nullopt;
    const qlonglong start = std::max<qlonglong>(*from, 1) - 1;
    if (start >= text.size() || *count <= 0)
        return QString();
    return text.mid(start, std::min<qlonglong>(*count, text.size() - start));
}

std::optional<QVariant> Trim(const QVariantList& a, const TExpressionScope& scope)
{
    return ExpressionText(a[0], scope).trimmed();
}

std::optional<QVariant> UpperCase(const QVariantList& a, const TExpressionScope& scope)
{
    return ExpressionText(a[0], scope).toUpper();
}

std::optional<QVariant> LowerCase(const QVariantList& a, const TExpressionScope& scope)
{
    return ExpressionText(a[0], scope).toLower();
}

std::optional<QVariant> IntToStr(const QVariantList& a, const TExpressionScope& scope)
{
    const std::optional<qlonglong> number = Rounded(a[0], scope);
    if (!number)
        return std::nullopt;
    return QString::number(*number);
}

std::optional<QVariant> FloatToStr(const QVariantList& a, const TExpressionScope& scope)
{
    const std::optional<double> number = Number(a[0], scope);
    if (!number)
        return std::nullopt;
    return scope.Formatter().Format(*number);
}

std::optional<QVariant> StrToFloat(const QVariantList& a, const TExpressionScope& scope)
{
    const std::optional<double> number = Number(a[0], scope);
    if (!number)
        return std::nullopt;
    return *number;
}

const TExpressionFunction Functions[] = {
    {u"FormatFloat", 2, 2, FormatFloat},
    {u"FormatDateTime", 2, 2, FormatDateTime},
    {u"DateToStr", 1, 1, DateToStr},
    {u"Copy", 3, 3, Copy},
    {u"Trim", 1, 1, Trim},
    {u"UpperCase", 1, 1, UpperCase},
    {u"LowerCase", 1, 1, LowerCase},
    {u"IntToStr", 1, 1, IntToStr},
    {u"FloatToStr", 1, 1, FloatToStr},
    {u"StrToFloat", 1, 1, StrToFloat},
};

} // namespace

const TExpressionFunction* FindExpressionFunction(QStringView name)
{
    for (const TExpressionFunction& function : Functions) {
        if (name.compare(function.name, Qt::CaseInsensitive) == 0)
            return &function;
    }
    return nullptr;
}

QString ExpressionText(const QVariant& value, const TExpressionScope& scope)
{
    return value.typeId() == QMetaType::QString ? value.toString()
                                                : scope.Formatter().Format(value);
}
