#pragma once

#include <QFile>
#include <QString>

// Who may read a file the reports write.
enum class FileReaders {
    Owner,    // 0600: what the program keeps for itself (the prepared report)
    Everyone, // the user's normal mode (SharedFileMode): exports, printed files
};

// A new file that takes the place of the target once it is complete: made
// under a temporary name in the target's folder with its mode set from the
// start, and renamed over the target by Commit. Neither an earlier file's
// mode nor a link at the target survives, and nothing is written through
// them; a failure leaves the target as it was. The temporary file is
// removed unless committed. Errors throw ReportError naming the target.
class ReplacementFile {
public:
    ReplacementFile(QString target, FileReaders readers);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Open for writing from the start.
    QFile& Device() { return file_; }
    // For writers that open a file by name (a printer).
    QString TemporaryPath() const { return temporaryPath_; }

    void Commit();

private:
    [[noreturn]] void Fail(const QString& reason) const;

    QString target_;
    QString temporaryPath_;
    QFile file_;
    bool committed_ = false;
};
