#include "SqlParameters.h"

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The position just past the quoted part that starts at `pos` with `quote`.
qsizetype SkipQuoted(QStringView sql, qsizetype pos, QChar quote)
{
    for (++pos; pos < sql.size(); ++pos) {
        if (sql[pos] != quote)
            continue;
        if (pos + 1 < sql.size() && sql[pos + 1] == quote)
            ++pos; // a doubled quote stands for itself
        else
            return pos + 1;
    }
    return pos;
}

} // namespace

QStringList SqlParameterNames(QStringView sql)
{
    QStringList names;
    qsizetype pos = 0;
    while (pos < sql.size()) {
        const QChar c = sql[pos];
        const QChar next = pos + 1 < sql.size() ? sql[pos + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            pos = SkipQuoted(sql, pos, c);
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', pos);
            pos = end < 0 ? sql.size() : end + 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(u"*/", pos + 2);
            pos = end < 0 ? sql.size() : end + 2;
        } else if (c == u':' && next == u':') {
            pos += 2;
        } else if (c == u':' && IsNameStart(next)) {
            qsizetype end = pos + 1;
            while (end < sql.size() && IsNamePart(sql[end]))
                ++end;
            const QString name = sql.sliced(pos + 1, end - pos - 1).toString();
            if (!names.contains(name))
                names << name;
            pos = end;
        } else {
            ++pos;
        }
    }
    return names;
}
