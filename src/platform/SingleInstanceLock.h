#pragma once

#include <QString>

// One running copy per user logon. The lock lives in a file under
// $XDG_RUNTIME_DIR; without one in the user's own cache folder
// ($XDG_CACHE_HOME or ~/.cache, then taskvane/), and only when that cannot be
// had in $TMPDIR or /tmp, in taskvane-<uid>/. A folder of the fallbacks is
// made 0700 and used only when it is a real folder of the user's. The kernel
// releases the lock when the holding process ends, however it ends.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(QString name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another copy holds the lock or the lock file cannot be used;
    // Problem() then tells which.
    bool TryAcquire();

    // Why the lock file could not be used by the last TryAcquire: another
    // user's file, a symlink, not a regular file, no access, no private
    // folder. Empty when the lock was taken or another copy holds it.
    QString Problem() const { return problem_; }

    QString LockFilePath() const { return path_; }
    // The socket of the holder's control channel, beside the lock file; empty
    // when no folder could be had.
    QString ControlSocketPath() const;

    // Replaces what the lock file says of its holder; only while the lock is held.
    bool Publish(const QByteArray& holder);
    // What the holder published, as far as the lock file is a regular file of
    // this user; empty when there is nothing to read.
    QByteArray ReadHolder() const;

private:
    bool Refuse(const QString& reason);

    QString path_; // empty when no folder could be had
    QString folderProblem_;
    QString problem_;
    int fd_ = -1;
};
