#include "MailDeliverer.h"

#include "Log.h"
#include "MailAddress.h"
#include "MailMessage.h"
#include "SmtpTransfer.h"
#include "TfrxResources.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

QString Detail(const QString& key, const char* text, const QString& detail)
{
    return QStringLiteral("%1: %2").arg(Localize(key, QString::fromUtf8(text)), detail);
}

qint64 MillisecondsOf(SystemTimePoint instant)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

} // namespace

MailDeliverer::MailDeliverer(QString queueFile, QString historyFile, AccountSource account,
                             const Clock& clock, Finished finished)
    : queueFile_(std::move(queueFile)), history_(std::move(historyFile)),
      account_(std::move(account)), clock_(clock), finished_(std::move(finished))
{}

void MailDeliverer::Resume()
{
    try {
        queue_ = LoadMailQueue(queueFile_);
    } catch (const std::runtime_error& error) {
        // Kept aside for a person to look at; what it held cannot be sent.
        const QString aside = queueFile_ + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(queueFile_, aside);
        WriteLog(Detail(QStringLiteral("qr1225"), "Очередь писем не прочитана",
                        QString::fromUtf8(error.what())));
        return;
    }
    // Sent at once after the start, whatever pause they were waiting out.
    for (QueuedMail& mail : queue_)
        mail.nextAttempt = std::min(mail.nextAttempt, clock_.Now());
    if (!queue_.empty())
        WriteLog(Detail(QStringLiteral("qr1224"), "Письма, ожидающие отправки с прошлого запуска",
                        QString::number(queue_.size())));
}

void MailDeliverer::Fail(const DeliveryJob& job, const QString& why)
{
    QueuedMail mail;
    mail.run = job.run;
    mail.task = job.task;
    mail.recipients = QStringList{job.recipients.simplified()};
    Finish(mail, false, why);
}

void MailDeliverer::Add(const DeliveryJob& job)
{
    const MailAccount account = account_();
    if (!account.Configured())
        return Fail(job,
                    Localize(QStringLiteral("qr1231"), QStringLiteral("почтовый сервер не задан")));
    MailMessage message{account.from, {}, job.subject, job.body};
    try {
        message.to = SplitRecipients(job.recipients);
        if (message.to.isEmpty())
            throw std::invalid_argument("no recipient");
        for (const QString& path : job.files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::invalid_argument(
                    Detail(QStringLiteral("qr1232"), "Файл отчета не прочитан",
                           QStringLiteral("%1: %2").arg(path, file.errorString()))
                        .toStdString());
            message.attachments.push_back({QFileInfo(path).fileName(), file.readAll()});
        }
        QueuedMail mail{
            job.run,
            job.task,
            message.to,
            ComposeMail(message, QDateTime::fromMSecsSinceEpoch(MillisecondsOf(clock_.Now()))),
            0,
            clock_.Now()};
        queue_.push_back(std::move(mail));
    } catch (const std::invalid_argument& error) {
        return Fail(job, QString::fromUtf8(error.what()));
    }
    Record(queue_.back(), DeliveryState::Pending, {});
    Save();
    if (queue_.size() > QueueWarning && !warnedLong_) {
        warnedLong_ = true;
        WriteLog(Detail(QStringLiteral("qr1223"), "Очередь писем растет, сервер не принимает их",
                        QString::number(queue_.size())));
    } else if (queue_.size() <= QueueWarning / 2) {
        warnedLong_ = false;
    }
}

void MailDeliverer::SendDue(const std::atomic<bool>* cancel)
{
    const MailAccount account = account_();
    for (std::size_t i = 0; i < queue_.size();) {
        if (cancel && cancel->load())
            return;
        QueuedMail& mail = queue_[i];
        if (mail.nextAttempt > clock_.Now()) {
            ++i;
            continue;
        }
        const SmtpResult result =
            account.Configured() ? SendSmtp(account, mail.recipients, mail.message, cancel)
                                 : SmtpResult{false, false,
                                              Localize(QStringLiteral("qr1231"),
                                                       QStringLiteral("почтовый сервер не задан"))};
        if (!result.sent && cancel && cancel->load())
            return; // the program ends: the message waits in the file for the next start
        ++mail.attempts;
        const QString who = QStringLiteral("%1 (%2)").arg(mail.task, mail.recipients.join(u','));
        if (result.sent || result.refused || mail.attempts > account.retries) {
            const QueuedMail done = std::move(mail);
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
            Save();
            Finish(done, result.sent, result.reply);
            continue;
        }
        WriteLog(
            Detail(QStringLiteral("qr1221"), "Попытка отправки письма не удалась",
                   QStringLiteral("%1, %2: %3").arg(who).arg(mail.attempts).arg(result.reply)));
        mail.nextAttempt =
            clock_.Now() + account.retryPause * (1 << std::min(mail.attempts - 1, 16));
        Record(mail, DeliveryState::Pending, result.reply);
        Save();
        ++i;
    }
}

std::optional<SystemTimePoint> MailDeliverer::NextDue() const
{
    std::optional<SystemTimePoint> next;
    for (const QueuedMail& mail : queue_) {
        if (!next || mail.nextAttempt < *next)
            next = mail.nextAttempt;
    }
    return next;
}

void MailDeliverer::Save()
{
    try {
        SaveMailQueue(queueFile_, queue_);
    } catch (const std::runtime_error& error) {
        WriteLog(Detail(QStringLiteral("qr1226"), "Очередь писем не сохранена",
                        QString::fromUtf8(error.what())));
    }
}

void MailDeliverer::Record(const QueuedMail& mail, DeliveryState state, const QString& reply)
{
    // A run the history could not number has its mail in the log only.
    if (mail.run == 0)
        return;
    if (!history_.Record({mail.run, mail.task, mail.recipients.join(QStringLiteral(", ")), state,
                          mail.attempts, reply, clock_.Now()}))
        WriteLog(Detail(QStringLiteral("qr1233"), "Доставка письма не записана в историю",
                        history_.LastError()));
}

void MailDeliverer::Finish(const QueuedMail& mail, bool sent, const QString& reply)
{
    const QString who = QStringLiteral("%1 (%2)").arg(mail.task, mail.recipients.join(u','));
    if (sent)
        WriteLog(Detail(QStringLiteral("qr1220"), "Письмо отправлено", who));
    else
        WriteLog(Detail(QStringLiteral("qr1222"), "Письмо не доставлено",
                        QStringLiteral("%1: %2").arg(who, reply)));
    Record(mail, sent ? DeliveryState::Sent : DeliveryState::Failed, sent ? QString() : reply);
    if (finished_)
        finished_({mail.run, mail.task, sent, mail.attempts, reply});
}
