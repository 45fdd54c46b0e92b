#include "OdbcConnectionString.h"

namespace {

bool IsPasswordKey(QStringView key)
{
    const QStringView name = key.trimmed();
    return name.compare(u"PWD", Qt::CaseInsensitive) == 0 ||
           name.compare(u"Password", Qt::CaseInsensitive) == 0;
}

// Where the value starting at `from` ends: at the ";" after it or the end.
qsizetype ValueEnd(const QString& text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && text[i] == u'{') {
        for (++i; i < text.size(); ++i) {
            if (text[i] != u'}')
                continue;
            if (i + 1 < text.size() && text[i + 1] == u'}')
                ++i; // "}}" is a brace of the value
            else
                break;
        }
        if (i >= text.size())
            return text.size();
    }
    const qsizetype separator = text.indexOf(u';', i);
    return separator < 0 ? text.size() : separator;
}

} // namespace

QString MaskOdbcPasswords(const QString& connectionString)
{
    QString masked;
    qsizetype start = 0;
    while (start < connectionString.size()) {
        const qsizetype equals = connectionString.indexOf(u'=', start);
        const qsizetype separator = connectionString.indexOf(u';', start);
        if (equals < 0 || (separator >= 0 && separator < equals)) {
            // An attribute without a value.
            const qsizetype end = separator < 0 ? connectionString.size() : separator + 1;
            masked += QStringView(connectionString).sliced(start, end - start);
            start = end;
            continue;
        }
        const qsizetype end = ValueEnd(connectionString, equals + 1);
        const QStringView key = QStringView(connectionString).sliced(start, equals - start);
        if (IsPasswordKey(key)) {
            masked += key;
            masked += QLatin1StringView("=****");
        } else {
            masked += QStringView(connectionString).sliced(start, end - start);
        }
        if (end < connectionString.size())
            masked += u';';
        start = end + 1;
    }
    return masked;
}
