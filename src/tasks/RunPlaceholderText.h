#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <stdexcept>

// A text whose placeholders cannot be read or filled; the message names the
// placeholder and why, in the user's language.
class PlaceholderError : public std::runtime_error {
public:
    explicit PlaceholderError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// One piece of a text with run placeholders: literal text, or a placeholder
// `{name[offset][:argument]}`.
struct RunPlaceholderPiece {
    enum class Kind { Literal, Moment, ShiftStart, ShiftEnd, Task, Param };
    // Steps a moment is moved by before it is formatted.
    struct Offset {
        int amount = 0;  // signed
        QChar unit = {}; // m h d w M y; none for a shift's count
    };

    Kind kind = Kind::Literal;
    QString text = {};          // the literal text, or the placeholder as written
    QList<Offset> offsets = {}; // Moment: any number; shifts: at most one, in shifts
    QString format = {};        // Moment and shifts: a Qt date-time pattern
    QString parameter = {};     // Param: the parameter's key
};

// The pieces of `text`: `{{` and `}}` stand for braces; a text without `{`
// is one literal piece, whatever it holds. Throws PlaceholderError for an
// unknown placeholder, a bad offset, an empty or fieldless format, a
// placeholder left open or a `}` alone.
QList<RunPlaceholderPiece> ParseRunPlaceholders(QStringView text);
