#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A language file holding the given children of the root element.
inline QByteArray FrcFile(QByteArrayView children, QByteArrayView codePage = "1251")
{
    return "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n<Resources CodePage=\"" +
           codePage.toByteArray() + "\">\n" + children.toByteArray() + "\n</Resources>\n";
}
