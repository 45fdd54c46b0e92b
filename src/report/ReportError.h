#pragma once

#include <QString>
#include <stdexcept>

// Why the report engine could not read, build, print or export a report. The
// message is meant for a person: one sentence naming the file or object.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString Message() const { return QString::fromUtf8(what()); }
};
