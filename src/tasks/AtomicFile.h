#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Replaces a file's content at once: a temporary file beside it is written,
// flushed, then renamed over it. beforeReplace runs when the new content is
// on disk, just before it takes the file's place; an error from it cancels
// the replacement. Any failure leaves the file as it was and throws
// std::runtime_error with a readable message.
void ReplaceFileContent(const QString& fileName, const QByteArray& content,
                        const std::function<void()>& beforeReplace = {});

// Keeps the file as it is now under copyName: replaced at once, with the
// file's permissions. Nothing happens when the file does not exist. Throws
// std::runtime_error when the file cannot be read or the copy not written.
void KeepCopyOf(const QString& fileName, const QString& copyName);
