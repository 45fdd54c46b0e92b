/*
 * Builds a form of the attributes shared by whatever the panel edits, one row per attribute, and
 * turns each edit into one undo step pushed to the editor. Elements decides what is edited: the
 * selection, or else the current band, together with its group when the band sits in one. Rebuild
 * recreates every row whenever the editor reports a new selection, document or change, unless the
 * focus is inside the panel. Set, the colour field and the contents filter all write through
 * editor_.Push, so the editor's Changed signal is what later refreshes the fields.
 */
#include "PropertiesPanel.h"

#include "TemplateData.h"
#include "TemplateSchema.h"
#include "TfrxResources.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The colours offered first; any other is chosen in the colour dialog.
const char* const PaletteColours[] = {"#000000", "#ffffff", "#808080", "#c0c0c0", "#c00000",
                                      "#ffd6d6", "#e69138", "#ffe599", "#2e7d32", "#d9ead3",
                                      "#3366cc", "#dde6f2", "#2a5599", "#7030a0"};

// A 14×14 square filled with the colour, used as the icon of a palette entry.
QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

PropertiesPanel::PropertiesPanel(DesignerEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), form_(new QFormLayout(this))
{
    connect(&editor_, &DesignerEditor::SelectionChanged, this, &PropertiesPanel::Rebuild);
    // Because a field keeps the focus after its own edit, the Changed signal caused by that edit
    // does not tear the field down.
    connect(&editor_, &DesignerEditor::Changed, this, [this] {
        // What is being typed stays until it is taken.
        if (!isAncestorOf(focusWidget()))
            Rebuild();
    });
    connect(&editor_, &DesignerEditor::DocumentReplaced, this, &PropertiesPanel::Rebuild);
    Rebuild();
}

QList<TXmlNode*> PropertiesPanel::Elements() const
{
    // With nothing selected, the current band is edited; no selection and no band gives an empty
    // list and an empty panel.
    if (!editor_.Selection().isEmpty())
        return editor_.Selection();
    TXmlNode* band = editor_.CurrentBand();
    if (!band)
        return {};
    // When the band's parent is a Group, the group comes first and the band second; Rebuild relies
    // on that pair to show the two separately.
    if (band->Parent()->IsElement(u"Group"))
        return {band->Parent(), band};
    return {band};
}

// An empty value means "remove the attribute", which is why it is compared and passed as nullopt.
void PropertiesPanel::Set(const QString& name, const QString& value)
{
    std::vector<TXmlNode*> elements;
    // Only elements whose schema has the attribute and whose value would change are collected. For
    // example, setting Color to "#000000" on two texts where one already has it changes only the
    // other one.
    for (TXmlNode* element : Elements()) {
        const QList<TAttributeKind>& kinds = AttributeKindsOf(element->Name());
        const bool has = std::ranges::any_of(
            kinds, [&](const TAttributeKind& kind) { return kind.name == name; });
        if (has && element->Attribute(name) !=
                       (value.isEmpty() ? std::nullopt : std::optional<QString>(value)))
            elements.push_back(element);
    }
    // Nothing would change, so nothing is pushed. This also makes the second of two signals from
    // one editable combo, activation and then editing finished, a no-op.
    if (elements.empty())
        return;
    // All collected elements change in a single command, so one undo reverts the whole edit.
    editor_.Push(SetAttribute(editor_.Document(), elements, name,
                              value.isEmpty() ? std::nullopt : std::optional<QString>(value)));
}

void PropertiesPanel::Rebuild()
{
    // Fields go once their events are done: the change rebuilding the panel
    // may come from one of them.
    while (form_->rowCount() > 0) {
        // Rows are always taken from the front until none are left.
        const QFormLayout::TakeRowResult row = form_->takeRow(0);
        for (QLayoutItem* item : {row.labelItem, row.fieldItem}) {
            if (item && item->widget()) {
                item->widget()->hide();
                item->widget()->setParent(nullptr);
                item->widget()->deleteLater();
            }
            // This frees only the layout item. The widget itself waits for deleteLater.
            delete item;
        }
    }
    // The old text field stays alive until deleteLater runs, so it is cut off from eventFilter and
    // forgotten here.
    if (contents_)
        contents_->removeEventFilter(this);
    contents_ = nullptr;
    const QList<TXmlNode*> elements = Elements();
    if (elements.isEmpty())
        return;
    // A band with the group it heads or closes shows the group's attributes as well.
    QList<QList<TXmlNode*>> groups;
    // An empty selection with two elements only happens for a band inside a group. Each of the two
    // is then listed with its own attributes instead of only the ones they share.
    if (editor_.Selection().isEmpty() && elements.size() == 2)
        groups = {{elements[0]}, {elements[1]}};
    else
        groups = {elements};
    for (const QList<TXmlNode*>& group : groups) {
        for (const TAttributeKind& kind : AttributeKindsOf(group.front()->Name())) {
            // Only what every selected object has.
            const bool common = std::ranges::all_of(group, [&](const TXmlNode* element) {
                return std::ranges::any_of(
                    AttributeKindsOf(element->Name()),
                    [&](const TAttributeKind& k) { return k.name == kind.name; });
            });
            if (!common)
                continue;
            // If every element of the group holds the same value, or every one lacks the
            // attribute, that value is shown. Otherwise the field starts empty.
            const std::optional<QString> first = group.front()->Attribute(kind.name);
            const bool same = std::ranges::all_of(group, [&](const TXmlNode* element) {
                return element->Attribute(kind.name) == first;
            });
            const QString value = same ? first.value_or(QString()) : QString();
            const QString name = kind.name;
            QWidget* field = nullptr;
            // Each attribute gets a widget by kind: colour kinds get the palette box, Font gets
            // the font box, flags and choices get a list, and anything else gets a line edit.
            if (kind.type == TAttributeKind::Type::Colour) {
                field = ColourField(name, value);
            } else if (name == u"Font") {
                auto* box = new QFontComboBox(this);
                box->setEditable(true);
                box->setCurrentText(value);
                connect(box, &QComboBox::textActivated, this,
                        [this, name](const QString& text) { Set(name, text); });
                field = box;
            } else if (kind.type == TAttributeKind::Type::Flag ||
                       kind.type == TAttributeKind::Type::Choice) {
                auto* box = new QComboBox(this);
                box->setEditable(kind.type == TAttributeKind::Type::Choice);
                // The leading empty entry lets the user pick "no value", which removes the
                // attribute.
                box->addItem(QString());
                // Flags offer true and false. CategoryFormat offers the display formats minus
                // their first entry. Every other choice kind offers the choices from its schema.
                box->addItems(kind.type == TAttributeKind::Type::Flag
                                  ? QStringList{QStringLiteral("true"), QStringLiteral("false")}
                              : name == u"CategoryFormat" ? DisplayFormats().mid(1)
                                                          : kind.choices);
                box->setCurrentText(value);
                connect(box, &QComboBox::textActivated, this,
                        [this, name](const QString& text) { Set(name, text); });
                // Only an editable Choice box has a line edit. Typed text is taken when editing
                // finishes, and picking from the list is taken on activation.
                if (box->lineEdit())
                    connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                            [this, name, box] { Set(name, box->currentText()); });
                field = box;
            } else {
                auto* edit = new QLineEdit(value, this);
                // The placeholder marks a field that is empty because the elements differ, as
                // opposed to all of them lacking the value.
                if (!same)
                    edit->setPlaceholderText(
                        Localize(QStringLiteral("qr1463"), QStringLiteral("(разные)")));
                connect(edit, &QLineEdit::editingFinished, this,
                        [this, name, edit] { Set(name, edit->text()); });
                field = edit;
            }
            // The attribute name doubles as the row's label and the widget's object name.
            field->setObjectName(name);
            form_->addRow(name, field);
        }
    }
    // The display format of the selected texts' placeholders, picked from the engine's.
    const bool texts = std::ranges::all_of(
        elements, [](const TXmlNode* element) { return element->IsElement(u"Text"); });
    if (!editor_.Selection().isEmpty() && texts) {
        // The common format starts as the first text's format and is dropped as soon as any text's
        // format differs.
        std::optional<QString> common = DisplayFormatOf(elements.front()->Text());
        for (const TXmlNode* element : elements) {
            if (DisplayFormatOf(element->Text()) != common)
                common.reset();
        }
        auto* format = new QComboBox(this);
        format->setObjectName(QStringLiteral("displayFormat"));
        // Each item's data holds the pattern itself. The empty pattern gets a localized label
        // instead of showing blank.
        for (const QString& pattern : DisplayFormats())
            format->addItem(pattern.isEmpty()
                                ? Localize(QStringLiteral("qr1481"), QStringLiteral("как есть"))
                                : pattern,
                            pattern);
        // An index of -1 leaves the box blank. This happens when the texts differ, and also when
        // findData does not find the common pattern.
        format->setCurrentIndex(common ? format->findData(*common) : -1);
        connect(format, &QComboBox::activated, this, [this, format](int index) {
            // The elements are fetched again at activation time rather than captured when the row
            // was built.
            const QList<TXmlNode*> chosen = Elements();
            editor_.Push(SetDisplayFormat(editor_.Document(), {chosen.begin(), chosen.end()},
                                          format->itemData(index).toString()));
        });
        form_->addRow(Localize(QStringLiteral("qr1498"), QStringLiteral("Формат полей")), format);
    }
    // A single text's contents, placeholders and all, taken when the field is left.
    if (elements.size() == 1 && elements.front()->IsElement(u"Text")) {
        // The field is only offered when exactly one Text element is being edited. It commits
        // through eventFilter when it loses focus.
        contents_ = new QPlainTextEdit(elements.front()->Text(), this);
        contents_->setObjectName(QStringLiteral("contents"));
        contents_->setMaximumHeight(80);
        contents_->installEventFilter(this);
        form_->addRow(Localize(QStringLiteral("qr1464"), QStringLiteral("Текст")), contents_);
    }
}

QWidget* PropertiesPanel::ColourField(const QString& name, const QString& value)
{
    // The box holds an empty entry, then the palette entries with swatches, then the "other" entry
    // that opens the colour dialog.
    auto* box = new QComboBox(this);
    box->setEditable(true);
    box->addItem(QString());
    for (const char* colour : PaletteColours)
        box->addItem(Swatch(QColor(QLatin1String(colour))), QString::fromLatin1(colour));
    const QString other = Localize(QStringLiteral("qr1499"), QStringLiteral("Другой цвет…"));
    box->addItem(other);
    box->setCurrentText(value);
    connect(box, &QComboBox::textActivated, this, [this, name, box, other](const QString& text) {
        // Any entry except "other", including the empty one and typed text, is set as it stands.
        if (text != other) {
            Set(name, text);
            return;
        }
        const QColor chosen = QColorDialog::getColor(QColor(box->lineEdit()->text()), this);
        // chosen.name() gives the colour as "#rrggbb". If the dialog is cancelled, Rebuild
        // replaces the box so it shows the stored value again instead of the "other" label.
        if (chosen.isValid())
            Set(name, chosen.name());
        else
            Rebuild();
    });
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, name, box, other] {
        // The label of the "other" entry is never stored as a colour.
        if (box->currentText() != other)
            Set(name, box->currentText());
    });
    return box;
}

bool PropertiesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // On leaving the text field, a command is pushed only if the panel still edits exactly one
    // element and the text has changed. The event then goes on to the base class either way.
    if (watched == contents_ && event->type() == QEvent::FocusOut) {
        const QList<TXmlNode*> elements = Elements();
        if (elements.size() == 1 && contents_->toPlainText() != elements.front()->Text())
            editor_.Push(
                SetElementText(editor_.Document(), *elements.front(), contents_->toPlainText()));
    }
    return QWidget::eventFilter(watched, event);
}
