#pragma once

#include <QString>

// One running copy per user logon. The lock lives in a file under
// $XDG_RUNTIME_DIR (or /tmp/<name>-<uid>.lock without one) and is released by
// the kernel when the holding process ends, however it ends.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(QString name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another copy holds the lock or the lock file cannot be used.
    bool TryAcquire();

    QString LockFilePath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};
