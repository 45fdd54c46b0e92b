#pragma once

#include "DesignerEditor.h"

#include <QWidget>

class QFormLayout;

// The attributes of the selected objects (or, with none selected, of the
// band last clicked) that they all have, each edited for all of them at once
// as one undo step. A field whose objects differ shows empty; emptied, the
// attribute is removed and the engine's default applies. Fonts, colours and
// the texts' display formats are picked from lists.
class PropertiesPanel : public QWidget {
    Q_OBJECT

public:
    PropertiesPanel(DesignerEditor& editor, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    // What the panel edits.
    QList<TXmlNode*> Elements() const;
    void Set(const QString& name, const QString& value);
    // A colour picked from a palette of swatches, the colour dialog, or typed.
    QWidget* ColourField(const QString& name, const QString& value);

    DesignerEditor& editor_;
    QFormLayout* form_;
    class QPlainTextEdit* contents_ = nullptr;
};
