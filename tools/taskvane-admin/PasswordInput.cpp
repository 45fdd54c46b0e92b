#include "PasswordInput.h"

#include "AdminErrors.h"

#include <QStringDecoder>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios silent = saved_;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
    }
    ~EchoOff()
    {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

std::string ReadLine(bool terminal, const QString& prompt)
{
    std::string line;
    if (!terminal) {
        if (!std::getline(std::cin, line))
            throw CommandFailure(QStringLiteral("no password on standard input"));
        return line;
    }
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    const EchoOff echoOff;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // The Enter key was not echoed either.
    std::fprintf(stderr, "\n");
    if (!read)
        throw CommandFailure(QStringLiteral("no password was typed"));
    return line;
}

} // namespace

bool PasswordFromTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

QString ReadPassword(const QString& prompt)
{
    std::string line = ReadLine(PasswordFromTerminal(), prompt);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString password =
        decoder.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    if (decoder.hasError())
        throw CommandFailure(QStringLiteral("the password is not UTF-8 text"));
    return password;
}
