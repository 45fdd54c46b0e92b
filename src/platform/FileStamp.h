#pragma once

#include <QString>
#include <optional>

// What tells whether a file changed without reading it: its size and the
// times of its last change of content and of its status, in nanoseconds
// since 1970. No copy that keeps a file's times can set the status time back.
struct FileStamp {
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file a path names, links followed; nothing when there is none.
std::optional<FileStamp> StampOf(const QString& path);
