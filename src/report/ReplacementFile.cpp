#include "ReplacementFile.h"

#include "PrivateFiles.h"
#include "ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ReplacementFile::ReplacementFile(QString target, FileReaders readers) : target_(std::move(target))
{
    const QFileInfo info(target_);
    // Hidden and beside the target: the rename stays in one file system.
    QByteArray pattern =
        QFile::encodeName(info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".XXXXXX")));
    // mkstemp makes the file exclusively, so nothing planted is written through.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        Fail(SystemError(errno));
    const mode_t mode = readers == FileReaders::Owner ? 0600 : SharedFileMode();
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.constData());
        Fail(SystemError(error));
    }
    temporaryPath_ = QFile::decodeName(pattern);
    // A QFile opened on a handle has no name of its own.
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        Fail(file_.errorString());
    }
}

ReplacementFile::~ReplacementFile()
{
    if (committed_)
        return;
    file_.close();
    QFile::remove(temporaryPath_);
}

void ReplacementFile::Commit()
{
    if (file_.isOpen()) {
        const bool written = file_.flush() && file_.error() == QFileDevice::NoError;
        const QString error = file_.errorString();
        // On disk before it takes the target's place; a file system that
        // cannot sync still gets the file.
        if (written)
            ::fsync(file_.handle());
        file_.close();
        if (!written)
            Fail(error);
    }
    // rename() replaces a link at the target itself, never what it points to.
    if (std::rename(QFile::encodeName(temporaryPath_).constData(),
                    QFile::encodeName(target_).constData()) != 0)
        Fail(SystemError(errno));
    committed_ = true;
}

void ReplacementFile::Fail(const QString& reason) const
{
    throw ReportError(
        QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(target_), reason));
}
