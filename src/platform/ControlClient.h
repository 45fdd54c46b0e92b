#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// Sends one request line to the control channel of a running copy (see
// ControlServer) and returns its whole answer. Throws std::runtime_error
// when nothing listens at path, or no whole answer comes within timeout.
QByteArray AskControlChannel(const QString& path, const QByteArray& request,
                             std::chrono::milliseconds timeout);
