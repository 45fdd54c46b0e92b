#pragma once

#include "Fr3Attributes.h"
#include "Fr3Element.h"
#include "TemplateReading.h"

#include <QList>
#include <QString>

// What a reading of the engine's file leaves out, in the order of the file.
class TFr3LeftOutList {
public:
    void Add(const TFr3Element& element, const QString& what);
    void Add(const TFr3Element& element, const QString& object, const QString& what);
    // The attributes never read.
    void AddUnused(const TFr3Attributes& attributes);
    // Its event handlers, which are never run.
    void AddHandlers(const TFr3Element& element);

    // How an element is named in the list: its name, else its kind.
    static QString NameOf(const TFr3Element& element);

    QList<TLeftOut> Take() { return std::move(items_); }

private:
    QList<TLeftOut> items_;
};
