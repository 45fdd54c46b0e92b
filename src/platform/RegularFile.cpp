#include "RegularFile.h"

#include "FileDescriptor.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 ReadChunk = 1024 * 1024;
constexpr qint64 ReserveAtMost = 64 * ReadChunk;

RegularFileRead Failed(RegularFileRead::Problem problem, int error = 0)
{
    return {.problem = problem,
            .error = error ? QString::fromLocal8Bit(std::strerror(error)) : QString(),
            .contents = {}};
}

} // namespace

RegularFileRead ReadRegularFile(const QString& fileName, qint64 maxBytes)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Some devices act on being opened (a tape rewinds): they are not opened at all.
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return Failed(RegularFileRead::Problem::CannotOpen, errno);
    if (!S_ISREG(status.st_mode))
        return Failed(RegularFileRead::Problem::NotRegular);
    // The name may meanwhile name something else: what counts is what was opened.
    const FileDescriptor file(
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        return Failed(RegularFileRead::Problem::CannotOpen, errno);
    if (::fstat(file.Get(), &status) != 0)
        return Failed(RegularFileRead::Problem::CannotOpen, errno);
    if (!S_ISREG(status.st_mode))
        return Failed(RegularFileRead::Problem::NotRegular);
    const qint64 size = status.st_size;
    if (maxBytes > 0 && size > maxBytes)
        return Failed(RegularFileRead::Problem::TooLarge);

    RegularFileRead read;
    // Without a limit the size is only a hint: memory grows with what is read.
    read.contents.reserve(std::min(size, ReserveAtMost));
    for (;;) {
        const qint64 room = maxBytes > 0 ? maxBytes + 1 - read.contents.size() : ReadChunk;
        const qint64 chunk = std::min(room, ReadChunk);
        const qsizetype at = read.contents.size();
        read.contents.resize(at + chunk);
        const ssize_t count = ::read(file.Get(), read.contents.data() + at, chunk);
        if (count < 0 && errno == EINTR) {
            read.contents.resize(at);
            continue;
        }
        if (count < 0)
            return Failed(RegularFileRead::Problem::CannotOpen, errno);
        read.contents.resize(at + count);
        if (maxBytes > 0 && read.contents.size() > maxBytes)
            return Failed(RegularFileRead::Problem::TooLarge);
        if (count == 0)
            return read;
    }
}
