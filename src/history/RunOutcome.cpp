#include "RunOutcome.h"

#include "GeneratorOutput.h"
#include "TfrxResources.h"

#include <QStringList>

namespace {

constexpr int SignalExitBase = 128;
constexpr qsizetype DataSetNameLimit = 128;

QString JoinReason(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QStringLiteral(": ") + second;
}

struct OutcomeNameEntry {
    RunOutcomeKind kind;
    const char* name;
};

constexpr OutcomeNameEntry OutcomeNames[] = {
    {RunOutcomeKind::Succeeded, "succeeded"},     {RunOutcomeKind::Failed, "failed"},
    {RunOutcomeKind::Terminated, "terminated"},   {RunOutcomeKind::NotStarted, "not-started"},
    {RunOutcomeKind::Interrupted, "interrupted"},
};

} // namespace

RunOutcome RunOutcome::Success()
{
    return {RunOutcomeKind::Succeeded, 0, {}};
}

RunOutcome RunOutcome::Ended(int exitCode, const QByteArray& errorTail, bool cut)
{
    if (exitCode == 0)
        return Success();
    const QString meaning = GeneratorExitMeaning(exitCode);
    return {RunOutcomeKind::Failed, exitCode,
            JoinReason(meaning, LastErrorLines(errorTail, cut, StandardErrorReasonLines)),
            JoinReason(meaning, FailedDataSetName(errorTail, cut))};
}

RunOutcome RunOutcome::Terminated()
{
    return {RunOutcomeKind::Terminated, std::nullopt,
            Localize(QStringLiteral("qr0832"), QStringLiteral("превышено время ожидания"))};
}

RunOutcome RunOutcome::NotStarted(const QString& systemError)
{
    return {RunOutcomeKind::NotStarted, std::nullopt, systemError.simplified()};
}

RunOutcome RunOutcome::Interrupted(std::optional<int> exitCode)
{
    QString reason = Localize(QStringLiteral("qr0833"), QStringLiteral("планирование остановлено"));
    if (exitCode && *exitCode != 0)
        reason = JoinReason(reason, GeneratorExitMeaning(*exitCode));
    return {RunOutcomeKind::Interrupted, exitCode, reason};
}

RunOutcome RunOutcome::Restore(RunOutcomeKind kind, std::optional<int> exitCode,
                               const QString& reason)
{
    if (kind == RunOutcomeKind::Failed && exitCode)
        return {kind, exitCode, reason, GeneratorExitMeaning(*exitCode)};
    return {kind, exitCode, reason};
}

int RunOutcome::LastResult() const
{
    switch (kind_) {
    case RunOutcomeKind::Succeeded:
        return 0;
    case RunOutcomeKind::Failed:
        return exitCode_.value_or(0);
    case RunOutcomeKind::Terminated:
        return LastResultTerminated;
    case RunOutcomeKind::NotStarted:
        return LastResultNotStarted;
    case RunOutcomeKind::Interrupted:
        return LastResultInterrupted;
    }
    return 0;
}

QString RunOutcome::LogText(const QString& taskName) const
{
    QString title;
    switch (kind_) {
    case RunOutcomeKind::Succeeded:
        return {};
    case RunOutcomeKind::Failed:
        title = Localize(QStringLiteral("qr0820"), QStringLiteral("Задача завершилась с ошибкой"));
        break;
    case RunOutcomeKind::Terminated:
        title = Localize(QStringLiteral("qr0821"),
                         QStringLiteral("Задача прервана по истечении времени ожидания"));
        break;
    case RunOutcomeKind::NotStarted:
        title = Localize(QStringLiteral("qr0822"), QStringLiteral("Задача не запущена"));
        break;
    case RunOutcomeKind::Interrupted:
        title = Localize(QStringLiteral("qr0823"),
                         QStringLiteral("Задача прервана остановом планирования"));
        break;
    }
    const QString text =
        QStringLiteral("%1: %2, %3 %4")
            .arg(title, taskName, Localize(QStringLiteral("qr0824"), QStringLiteral("код")))
            .arg(LastResult());
    return reason_.isEmpty() ? text : text + QStringLiteral(": ") + reason_;
}

QString OutcomeName(RunOutcomeKind kind)
{
    for (const OutcomeNameEntry& entry : OutcomeNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return {};
}

std::optional<RunOutcomeKind> OutcomeFromName(const QString& name)
{
    for (const OutcomeNameEntry& entry : OutcomeNames) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

QString GeneratorExitMeaning(int exitCode)
{
    switch (exitCode) {
    case 1:
        return Localize(QStringLiteral("qr0825"), QStringLiteral("ошибка командной строки"));
    case 2:
        return Localize(QStringLiteral("qr0826"),
                        QStringLiteral("шаблон отсутствует или повреждён"));
    case 3:
        return Localize(QStringLiteral("qr0827"), QStringLiteral("ошибка печати"));
    case 4:
        return Localize(QStringLiteral("qr0828"), QStringLiteral("ошибка экспорта"));
    case 5:
        return Localize(QStringLiteral("qr0829"),
                        QStringLiteral("подготовленный отчёт не записан"));
    case 6:
        return Localize(QStringLiteral("qr0841"), QStringLiteral("ошибка набора данных"));
    case 7:
        return Localize(QStringLiteral("qr0960"), QStringLiteral("превышено ограничение отчёта"));
    default:
        break;
    }
    if (exitCode > SignalExitBase)
        return QStringLiteral("%1 %2").arg(
            Localize(QStringLiteral("qr0830"), QStringLiteral("завершён сигналом")),
            QString::number(exitCode - SignalExitBase));
    return Localize(QStringLiteral("qr0831"), QStringLiteral("неизвестный код завершения"));
}

QString LastErrorLines(const QByteArray& tail, bool cut, int lines)
{
    QByteArrayView whole(tail);
    const qsizetype firstBreak = whole.indexOf('\n');
    if (cut && firstBreak >= 0 && firstBreak < whole.size() - 1)
        whole = whole.sliced(firstBreak + 1);
    const QStringList all = QString::fromLocal8Bit(whole).split(u'\n');
    QStringList kept;
    for (auto line = all.crbegin(); line != all.crend() && kept.size() < lines; ++line) {
        const QString text = line->simplified();
        if (!text.isEmpty())
            kept.prepend(text);
    }
    return kept.join(QStringLiteral("; "));
}

QString FailedDataSetName(const QByteArray& tail, bool cut)
{
    const QList<QByteArray> lines = tail.trimmed().split('\n');
    const QByteArray& lastLine = lines.constLast();
    if ((cut && lines.size() == 1) || !lastLine.startsWith(FailedDataSetLinePrefix))
        return {};
    return QString::fromLocal8Bit(lastLine.sliced(qstrlen(FailedDataSetLinePrefix)))
        .simplified()
        .left(DataSetNameLimit);
}
