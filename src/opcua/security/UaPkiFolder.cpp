/*
 * Caches the parsed files of one folder, certificates or CRLs, and reads again only what changed.
 * Look lists the folder and reuses an earlier read when the file's stamp is unchanged and it had
 * settled. It reads the rest again and rebuilds the thumbprint-sorted files_ only when a file was
 * read or removed. A file settles once its modification and change times both lie SettleTime
 * before now. Until then it is read on each Look, so a file still being written is never kept
 * half-done.
 */
#include "UaPkiFolder.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>

namespace {

qint64 Nanoseconds(SystemTimePoint time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

std::shared_ptr<X509_CRL> CrlFromDer(const QByteArray& der)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    X509_CRL* crl = d2i_X509_CRL(nullptr, &bytes, static_cast<long>(der.size()));
    if (!crl)
        return nullptr;
    return std::shared_ptr<X509_CRL>(crl, X509_CRL_free);
}

} // namespace

UaPkiFolder::UaPkiFolder(QString path, Content content) : path_(std::move(path)), content_(content)
{}

const std::vector<UaPkiFolder::File>& UaPkiFolder::Look(SystemTimePoint now)
{
    std::map<QString, Read> current;
    bool changed = false;
    QDirIterator entries(path_, QDir::Files);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const std::optional<FileStamp> stamp = StampOf(path);
        // A file whose stamp cannot be taken is skipped as if absent.
        if (!stamp)
            continue;
        const auto known = read_.find(entries.fileName());
        if (known != read_.end() && known->second.settled && known->second.stamp == *stamp) {
            // Moving the node out of read_ leaves in it, after the loop, only files that are gone.
            current.insert(read_.extract(known));
            continue;
        }
        changed = true;
        current.emplace(entries.fileName(), ReadFile(path, *stamp, now));
    }
    // What is left was removed.
    changed = changed || !read_.empty();
    read_ = std::move(current);
    if (!changed)
        return files_;
    files_.clear();
    for (const auto& [name, read] : read_) {
        if (read.file)
            files_.push_back(*read.file);
    }
    std::sort(files_.begin(), files_.end(),
              [](const File& a, const File& b) { return a.thumbprint < b.thumbprint; });
    return files_;
}

UaPkiFolder::Read UaPkiFolder::ReadFile(const QString& path, const FileStamp& stamp,
                                        SystemTimePoint now) const
{
    const qint64 settledBefore = Nanoseconds(now - SettleTime);
    // Example: a file modified just inside SettleTime is read but not settled, so the next Look
    // reads it again.
    Read read{stamp, stamp.modified < settledBefore && stamp.changed < settledBefore, {}};
    QFile file(path);
    // An unreadable or unparsable file still gets a Read with its stamp but no file: it is listed
    // nowhere, and once settled it is not read again while its stamp holds.
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const QByteArray bytes = file.readAll();
    File found{path, {}, {}, {}};
    if (content_ == Content::Certificates) {
        found.certificate = UaCertificate::FromDer(bytes);
        if (!found.certificate)
            return read;
        found.thumbprint = found.certificate->Thumbprint();
    } else {
        // Null for bytes that are not a DER CRL; the shared_ptr frees it with X509_CRL_free.
        found.crl = CrlFromDer(bytes);
        if (!found.crl)
            return read;
    }
    read.file = std::move(found);
    return read;
}
