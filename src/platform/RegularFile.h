#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A file read whole, provided it is a regular file of at most a given size.
// A FIFO, a device or a folder is refused without reading it (opening one
// never blocks), and a file that grows past the size while it is read is
// refused too: memory never grows beyond the limit.
struct RegularFileRead {
    enum class Problem { None, CannotOpen, NotRegular, TooLarge };

    Problem problem = Problem::None;
    QString error; // the system's message when it cannot be opened or read
    QByteArray contents;
};

// maxBytes 0: no limit on the size.
RegularFileRead ReadRegularFile(const QString& fileName, qint64 maxBytes);
