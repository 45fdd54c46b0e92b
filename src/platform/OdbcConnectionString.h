#pragma once

#include <QString>

// An ODBC connection string ("DSN=plant;UID=reader;PWD={a;b}") with the value
// of every PWD and Password attribute (any letter case) replaced by "****",
// for printing. Braced values may hold ";" and "}}"; an unclosed brace hides
// the rest of the string. Everything else stays as written.
QString MaskOdbcPasswords(const QString& connectionString);
