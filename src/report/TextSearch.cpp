#include "TextSearch.h"

std::optional<TTextMatch> FindText(const TPreparedReport& report, const QString& text,
                                   Qt::CaseSensitivity sensitivity, const TTextPosition& from)
{
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype page = from.page; page < report.pages.size(); ++page) {
        const QList<TReportObject>& objects = report.pages[page].objects;
        const qsizetype firstObject = page == from.page ? from.object : 0;
        for (qsizetype object = firstObject; object < objects.size(); ++object) {
            const auto* textObject = std::get_if<TTextObject>(&objects[object]);
            if (!textObject)
                continue;
            const bool resumed = page == from.page && object == from.object;
            const qsizetype found =
                textObject->text.indexOf(text, resumed ? from.character : 0, sensitivity);
            if (found >= 0)
                return TTextMatch{{page, object, found}, text.size()};
        }
    }
    return std::nullopt;
}
