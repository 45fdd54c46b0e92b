/*
 * Checks and reads a language file in one forward pass over its bytes. Parse pulls one tag at a
 * time from NextTag, and Element keeps a stack of open element names. TakeRoot accepts the single
 * root and its CodePage, and TakeEntry collects StrRes elements directly under a Resources root.
 * Attribute names and open names are views into the input, so the input must outlive the parser,
 * while entry texts are decoded copies. Every broken rule ends in Fail, which throws FrcError
 * naming the line, so no partial table is ever returned.
 */
#include "FrcReader.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A piece of the file quoted in an error message, which ends up in a one-line log record.
std::string Quoted(QByteArrayView bytes)
{
    std::string text(bytes.data(), static_cast<size_t>(bytes.size()));
    // Bytes below 0x20 become "?", so a newline or tab inside the quoted piece cannot split the
    // record.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return text;
}

// Keeps a leading byte order mark: it is part of the text, not a marker here.
QString DecodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// name is a view into the tag text; value has already been unescaped once.
struct Attribute {
    QByteArrayView name;
    QByteArray value;
};

// The first attribute of that name, letter case ignored.
const Attribute* FindAttribute(const std::vector<Attribute>& attributes, QByteArrayView name)
{
    const auto found = std::find_if(attributes.begin(), attributes.end(), [&](const Attribute& a) {
        return a.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    // The pointer points into attributes and stays valid only while that vector is alive and
    // unchanged.
    return found == attributes.end() ? nullptr : &*found;
}

// An optional sign and decimal digits, nothing else, within the range of int.
std::optional<int> DecimalInt(QByteArrayView text)
{
    // One leading sign is stripped so that only digits remain: "+12" and "-7" pass, while "12a",
    // "" and a lone "+" fail.
    const QByteArrayView digits =
        text.startsWith('+') || text.startsWith('-') ? text.sliced(1) : text;
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    // toInt on the full text still fails past the range of int, so for example 99999999999 gives
    // nullopt.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

class FrcParser {
public:
    explicit FrcParser(QByteArrayView data) : data_(data) {}

    std::optional<FrcTable> Parse();

private:
    struct Tag {
        QByteArrayView text; // between "<" and ">"
        qsizetype offset;    // of the "<"
    };

    std::optional<Tag> NextTag();
    void Element(const Tag& tag);
    std::vector<Attribute> Attributes(QByteArrayView text, qsizetype offset) const;
    QByteArray Unescape(QByteArrayView value, qsizetype offset) const;
    void TakeRoot(QByteArrayView name, const std::vector<Attribute>& attributes, qsizetype offset);
    void TakeEntry(const std::vector<Attribute>& attributes, qsizetype offset);
    [[noreturn]] void Fail(const std::string& reason, qsizetype offset) const;

    QByteArrayView data_;
    // Index just past the last tag returned; NextTag searches from here.
    qsizetype pos_ = 0;
    std::vector<QByteArrayView> open_; // names of the elements not yet closed
    // Set by the first top-level element, whatever its name; a second one is refused.
    bool rootSeen_ = false;
    // True only when the root is Resources with a valid CodePage; it gates StrRes entries and the
    // returned table.
    bool isResources_ = false;
    FrcTable table_;
};

std::optional<FrcTable> FrcParser::Parse()
{
    // The declaration must be the first tag. A comment or element before it is refused, and so is
    // a file with no tag at all, which is reported at offset 0.
    const std::optional<Tag> declaration = NextTag();
    if (!declaration || !declaration->text.startsWith("?xml"))
        Fail("no XML declaration", declaration ? declaration->offset : 0);
    while (const std::optional<Tag> tag = NextTag()) {
        // Comments, processing instructions and declarations carry no texts.
        if (!tag->text.startsWith('?') && !tag->text.startsWith('!'))
            Element(*tag);
    }
    // Every start tag must be closed. A file that ends with <Resources> still open is refused at
    // its last line.
    if (!open_.empty())
        Fail("file ends inside element <" + Quoted(open_.back()) + ">", data_.size());
    // A well-formed file with another root, or with no element at all, returns nothing rather than
    // an error.
    if (!isResources_)
        return std::nullopt;
    return std::move(table_);
}

std::optional<FrcParser::Tag> FrcParser::NextTag()
{
    const qsizetype start = data_.indexOf('<', pos_);
    if (start < 0)
        return std::nullopt;
    // A comment may hold "<" and ">", so only "-->" closes it. Its tag text runs from "!--" up to
    // the closing "--", and Parse skips it because it begins with "!".
    if (data_.sliced(start).startsWith("<!--")) {
        const qsizetype end = data_.indexOf("-->", start + 4);
        if (end < 0)
            Fail("file ends inside a comment", start);
        pos_ = end + 3;
        return Tag{data_.sliced(start + 1, end + 1 - start), start};
    }
    const qsizetype end = data_.indexOf('>', start + 1);
    const qsizetype nested = data_.indexOf('<', start + 1);
    // A "<" before the next ">" is refused, so attribute values cannot hold a raw "<"; for
    // example, <a x="<"> fails at the inner "<".
    if (nested >= 0 && (end < 0 || nested < end))
        Fail("\"<\" inside a tag", nested);
    if (end < 0)
        Fail("file ends inside a tag", start);
    pos_ = end + 1;
    return Tag{data_.sliced(start + 1, end - start - 1), start};
}

void FrcParser::Element(const Tag& tag)
{
    // An end tag pops the stack after a case-insensitive name match. Anything after a blank in an
    // end tag is ignored.
    if (tag.text.startsWith('/')) {
        const QByteArrayView rest = tag.text.sliced(1);
        const QByteArrayView name =
            rest.first(std::find_if(rest.begin(), rest.end(), IsBlank) - rest.begin());
        if (open_.empty())
            Fail("end tag </" + Quoted(name) + "> without a start tag", tag.offset);
        if (name.compare(open_.back(), Qt::CaseInsensitive) != 0)
            Fail("end tag </" + Quoted(name) + "> does not match <" + Quoted(open_.back()) + ">",
                 tag.offset);
        open_.pop_back();
        return;
    }
    // A trailing "/" marks an empty element. It is read like a start tag but never pushed, so it
    // needs no end tag.
    const bool closed = tag.text.endsWith('/');
    const QByteArrayView body = closed ? tag.text.chopped(1) : tag.text;
    const qsizetype nameLength = std::find_if(body.begin(), body.end(), IsBlank) - body.begin();
    const QByteArrayView name = body.first(nameLength);
    if (name.isEmpty())
        Fail("element without a name", tag.offset);
    const std::vector<Attribute> attributes = Attributes(body.sliced(nameLength), tag.offset);

    // Only a tag seen with an empty stack is a root, so a second top-level element reaches
    // TakeRoot and is refused there.
    if (open_.empty())
        TakeRoot(name, attributes, tag.offset);
    else if (open_.size() == 1 && isResources_ && name == QByteArrayView("StrRes"))
        TakeEntry(attributes, tag.offset);
    if (!closed)
        open_.push_back(name);
}

void FrcParser::TakeRoot(QByteArrayView name, const std::vector<Attribute>& attributes,
                         qsizetype offset)
{
    // Any root name is accepted. Only "Resources", in exact case, needs CodePage, which is looked
    // up case-insensitively.
    if (rootSeen_)
        Fail("second root element <" + Quoted(name) + ">", offset);
    rootSeen_ = true;
    if (name != QByteArrayView("Resources"))
        return;
    const Attribute* codePage = FindAttribute(attributes, "CodePage");
    if (!codePage)
        Fail("CodePage is missing", offset);
    const std::optional<int> value = DecimalInt(codePage->value);
    if (!value)
        Fail("CodePage is not a decimal number", offset);
    isResources_ = true;
    table_.codePage = *value;
}

void FrcParser::TakeEntry(const std::vector<Attribute>& attributes, qsizetype offset)
{
    // A missing Name or Text gives an empty string, not an error. Text is unescaped a second time:
    // for example, &amp;lt; in the file becomes &lt; in Attributes and then < here.
    const Attribute* name = FindAttribute(attributes, "Name");
    const Attribute* text = FindAttribute(attributes, "Text");
    // Texts are escaped twice in these files, so that an escape survives as written.
    table_.entries.push_back({name ? DecodeUtf8(name->value) : QString(),
                              text ? DecodeUtf8(Unescape(text->value, offset)) : QString()});
}

// Reads name="value" pairs separated by blanks. No blank may stand around "=", and values need
// double quotes, so a = "x" and a='x' are both refused.
std::vector<Attribute> FrcParser::Attributes(QByteArrayView text, qsizetype offset) const
{
    std::vector<Attribute> attributes;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (true) {
        while (i < size && IsBlank(text[i]))
            ++i;
        if (i == size)
            return attributes;
        const qsizetype nameStart = i;
        while (i < size && text[i] != '=' && !IsBlank(text[i]))
            ++i;
        const QByteArrayView name = text.sliced(nameStart, i - nameStart);
        if (i == size || text[i] != '=')
            Fail("attribute " + Quoted(name) + " has no value", offset);
        if (name.isEmpty())
            Fail("attribute without a name", offset);
        if (++i == size || text[i] != '"')
            Fail("value of attribute " + Quoted(name) + " does not start with a double quote",
                 offset);
        const qsizetype valueStart = ++i;
        // The value ends at the next double quote, so a quote inside a value must be written as
        // &quot;.
        const qsizetype valueEnd = text.indexOf('"', valueStart);
        if (valueEnd < 0)
            Fail("value of attribute " + Quoted(name) + " has no closing double quote", offset);
        attributes.push_back(
            {name, Unescape(text.sliced(valueStart, valueEnd - valueStart), offset)});
        i = valueEnd + 1;
    }
}

// Replaces the four named escapes and decimal &#N; forms with single bytes. Any other "&" is
// copied as it is, so "&nbsp;" stays unchanged.
QByteArray FrcParser::Unescape(QByteArrayView value, qsizetype offset) const
{
    static constexpr struct {
        QByteArrayView escape;
        char character;
    } Named[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};

    QByteArray out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        const QByteArrayView rest = value.sliced(i);
        if (rest[0] != '&') {
            out += rest[0];
            ++i;
            continue;
        }
        if (rest.startsWith("&#")) {
            qsizetype end = 2;
            int byte = 0;
            // Digits are read only while the value is at most 255. This bounds the value below
            // 2560 and lets the check below refuse, for example, &#256;.
            while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9' && byte <= 255)
                byte = byte * 10 + (rest[end++] - '0');
            // Refuses "&#;", an escape cut off by the end of the value, a missing ";" and a value
            // above 255. The message quotes up to the ";" when it falls within the first 12 bytes,
            // and otherwise at most 8 bytes.
            if (end == 2 || end == rest.size() || rest[end] != ';' || byte > 255) {
                const qsizetype close = rest.indexOf(';');
                const qsizetype shown =
                    close >= 0 && close < 12 ? close + 1 : std::min<qsizetype>(rest.size(), 8);
                Fail("bad numeric escape " + Quoted(rest.first(shown)), offset);
            }
            // The byte is stored unchanged, so one UTF-8 character can be spelled as several
            // escapes and is decoded afterwards. For example, &#65; gives "A" and advances i by 5.
            out += static_cast<char>(byte);
            i += end + 1;
            continue;
        }
        const auto* named = std::find_if(std::begin(Named), std::end(Named),
                                         [&](const auto& n) { return rest.startsWith(n.escape); });
        if (named == std::end(Named)) {
            out += '&';
            ++i;
        } else {
            out += named->character;
            i += named->escape.size();
        }
    }
    return out;
}

void FrcParser::Fail(const std::string& reason, qsizetype offset) const
{
    const auto line = std::count(data_.begin(), data_.begin() + offset, '\n') + 1;
    throw FrcError(reason + " (line " + std::to_string(line) + ")");
}

} // namespace

std::optional<FrcTable> ReadFrc(QByteArrayView data)
{
    // Each call uses a fresh parser, so no state carries over between files.
    return FrcParser(data).Parse();
}
