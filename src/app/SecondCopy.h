#pragma once

#include <QString>

class SingleInstanceLock;

// What a second start says on standard error: that Taskvane already runs for
// this user, and, as far as the lock file tells, which process holds it, in
// which mode and with which program folder.
QString HeldByText(const SingleInstanceLock& lock);
