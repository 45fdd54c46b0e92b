#include "SecondCopy.h"

#include "InstanceHolder.h"
#include "SingleInstanceLock.h"
#include "TfrxResources.h"

#include <optional>

QString HeldByText(const SingleInstanceLock& lock)
{
    const QString running = Localize(QStringLiteral("qr1048"),
                                     QStringLiteral("Taskvane уже запущен этим пользователем"));
    // The holder may not have written its record yet.
    const std::optional<InstanceHolder> holder = InstanceHolder::FromRecord(lock.ReadHolder());
    if (!holder)
        return running;
    const QString mode =
        holder->mode == ProgramMode::Service
            ? Localize(QStringLiteral("qr1049"), QStringLiteral("служба"))
            : Localize(QStringLiteral("qr1050"), QStringLiteral("с рабочим столом"));
    return QStringLiteral("%1: %2 %3 (%4), %5 %6")
        .arg(running, Localize(QStringLiteral("qr1051"), QStringLiteral("процесс")))
        .arg(holder->processId)
        .arg(mode, Localize(QStringLiteral("qr1052"), QStringLiteral("папка программы")),
             holder->programFolder);
}
