#pragma once

#include <QString>
#include <stdexcept>

// A command line the tool cannot follow: the administrator has to change it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A command that was understood but could not be done (a missing or damaged
// file, a refused document, an unknown password).
class CommandFailure : public std::runtime_error {
public:
    explicit CommandFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};
