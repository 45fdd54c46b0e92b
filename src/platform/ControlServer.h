#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// The control channel of a running copy: a Unix stream socket beside the
// single-instance lock that only this user may open (mode 0600 in the
// user's private folder, and every peer's user id checked). A request is one
// line ("status", "reload"); the answer is the handler's text, and the
// connection ends with it. Main-thread object: requests are served between
// the event loop's other work, never on a thread of their own.
class ControlServer final : public QObject {
    Q_OBJECT

public:
    // The request without its line end -> the whole answer.
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    static constexpr qsizetype LongestRequest = 256;
    static constexpr int MostConnections = 8;

    explicit ControlServer(Handler handler, QObject* parent = nullptr);
    ~ControlServer() override;
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at path, taking the place of a socket that an earlier holder
    // of the lock left; the caller holds the lock. Empty when listening,
    // else why not.
    QString Listen(const QString& path);

private:
    struct Connection;

    void Accept();
    void Read(Connection& connection);
    void Write(Connection& connection);
    void Close(Connection& connection);

    Handler handler_;
    QString path_;
    int fd_ = -1;
    QSocketNotifier* acceptor_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
};
