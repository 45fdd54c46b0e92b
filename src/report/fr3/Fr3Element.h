#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

// One element of an engine's template file, with its attributes as written
// and its line, for messages.
struct TFr3Element {
    QString kind;
    qint64 line = 0;
    QList<std::pair<QString, QString>> attributes;
    std::vector<TFr3Element> children;

    const QString* Find(QStringView name) const
    {
        for (const auto& [key, value] : attributes) {
            if (key == name)
                return &value;
        }
        return nullptr;
    }
    QString Value(QStringView name) const
    {
        const QString* value = Find(name);
        return value ? *value : QString();
    }
    const TFr3Element* Child(QStringView childKind) const
    {
        for (const TFr3Element& child : children) {
            if (child.kind == childKind)
                return &child;
        }
        return nullptr;
    }
};

// Elements nest no deeper than this: far beyond any template, near enough to
// keep a malformed file from exhausting the stack.
inline constexpr int Fr3DeepestElement = 32;

// Reads the XML into elements. Throws ReportError naming the line for XML
// that is not well formed, nests too deep or declares a document type (whose
// entities a template never needs).
TFr3Element ReadFr3Elements(const QByteArray& xml);
