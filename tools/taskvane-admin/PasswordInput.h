#pragma once

#include <QString>

// Reads a password from standard input: from a terminal after the prompt
// (shown on standard error) with echo off, otherwise the first line, without
// its line end. Throws CommandFailure when there is none or it is not UTF-8.
QString ReadPassword(const QString& prompt);

// Whether standard input is a terminal, where a typing error cannot be seen.
bool PasswordFromTerminal();
