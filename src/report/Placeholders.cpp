#include "Placeholders.h"

QString ExpandPlaceholders(QStringView text, const TPlaceholderLookup& lookup)
{
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            result += text.sliced(pos);
            break;
        }
        result += text.sliced(pos, open - pos);
        if (open + 1 < text.size() && text[open + 1] == u'[') {
            result += u'[';
            pos = open + 2;
            continue;
        }
        qsizetype close = open + 1;
        while (close < text.size() && text[close] != u']' && text[close] != u'[')
            ++close;
        if (close == text.size() || text[close] == u'[') {
            result += u'[';
            pos = open + 1;
            continue;
        }
        const QStringView name = text.sliced(open + 1, close - open - 1);
        const std::optional<QString> value = lookup(name);
        result += value ? QStringView(*value) : text.sliced(open, close - open + 1);
        pos = close + 1;
    }
    return result;
}
