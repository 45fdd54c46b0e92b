#pragma once

#include <QString>

// A named database connection as an administrator defines it, outside any
// template. The password lives only in the settings store and in memory.
struct TConnectionDefinition {
    QString driver;   // "sqlite", "postgresql" or "odbc"
    QString database; // the SQLite file, the database's name or the ODBC data source
    QString host;     // empty: the driver's default
    int port = 0;     // 0: the driver's default
    QString user;
    QString password;

    friend bool operator==(const TConnectionDefinition&, const TConnectionDefinition&) = default;
};
