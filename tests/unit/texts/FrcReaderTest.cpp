/*
 * Checks ReadFrc on whole files. It yields a code page and the StrRes entries directly under a
 * Resources root, in document order. It yields nothing when the root is some other element. It
 * throws FrcError, with a reason and often a line, when it cannot follow the file. FrcFile wraps a
 * body in the declaration and a root whose CodePage defaults to 1251, as the expected tables show.
 */
#include "FrcReader.h"

#include "TextsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every accepted file needs this declaration first; without it the whole file is refused.
const QByteArray Declaration = "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n";

FrcTable Table(int codePage, std::vector<FrcEntry> entries)
{
    return FrcTable{codePage, std::move(entries)};
}

struct AcceptedCase {
    const char* what;
    QByteArray file;
    FrcTable expected;
};

TEST(FrcReaderTest, ReadsAcceptedFiles)
{
    // In these cases Text is unescaped twice and Name only once. Each numeric escape yields one
    // byte, and the bytes are read as UTF-8, so two escapes make one letter. Escapes outside the
    // recognised forms, including a differently cased "&Amp;", are left untouched. Attribute names
    // match in any case, but the element must be spelled exactly "StrRes", although its end tag
    // may differ in case. When an attribute repeats, the first one wins.
    const AcceptedCase cases[] = {
        {"plain UTF-8 text", FrcFile(R"(<StrRes Name="qr0642" Text="Период"/>)"),
         Table(1251, {{"qr0642", "Период"}})},
        {"text unescaped twice", FrcFile(R"(<StrRes Name="k" Text="&amp;lt;&amp;amp;gt;"/>)"),
         Table(1251, {{"k", "<&gt;"}})},
        {"numeric escapes are bytes of UTF-8", FrcFile(R"(<StrRes Name="k" Text="&#208;&#159;"/>)"),
         Table(1251, {{"k", "П"}})},
        {"numeric escape written inside an escape",
         FrcFile(R"(<StrRes Name="k" Text="&amp;#208;&amp;#159;"/>)"), Table(1251, {{"k", "П"}})},
        {"name unescaped once", FrcFile(R"(<StrRes Name="a&amp;lt;b" Text="t"/>)"),
         Table(1251, {{"a&lt;b", "t"}})},
        {"quote and greater-than escaped",
         FrcFile(R"(<StrRes Name="k" Text="say &quot;hi&quot; &gt; 1"/>)"),
         Table(1251, {{"k", "say \"hi\" > 1"}})},
        {"unknown escapes stay",
         FrcFile(R"(<StrRes Name="k" Text="&apos; &amp;apos; a & b &Amp;"/>)"),
         Table(1251, {{"k", "&apos; &apos; a & b &Amp;"}})},
        {"attribute names in any case",
         Declaration + R"(<Resources codepage="1252"><StrRes NAME="k" text="v"/></Resources>)",
         Table(1252, {{"k", "v"}})},
        {"comment skipped",
         FrcFile(R"(<!-- <StrRes Name="x" Text="y"/> --><StrRes Name="k" Text="v"/>)"),
         Table(1251, {{"k", "v"}})},
        {"text between tags ignored", FrcFile(R"(before <StrRes Name="k" Text="v"/> after)"),
         Table(1251, {{"k", "v"}})},
        {"start and end tag, end tag in another case",
         FrcFile(R"(<StrRes Name="k" Text="v"></strres>)"), Table(1251, {{"k", "v"}})},
        {"attributes on several lines", FrcFile("<StrRes\n\tName=\"k\"\r\n  Text=\"v\" />"),
         Table(1251, {{"k", "v"}})},
        {"other children and deeper entries ignored",
         FrcFile(R"(<Other Name="x" Text="y"/><Group><StrRes Name="z" Text="w"/></Group>)"),
         Table(1251, {})},
        {"only exact StrRes", FrcFile(R"(<strres Name="x" Text="y"/>)"), Table(1251, {})},
        {"entries without name or text",
         FrcFile(R"(<StrRes Text="no name"/><StrRes Name="no text"/>)"),
         Table(1251, {{"", "no name"}, {"no text", ""}})},
        {"entries in document order, repeats kept",
         FrcFile(
             R"(<StrRes Name="a" Text="1"/><StrRes Name="b" Text="2"/><StrRes Name="a" Text="3"/>)"),
         Table(1251, {{"a", "1"}, {"b", "2"}, {"a", "3"}})},
        {"first of repeated attributes", FrcFile(R"(<StrRes Name="a" name="b" Text="t"/>)"),
         Table(1251, {{"a", "t"}})},
        {"negative code page", FrcFile("", "-5"), Table(-5, {})},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The call sits inside try so that a refusal is reported for this case and the loop
            // goes on.
            const std::optional<FrcTable> table = ReadFrc(c.file);
            ASSERT_TRUE(table.has_value());
            EXPECT_EQ(table->codePage, c.expected.codePage);
            EXPECT_EQ(table->entries, c.expected.entries);
        } catch (const FrcError& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

TEST(FrcReaderTest, FilesWithAnotherRootContributeNothing)
{
    // The root must be exactly "Resources". With any other root the CodePage is never read, so
    // even a non-numeric one gives nullopt, as does a declaration with no root at all.
    const QByteArray files[] = {
        Declaration + R"(<resources CodePage="1251"><StrRes Name="a" Text="b"/></resources>)",
        Declaration + R"(<Other><StrRes Name="a" Text="b"/></Other>)",
        Declaration + R"(<Other CodePage="not a number"/>)",
        Declaration,
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(ReadFrc(file), std::nullopt);
    }
}

struct RefusedCase {
    QByteArray file;
    const char* reason;
};

TEST(FrcReaderTest, RefusesWholeFilesItCannotFollow)
{
    // Each reason is matched as a substring, so the line numbers given here are only checked where
    // they are written. A CodePage must be plain decimal with no spaces and must fit. A numeric
    // escape must be decimal, at most 255 and closed by ';'. Escapes are checked in every element,
    // not only in StrRes.
    const RefusedCase cases[] = {
        {"", "no XML declaration"},
        {R"(<Resources CodePage="1251"><StrRes Name="a" Text="b"/></Resources>)",
         "no XML declaration"},
        {"<!-- first -->" + FrcFile(""), "no XML declaration"},
        {FrcFile("<a></b>"), "end tag </b> does not match <a> (line 3)"},
        {FrcFile("</StrRes>"), "end tag </StrRes> does not match <Resources>"},
        {FrcFile("") + "</Resources>", "end tag </Resources> without a start tag"},
        {FrcFile(R"(<StrRes Name="a<b" Text="c"/>)"), "\"<\" inside a tag"},
        {FrcFile(R"(<StrRes Name="a" <StrRes/>)"), "\"<\" inside a tag"},
        {Declaration + R"(<Resources CodePage="1251"><StrRes Name="a" Te)",
         "file ends inside a tag"},
        {Declaration + "<Resources CodePage=\"1251\"><!-- open", "file ends inside a comment"},
        {Declaration + R"(<Resources CodePage="1251"><StrRes Name="a" Text="b"/>)",
         "file ends inside element <Resources>"},
        {FrcFile("") + "<Resources CodePage=\"1251\"/>", "second root element <Resources>"},
        {Declaration + "<Resources/>", "CodePage is missing"},
        {FrcFile("", "12a"), "CodePage is not a decimal number"},
        {FrcFile("", ""), "CodePage is not a decimal number"},
        {FrcFile("", " 1251"), "CodePage is not a decimal number"},
        {FrcFile("", "99999999999"), "CodePage is not a decimal number"},
        {FrcFile("", "&#x31;"), "bad numeric escape &#x31;"},
        {FrcFile(R"(<StrRes Name="a" Text="&#x41;"/>)"), "bad numeric escape &#x41;"},
        {FrcFile(R"(<StrRes Name="a" Text="&amp;#x41;"/>)"), "bad numeric escape &#x41;"},
        {FrcFile(R"(<StrRes Name="a" Text="&#256;"/>)"), "bad numeric escape &#256;"},
        {FrcFile(R"(<StrRes Name="a" Text="&#65"/>)"), "bad numeric escape &#65"},
        {FrcFile(R"(<StrRes Name="a" Text="&#;"/>)"), "bad numeric escape &#;"},
        {FrcFile("<StrRes Name=\"a\" Text=\"&#1\n2;\"/>"), "bad numeric escape &#1?2; (line 3)"},
        {FrcFile(R"(<Other Note="&#9999;"/>)"), "bad numeric escape &#9999;"},
        {FrcFile(R"(<StrRes Name=a Text="b"/>)"), "does not start with a double quote"},
        {FrcFile(R"(<StrRes Name = "a"/>)"), "attribute Name has no value"},
        {FrcFile(R"(<StrRes Name="a/>)"), "has no closing double quote"},
        {FrcFile(R"(<StrRes Name="a>b" Text="c"/>)"), "has no closing double quote"},
        {FrcFile(R"(<StrRes ="a"/>)"), "attribute without a name"},
        {FrcFile("< StrRes/>"), "element without a name"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            ReadFrc(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const FrcError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(FrcReaderTest, ATruncatedFileNeverYieldsPartOfItsEntries)
{
    const QByteArray file = FrcFile(R"(<StrRes Name="qr0001" Text="Первый"/>
<StrRes Name="qr0002" Text="&amp;lt;второй&amp;gt;"></StrRes>)");
    // The last length is the index of "</Resources>" plus 10, so every prefix stops before the
    // closing root tag is complete.
    for (qsizetype length = 0; length < file.indexOf("</Resources>") + 11; ++length) {
        SCOPED_TRACE(length);
        try {
            // A truncated file may be refused or yield nothing. The empty catch accepts a refusal,
            // but a table holding part of the entries fails.
            EXPECT_EQ(ReadFrc(file.first(length)), std::nullopt);
        } catch (const FrcError&) {
        }
    }
}

} // namespace
