#include "PlaceholderPathRoot.h"

#include "RunPlaceholderText.h"

#include <QStringList>
#include <algorithm>

std::optional<PlaceholderPathRoot> SplitAtFirstPlaceholder(QStringView path)
{
    using Kind = RunPlaceholderPiece::Kind;
    const QList<RunPlaceholderPiece> pieces = ParseRunPlaceholders(path);
    const auto first = std::find_if(pieces.begin(), pieces.end(), [](const RunPlaceholderPiece& p) {
        return p.kind != Kind::Literal;
    });
    if (first == pieces.end())
        return std::nullopt;
    QString before;
    for (auto piece = pieces.begin(); piece != first; ++piece)
        before += piece->text;
    const qsizetype slash = before.lastIndexOf(u'/');
    PlaceholderPathRoot root{before.left(slash + 1), true};
    // The rest as written, each placeholder left out: a placeholder that
    // gives nothing must not leave a literal "." or ".." behind.
    QString written = before.sliced(slash + 1);
    for (auto piece = first; piece != pieces.end(); ++piece) {
        if (piece->kind == Kind::Literal)
            written += piece->text;
        else
            written += QChar(0);
    }
    for (QString part : written.split(u'/')) {
        part.remove(QChar(0));
        if (part == u"." || part == u"..")
            root.staysBelow = false;
    }
    return root;
}
