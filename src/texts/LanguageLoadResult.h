#pragma once

#include <QString>

// The outcome of an attempt to load a language file, for the caller to log.
struct LanguageLoadResult {
    QString languageName; // as read from the settings store
    QString fileName;     // the file tried; empty when none was
    bool loaded = false;  // the file was read and accepted
    QString error;        // why the file or the name was refused; empty if it was not
};

// The log record of a refused language file: the refusal text, the file and
// the reason. Meaningful only when result.error is not empty.
QString LanguageRefusalRecord(const LanguageLoadResult& result);
