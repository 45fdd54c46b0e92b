#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A service manager's end of $NOTIFY_SOCKET: a datagram socket in a folder of
// its own that keeps every datagram it takes.
class NotifySocket {
public:
    NotifySocket()
    {
        path_ = QFile::encodeName(folder_.filePath(QStringLiteral("notify")));
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() { ::close(fd_); }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return bound_; }
    QByteArray Path() const { return path_; }
    const QList<QByteArray>& Received() const { return received_; }

    // The datagram waiting, if any: one sent in this process is there when
    // the sending call returns.
    std::optional<QByteArray> Take()
    {
        char buffer[4096];
        const ssize_t size = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (size < 0)
            return std::nullopt;
        received_ << QByteArray(buffer, size);
        return received_.last();
    }

    // Takes datagrams until one starts with prefix; nothing when another
    // process sent none such before a generous deadline.
    std::optional<QByteArray> WaitFor(const QByteArray& prefix, int deadlineMs = 30000)
    {
        const QDeadlineTimer deadline(deadlineMs);
        while (true) {
            while (const std::optional<QByteArray> datagram = Take()) {
                if (datagram->startsWith(prefix))
                    return datagram;
            }
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                return std::nullopt;
        }
    }

private:
    QTemporaryDir folder_;
    QByteArray path_;
    QList<QByteArray> received_;
    int fd_ = -1;
    bool bound_ = false;
};
