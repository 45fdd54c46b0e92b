#pragma once

#include <QString>
#include <QStringList>

// Whether the text is one plain address "local@domain" that can stand in a
// mail header and an SMTP command as it is: ASCII, no spaces, quotes, angle
// brackets, commas or line ends, a domain of letters, digits and hyphens.
bool IsMailAddress(const QString& text);

// The addresses of a list separated by "," or ";" (blanks around them
// ignored). Throws std::invalid_argument naming the first entry that is no
// address, so that nothing of a task's text reaches a header unchecked.
QStringList SplitRecipients(const QString& list);
