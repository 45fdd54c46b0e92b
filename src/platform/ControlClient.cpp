#include "ControlClient.h"

#include "FileDescriptor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString());
}

[[noreturn]] void FailWithError(const QString& path, int error)
{
    Fail(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Waits until fd is ready for events; false when the deadline passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    pollfd watched{fd, events, 0};
    while (true) {
        const int ready = ::poll(&watched, 1, static_cast<int>(deadline.remainingTime()));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

} // namespace

QByteArray AskControlChannel(const QString& path, const QByteArray& request,
                             std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    const QByteArray local = QFile::encodeName(path);
    sockaddr_un address{};
    if (static_cast<size_t>(local.size()) >= sizeof address.sun_path)
        Fail(path, QStringLiteral("the path is too long for a socket"));
    address.sun_family = AF_UNIX;
    std::copy(local.begin(), local.end(), address.sun_path);
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        FailWithError(path, errno);
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        FailWithError(path, errno);

    QByteArray line = request + '\n';
    while (!line.isEmpty()) {
        if (!WaitFor(socket.Get(), POLLOUT, deadline))
            Fail(path, QStringLiteral("the request could not be sent in time"));
        const ssize_t sent =
            ::send(socket.Get(), line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR)
            FailWithError(path, errno);
        line.remove(0, std::max<ssize_t>(sent, 0));
    }
    QByteArray answer;
    char buffer[4096];
    while (true) {
        if (!WaitFor(socket.Get(), POLLIN, deadline))
            Fail(path, QStringLiteral("no whole answer came in time"));
        const ssize_t size = ::recv(socket.Get(), buffer, sizeof buffer, 0);
        if (size == 0)
            return answer;
        if (size < 0 && errno != EINTR)
            FailWithError(path, errno);
        if (size > 0)
            answer.append(buffer, size);
    }
}
