#include "SessionSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read on the owning thread (the self-pipe trick).
int signalSockets[2] = {-1, -1};

void OnSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
}

void Handle(int signal)
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

SessionSignals::SessionSignals(SignalMeaning meaning, QObject* parent)
    : QObject(parent), meaning_(meaning)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        throw std::runtime_error("cannot create the signal socket pair");
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionSignals::ReadSignal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        Handle(signal);
    // A service has no window system whose Quit would mean anything.
    if (QCoreApplication* application = QCoreApplication::instance();
        application && meaning_ == SignalMeaning::Desktop)
        application->installEventFilter(this);
}

SessionSignals::~SessionSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void SessionSignals::ReadSignal()
{
    unsigned char number = 0;
    if (::read(signalSockets[1], &number, 1) != 1)
        return;
    if (meaning_ == SignalMeaning::Service && number == SIGHUP)
        emit ReloadRequested();
    else if (meaning_ == SignalMeaning::Desktop && number == SIGTERM)
        emit SessionEnding();
    else
        emit OrderlyEndRequested();
}

void SessionSignals::QuitEventLoop()
{
    // exit(), unlike quit(), sends no Quit event: a GUI application takes a
    // Quit as a request to close every window first, which a window that
    // refuses to close turns down, and the program would not end.
    QCoreApplication::exit(0);
}

bool SessionSignals::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
        return QObject::eventFilter(watched, event);
    // The window system's Quit that the program did not ask for is the
    // session manager's "die". Taken here, so that Qt does not first try to
    // close the windows, which a locked main window refuses.
    emit SessionEnding();
    return true;
}
