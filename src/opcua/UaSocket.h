#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

// One accepted TCP connection, served straight on its descriptor: a read per
// readiness into the caller's buffer and a send per answer. Output the kernel
// does not take at once waits here, and only then is a write notifier on, so
// that an answer costs the event loop nothing beyond its send.
class UaSocket final : public QObject {
    Q_OBJECT

public:
    // Takes over a connected descriptor (made non-blocking, without delay).
    explicit UaSocket(qintptr descriptor, QObject* parent = nullptr);
    // For a connection refused before it is served: sends what the system
    // takes at once and closes, holding nothing. A peer that has sent
    // something already may hear a reset instead.
    static void SendAndClose(qintptr descriptor, QByteArrayView data);
    ~UaSocket() override;

    UaSocket(const UaSocket&) = delete;
    UaSocket& operator=(const UaSocket&) = delete;

    // The peer's address as text; empty when unknown.
    QString PeerAddress() const;
    // Reads what the system holds, at most buffer.size() bytes; 0 when
    // nothing is there. A closed or failed connection reads 0 and is gone.
    qsizetype Receive(char* buffer, qsizetype size);
    // Sends now what the system takes and keeps the rest for later.
    void Send(QByteArrayView data);
    qsizetype BytesToWrite() const { return unsent_.size(); }
    // Reading paused leaves the peer to TCP's back-pressure.
    void SetReading(bool on);
    // Sends what waits, then ends the connection gracefully: the peer hears
    // the end of our data and what it still sends is read and dropped.
    void CloseAfterSending();
    // Closes at once; what waits is lost.
    void Abort();
    bool IsGone() const { return descriptor_ < 0; }

signals:
    // Bytes arrived (not after CloseAfterSending).
    void readyRead();
    // Everything that waited was sent.
    void drained();
    // The connection is over (once).
    void disconnected();

private:
    void SendUnsent();
    void Discard();
    void Gone();

    int descriptor_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    QByteArray unsent_;
    bool closing_ = false;
};
