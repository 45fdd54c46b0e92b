#pragma once

#include <QString>

// The program log: one line per call, stamped with the local date and time,
// written to <program folder>/logs by a writer thread.

// Starts the writer. Called once by start-up. Returns why no log can be
// written (no file can be created in the logs folder); empty when it can. The
// writer keeps trying, and reports later failures once each on standard error.
QString StartLog();

// Queues one line; never waits for the disk. Safe from any thread. Lines
// written before StartLog or after StopLog are dropped.
void WriteLog(const QString& text);

// Writes everything queued so far, then ends the writer. Called once by shutdown.
void StopLog();

// The text that reports a failure to write the log: on standard error and in
// the start-up message.
QString LogFailureText(const QString& failure);
