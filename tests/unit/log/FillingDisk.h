#pragma once

#include "LogFileWriter.h"

#include <QFile>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <memory>

// A disk that fills up on demand, for log files: once full, it lets the
// remaining room through and then refuses every write, until freed.
class FillingDisk {
public:
    void Fill(qint64 room = 0) { room_ = room; }
    void Free() { room_ = -1; }
    // The file cannot be opened again, as when its folder is gone.
    void Lose(const QString& fileName) { lost_.insert(fileName); }
    // No file can be opened for appending, though files can be created.
    void RefuseOpening(bool refuse) { refuseOpening_ = refuse; }

    TLogFileWriter::FileOpener Opener()
    {
        return [this](const QString& fileName, QString& error) -> std::unique_ptr<QIODevice> {
            if (refuseOpening_ || lost_.contains(fileName)) {
                error = QStringLiteral("cannot open the log file %1: gone").arg(fileName);
                return nullptr;
            }
            auto file = std::make_unique<File>(fileName, *this);
            file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            return file;
        };
    }

private:
    class File final : public QIODevice {
    public:
        File(const QString& fileName, FillingDisk& disk) : file_(fileName), disk_(disk)
        {
            file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        }

        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override
        {
            const qint64 room = disk_.room_;
            const qint64 allowed = room < 0 ? size : std::min(size, room);
            if (allowed == 0) {
                setErrorString(QStringLiteral("No space left on device"));
                return -1;
            }
            file_.write(data, allowed);
            if (room > 0)
                disk_.room_ = room - allowed;
            return allowed;
        }

    private:
        QFile file_;
        FillingDisk& disk_;
    };

    // Bytes that still fit; -1 when the disk is not full. Set by a test while
    // a writer thread writes.
    std::atomic<qint64> room_ = -1;
    QSet<QString> lost_;
    bool refuseOpening_ = false;
};
