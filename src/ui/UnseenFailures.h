#pragma once

#include <QString>
#include <QStringList>

// The runs that did not succeed since the user last looked at the window or
// a task's history: what the notification-area icon keeps showing after its
// passing message has gone.
class UnseenFailures {
public:
    // Lines the summary lists; older failures are only counted.
    static constexpr int ListedAtMost = 5;

    // outcome: the short text of how the run ended ("ошибка, код 2").
    void Add(const QString& task, const QString& outcome);
    void Clear() { failures_.clear(); }
    qsizetype Count() const { return failures_.size(); }
    bool IsEmpty() const { return failures_.isEmpty(); }
    // How many failed, then the newest of them one per line; empty when none.
    QString Summary() const;

private:
    QStringList failures_; // oldest first
};
