#include "ControlServer.h"

#include "FileDescriptor.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A peer that connects and says nothing does not hold a place for long.
constexpr int IdleMs = 10000;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

struct ControlServer::Connection {
    FileDescriptor fd;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    QTimer* idle = nullptr;
    QByteArray input;
    QByteArray output;
};

ControlServer::ControlServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{}

ControlServer::~ControlServer()
{
    connections_.clear();
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
}

QString ControlServer::Listen(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    sockaddr_un address{};
    if (static_cast<size_t>(local.size()) >= sizeof address.sun_path)
        return QStringLiteral("%1: the path is too long for a socket").arg(path);
    address.sun_family = AF_UNIX;
    std::copy(local.begin(), local.end(), address.sun_path);

    // Only a socket is taken away, never a file that happens to have the name.
    struct stat info {};
    if (::lstat(local.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode))
            return QStringLiteral("%1: it is not a socket").arg(path);
        ::unlink(local.constData());
    }
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        return QStringLiteral("%1: %2").arg(path, SystemError(errno));
    // The folder is the user's alone already; the mode keeps it so if it is not.
    const mode_t mask = ::umask(0177);
    const int bound =
        ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(mask);
    if (bound != 0)
        return QStringLiteral("%1: %2").arg(path, SystemError(bindError));
    if (::listen(socket.Get(), MostConnections) != 0) {
        const int error = errno;
        ::unlink(local.constData());
        return QStringLiteral("%1: %2").arg(path, SystemError(error));
    }
    path_ = path;
    fd_ = socket.Release();
    acceptor_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(acceptor_, &QSocketNotifier::activated, this, &ControlServer::Accept);
    return {};
}

void ControlServer::Accept()
{
    while (true) {
        FileDescriptor peer(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (peer.Get() < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(peer.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != ::getuid())
            continue;
        if (connections_.size() >= static_cast<size_t>(MostConnections))
            continue;
        auto connection = std::make_unique<Connection>();
        Connection& added = *connection;
        added.fd.Set(peer.Release());
        added.reader = new QSocketNotifier(added.fd.Get(), QSocketNotifier::Read, this);
        added.writer = new QSocketNotifier(added.fd.Get(), QSocketNotifier::Write, this);
        added.writer->setEnabled(false);
        added.idle = new QTimer(this);
        added.idle->setSingleShot(true);
        connect(added.reader, &QSocketNotifier::activated, this, [this, &added] { Read(added); });
        connect(added.writer, &QSocketNotifier::activated, this, [this, &added] { Write(added); });
        connect(added.idle, &QTimer::timeout, this, [this, &added] { Close(added); });
        added.idle->start(IdleMs);
        connections_.push_back(std::move(connection));
    }
}

void ControlServer::Read(Connection& connection)
{
    char buffer[LongestRequest];
    const ssize_t size = ::recv(connection.fd.Get(), buffer,
                                static_cast<size_t>(LongestRequest - connection.input.size()), 0);
    if (size < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (size <= 0)
        return Close(connection);
    connection.input.append(buffer, size);
    const qsizetype end = connection.input.indexOf('\n');
    if (end < 0) {
        // Longer than any request: not one of ours.
        if (connection.input.size() >= LongestRequest)
            Close(connection);
        return;
    }
    connection.reader->setEnabled(false);
    connection.output = handler_(connection.input.left(end));
    connection.writer->setEnabled(true);
}

void ControlServer::Write(Connection& connection)
{
    const ssize_t sent = ::send(connection.fd.Get(), connection.output.constData(),
                                static_cast<size_t>(connection.output.size()), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (sent < 0)
        return Close(connection);
    connection.output.remove(0, sent);
    if (connection.output.isEmpty())
        Close(connection);
}

void ControlServer::Close(Connection& connection)
{
    // Called from the connection's own notifiers and timer: they go later.
    for (QObject* part :
         {static_cast<QObject*>(connection.reader), static_cast<QObject*>(connection.writer),
          static_cast<QObject*>(connection.idle)}) {
        part->disconnect(this);
        part->deleteLater();
    }
    connection.reader->setEnabled(false);
    connection.writer->setEnabled(false);
    connection.idle->stop();
    const auto found =
        std::find_if(connections_.begin(), connections_.end(),
                     [&connection](const auto& held) { return held.get() == &connection; });
    if (found != connections_.end())
        connections_.erase(found);
}
