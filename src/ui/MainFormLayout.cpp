#include "MainFormLayout.h"

#include "SettingsStore.h"

#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <optional>

namespace {

const QString LayoutKey = QStringLiteral("\\Software\\Taskvane\\MainForm");
const QString SizeName = QStringLiteral("Size");
const QString ColumnsName = QStringLiteral("ColumnWidths");

constexpr int SmallestLength = 20;
constexpr int LargestLength = 10000;

// Whole numbers within the limits, separated by the separator; nothing when
// any part is not one or there are more than `most` of them.
std::optional<QList<int>> Lengths(const std::optional<QString>& text, QChar separator, int most)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(separator);
    if (parts.size() > most)
        return std::nullopt;
    QList<int> lengths;
    for (const QString& part : parts) {
        bool ok = false;
        const int length = part.trimmed().toInt(&ok);
        if (!ok || length < SmallestLength || length > LargestLength)
            return std::nullopt;
        lengths << length;
    }
    return lengths;
}

} // namespace

void RestoreMainFormLayout(QWidget& window, QTreeWidget& list, const SettingsStore& settings)
{
    if (const auto size = Lengths(settings.ReadString(LayoutKey, SizeName), u'x', 2);
        size && size->size() == 2)
        window.resize((*size)[0], (*size)[1]);
    // Widths saved before a column was added leave the new one at its default.
    if (const auto widths =
            Lengths(settings.ReadString(LayoutKey, ColumnsName), u',', list.columnCount())) {
        for (int column = 0; column < widths->size(); ++column)
            list.setColumnWidth(column, (*widths)[column]);
    }
}

void SaveMainFormLayout(const QWidget& window, const QTreeWidget& list, SettingsStore& settings)
{
    settings.WriteString(LayoutKey, SizeName,
                         QStringLiteral("%1x%2").arg(window.width()).arg(window.height()));
    QStringList widths;
    for (int column = 0; column < list.columnCount(); ++column)
        widths << QString::number(list.columnWidth(column));
    settings.WriteString(LayoutKey, ColumnsName, widths.join(u','));
}
