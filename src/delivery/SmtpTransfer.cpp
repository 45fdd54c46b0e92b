/*
 * Hands one composed message to an SMTP server through a libcurl easy handle. SendSmtp checks the
 * host name, builds the smtp or smtps URL and the recipient list, sets the handle's options, and
 * runs one blocking transfer. Three callbacks share state with it through user pointers:
 * ReadMessage feeds the message from an Upload cursor, WatchReplies keeps the server's last reply
 * line, and CheckCancel polls the caller's flag. A failure counts as refused only for a bad host
 * name or a 5xx response code, so any other failure is one the caller may try again.
 */
#include "SmtpTransfer.h"

#include <QRegularExpression>
#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// data is a reference, so the message must outlive the Upload; SendSmtp keeps both alive until the
// transfer returns.
struct Upload {
    const QByteArray& data;
    qsizetype at = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* userData)
{
    auto* upload = static_cast<Upload*>(userData);
    // libcurl's buffer holds size*count bytes, and the copy is the smaller of that and what is
    // left. For example, with 100 bytes left and 64 of room, the calls copy 64, then 36, then 0,
    // and returning 0 ends the upload.
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype length = std::min(room, upload->data.size() - upload->at);
    std::copy_n(upload->data.constData() + upload->at, length, buffer);
    upload->at += length;
    return static_cast<size_t>(length);
}

// Keeps the server's last reply line; what the client sends (among it the
// login) is never looked at.
int WatchReplies(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    // Only CURLINFO_HEADER_IN text, which is what the server sent, is kept, and a blank line does
    // not overwrite the last reply.
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
        if (!line.isEmpty())
            *static_cast<QString*>(userData) = line;
    }
    return 0;
}

int CheckCancel(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(userData);
    // A nonzero return makes libcurl abort the transfer; a null flag never cancels.
    return cancel && cancel->load() ? 1 : 0;
}

// Deleters for unique_ptr, so that every early return frees the handle and the recipient list.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool IsHostName(const QString& host)
{
    // Allows letters, digits, dots and hyphens, beginning and ending with a letter or digit. So
    // "smtp1" passes, while "host:25" or "a b" fails and cannot add a port, user or path to the
    // URL.
    static const QRegularExpression name(
        QStringLiteral(R"(\A[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?\z)"));
    return name.match(host).hasMatch();
}

} // namespace

SmtpResult SendSmtp(const MailAccount& account, const QStringList& recipients,
                    const QByteArray& message, const std::atomic<bool>* cancel)
{
    // call_once runs curl_global_init a single time, even when the first calls come from several
    // threads at once.
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!IsHostName(account.host))
        return {false, true, QStringLiteral("\"%1\" is no mail server name").arg(account.host)};

    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return {false, false, QStringLiteral("libcurl cannot start a transfer")};
    CURL* const handle = curl.get();
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(account.security == MailSecurity::Tls ? u"smtps" : u"smtp")
                               .arg(account.host)
                               .arg(account.port)
                               .toUtf8();
    const QByteArray from = '<' + account.from.toUtf8() + '>';
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    const QByteArray caFile = account.caFile.toUtf8();
    // Owns the recipient list, which libcurl reads during curl_easy_perform, so it must stay alive
    // until that call returns.
    std::unique_ptr<curl_slist, SlistFree> to;
    for (const QString& recipient : recipients) {
        // curl_slist_append returns the list's head, or null if it fails, in which case the old
        // list is still owned by `to` and is freed on return.
        curl_slist* appended =
            curl_slist_append(to.get(), ('<' + recipient.toUtf8() + '>').constData());
        if (!appended)
            return {false, false, QStringLiteral("out of memory")};
        // The head is handed over without freeing it, because the appended head is usually the
        // same pointer as the old one.
        to.release();
        to.reset(appended);
    }
    Upload upload{message};
    QString lastReply;
    char error[CURL_ERROR_SIZE] = {};
    // The same value bounds both the connection and the whole transfer, and libcurl reads both
    // options as seconds.
    const long timeout = static_cast<long>(account.timeout.count());

    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // The URL may only use smtp or smtps, whatever the account holds.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With any security other than None, CURLUSESSL_ALL makes the transfer fail when TLS cannot be
    // set up, instead of going on in plain text.
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     account.security == MailSecurity::None ? static_cast<long>(CURLUSESSL_NONE)
                                                            : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, to.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // Keeps libcurl from using signals for timeouts, which matters when sends run on other
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    // Verbose mode is needed for libcurl to call the debug function at all.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, WatchReplies);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &lastReply);
    // Progress must be switched on for libcurl to call CheckCancel.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, cancel);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return {true, false, lastReply};
    // The response code stays 0 when no reply came, for example when the connection failed, and
    // then the failure is not marked refused.
    long response = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response);
    // The error buffer is used when libcurl filled it, because it is more specific than the
    // generic text for the code.
    QString reason =
        error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
    // The server's own words, when it said something after the greeting.
    if (response >= 400 && !lastReply.isEmpty() && !reason.contains(lastReply))
        reason += QStringLiteral(" (%1)").arg(lastReply);
    // For example, a 550 reply is marked refused, while 421 or a timeout can be tried again.
    return {false, response >= 500 && response < 600, reason};
}
