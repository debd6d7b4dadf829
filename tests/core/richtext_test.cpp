/*
 * Checks the RTF reader, the RTF detector and the notes-to-HTML renderer. The reader's result is a
 * list of paragraphs, each a list of formatted runs. The show helper flattens that result into one
 * string, so a single comparison per case reports the whole difference along with the case name.
 * The detector is tested on exact leading text. The HTML output is searched for required pieces in
 * order and checked for pieces that must not appear.
 */
#include "core/richtext.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace davu {
namespace {

// A run: its text, then any of b, i, u for bold, italic, underline.
TextRun run(const QString& text, const char* format = "")
{
    // Only the letters b, i and u matter, in any order. Any other letter in the format is ignored,
    // and no format gives a plain run.
    const QByteArray f(format);
    return TextRun{text, f.contains('b'), f.contains('i'), f.contains('u')};
}

// Puts each paragraph in brackets and each run as its format letters, the quoted text and a space,
// so a bold x is "[b'x' ]". An empty paragraph shows as "[]" and no paragraphs as "". Because
// strings are compared, runs must be split the same way, not only hold the same text.
std::string show(const std::vector<TextParagraph>& paragraphs)
{
    std::string out;
    for (const TextParagraph& p : paragraphs) {
        out += "[";
        for (const TextRun& r : p)
            out += std::string(r.bold ? "b" : "") + (r.italic ? "i" : "") + (r.underline ? "u" : "") + "'"
                   + r.text.toStdString() + "' ";
        out += "]";
    }
    return out;
}

// The expected value lists paragraphs of runs. An empty inner list is a blank paragraph that must
// still be present.
struct RtfCase {
    const char* name;
    QString rtf;
    std::vector<TextParagraph> expected;
};

TEST(ReadRtf, Cases)
{
    // U+2028, which \line yields, breaks the line inside a paragraph without starting a new one.
    const QString lineBreak(QChar(0x2028));
    const RtfCase cases[] = {
        // Paragraphs and breaks
        {"paragraphs", R"({\rtf1\ansi Hello\par World\par})", {{run("Hello")}, {run("World")}}},
        {"a blank line is kept, the empty last paragraph is not",
         R"({\rtf1 a\par\par b\par})",
         {{run("a")}, {}, {run("b")}}},
        {"sect, page and row end paragraphs, cell is a tab",
         R"({\rtf1 a\cell b\cell\row c\page d\sect e})",
         {{run("a\tb\t")}, {run("c")}, {run("d")}, {run("e")}}},
        {"line break and tab", R"({\rtf1 a\line b\tab c})", {{run("a" + lineBreak + "b\tc")}}},
        {"a backslash before a line break is a paragraph; raw line breaks mean nothing",
         "{\\rtf1 a\r\nb\\\nc}",
         {{run("ab")}, {run("c")}}},

        // Formatting
        {"one space ends a control word, a second one is text",
         R"({\rtf1 \b bold\b0  two})",
         {{run("bold", "b"), run(" two")}}},
        {"bold, italic, underline and their 0 forms",
         R"({\rtf1 n\b b\i bi\b0 i\i0\ul u\ulnone n\ul1 u\ul0 n\uldb u\b1 bu})",
         {{run("n"), run("b", "b"), run("bi", "bi"), run("i", "i"), run("u", "u"), run("n"), run("u", "u"), run("n"),
           run("u", "u"), run("bu", "bu")}}},
        {"a group keeps its formatting to itself",
         R"({\rtf1 a{\b b{\i c}d}e})",
         {{run("a"), run("b", "b"), run("c", "bi"), run("d", "b"), run("e")}}},
        {"runs of one formatting are joined", R"({\rtf1 a{\b}b{\i0 c}})", {{run("abc")}}},
        {"plain ends every formatting", R"({\rtf1\b\i\ul x\plain y})", {{run("x", "biu"), run("y")}}},
        {"hidden text is not shown", R"({\rtf1 a{\v secret\'e9\u233?}b})", {{run("ab")}}},

        // Skipped
        {"font, colour and style tables and the document information",
         R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;})"
         R"({\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}\f0\cf1 Text})",
         {{run("Text")}}},
        {"a starred group is skipped whole, known or not, paragraphs in it too",
         R"({\rtf1 a{\*\generator Writer 1.0;}{\*\unknown x{y\par}z}b})",
         {{run("ab")}}},
        {"unknown control words are skipped with their numbers",
         R"({\rtf1\viewkind4\uc1\pard\sa200\sl-276\slmult1\lang9\fs22 Note \foo123 text\bar})",
         {{run("Note text")}}},
        {"a picture is skipped", R"({\rtf1 a{\pict\pngblip 89504e47}b})", {{run("ab")}}},
        {"a field shows its result, not its instruction",
         R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "http://a.example/"}}{\fldrslt{\ul http://a.example/}}} )"
         R"(or {\field{\fldinst HYPERLINK "x"}{\fldrslt y}}})",
         {{run("See "), run("http://a.example/", "u"), run(" or y")}}},
        {"bin skips its bytes, braces among them", R"({\rtf1 a\bin3 {}}b})", {{run("ab")}}},

        // Characters
        {"escaped backslash and braces", R"({\rtf1 a\\b \{c\}})", {{run("a\\b {c}")}}},
        {"characters named by control words",
         R"({\rtf1 a\~b\_c\-d\emdash\lquote x\rquote\bullet})",
         {{run("a\u00A0b\u2011cd\u2014\u2018x\u2019\u2022")}}},
        {"text outside ASCII stands as it is", R"({\rtf1 Grüße})", {{run("Grüße")}}},
        {"unicode with its one-character fallback skipped", R"({\rtf1 \u8364?5})", {{run("€5")}}},
        {"uc2: each hex escape counts as one fallback character", R"({\rtf1\uc2 \u26085\'93\'fa!})", {{run("日!")}}},
        {"uc0 skips nothing", R"({\rtf1\uc0 \u233 x})", {{run("éx")}}},
        {"a control word counts as one fallback character", R"({\rtf1 \u233\b x})", {{run("éx")}}},
        {"uc belongs to its group", R"({\rtf1 {\uc0 \u233}\u233 ab})", {{run("ééb")}}},
        {"a brace ends the fallback", R"({\rtf1\uc3 \u233{\b x}y})", {{run("é"), run("x", "b"), run("y")}}},
        {"negative values count from 65536; surrogate halves join",
         R"({\rtf1 \u-10179?\u-8704?})",
         {{run("\U0001F600")}}},
        {"hex escapes in the document's code page 1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", {{run("café €")}}},
        {"hex escapes in code page 1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", {{run("Привет")}}},
        {"without ansicpg the code page is 1252", R"({\rtf1\ansi \'93ok\'94})", {{run("“ok”")}}},
        {"Mac documents use Mac Roman", R"({\rtf1\mac \'8e})", {{run("é")}}},
        {"a double-byte character spans two escapes", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", {{run("日本")}}},
        {"escaped bytes keep their place among letters", R"({\rtf1 \'e9a\'e9{\b\'e9}})", {{run("éaé"), run("é", "b")}}},
        {"a font's character set beats the document's code page",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil Arial;}{\f1\fnil\fcharset204 Arial Cyr;}}\f0 \'e9\f1 \'e9})",
         {{run("éй")}}},
        {"the default font applies until a font is chosen",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset204 X;}{\f1\fcharset0 Y;}}\'e9\f1\'e9})",
         {{run("йé")}}},

        // Damaged or odd documents
        {"text around the document is ignored", R"(x\ansicpg932\b y{\rtf1 a}b)", {{run("a")}}},
        {"a document cut short is read up to where it stops",
         R"({\rtf1 a\par b{\b c)",
         {{run("a")}, {run("b"), run("c", "b")}}},
        {"a broken hex escape shows nothing of itself", R"({\rtf1 a\'zq\'4)", {{run("azq")}}},
        {"a huge number does not overflow", R"({\rtf1\uc99999999999999 \u65 xyz})", {{run("A")}}},
        {"an empty document has no paragraphs", R"({\rtf1})", {}},
    };
    // The case name is streamed into each failure, so one loop reports every failing case
    // separately.
    for (const RtfCase& c : cases)
        EXPECT_EQ(show(ReadRtf(c.rtf)), show(c.expected)) << c.name;
}

// Only text whose very first characters are a lowercase "{\rtf" counts. A leading space or
// uppercase RTF does not, while the bare "{\rtf" with nothing after it does.
TEST(IsRtf, OnlyTextThatBeginsWithTheRtfGroup)
{
    const std::pair<QString, bool> cases[] = {
        {R"({\rtf1\ansi x})", true}, {R"({\rtf)", true}, {R"( {\rtf1 x})", false},
        {R"({\RTF1 x})", false},     {"", false},        {"rtf1 plain", false},
    };
    for (const auto& [text, rtf] : cases)
        EXPECT_EQ(IsRtf(text), rtf) << text.toStdString();
}

// The pieces must be found one after another without overlapping. The absent strings must not
// occur anywhere in the HTML.
struct HtmlCase {
    const char* name;
    QString note;
    QStringList pieces;  // in this order in the HTML
    QStringList absent;
};

TEST(NotesHtml, Cases)
{
    const HtmlCase cases[] = {
        {"plain text stays as it is, its line breaks kept, its addresses linked",
         "Store dry.\r\nSee <this> & www.x.example/a.",
         {"Store dry.<br>See &lt;this&gt; &amp; ", R"(<a href="http://www.x.example/a">www.x.example/a</a>.)"},
         {"<p"}},
        {"plain text that only looks like RTF further on", R"( {\rtf1 \b x})", {R"( {\rtf1 \b x})"}, {"<b>"}},
        {"RTF shows its paragraphs and formatting, escaped",
         R"({\rtf1 \b Hi\b0  a<b>&\par {\i\ul z}})",
         {"<p", "<b>Hi</b> a&lt;b&gt;&amp;</p>", "<p", "<i><u>z</u></i></p>"},
         {"rtf", "\\"}},
        {"an address in RTF is a link that stops at a line break",
         R"({\rtf1 Go https://a.example/x?y=1\line next})",
         {R"(Go <a href="https://a.example/x?y=1">https://a.example/x?y=1</a><br>next)"},
         {}},
        {"a blank RTF paragraph stays a paragraph", R"({\rtf1 a\par\par b})", {"a</p>", "></p>", "b</p>"}, {}},
    };
    for (const HtmlCase& c : cases) {
        const QString html = NotesHtml(c.note);
        qsizetype at = 0;
        for (const QString& piece : c.pieces) {
            // The search starts where the previous piece ended, which is what enforces the order
            // of the pieces.
            const qsizetype found = html.indexOf(piece, at);
            EXPECT_GE(found, 0) << c.name << ": " << piece.toStdString() << " in " << html.toStdString();
            // A missing piece leaves the start unchanged, so the later pieces are still checked
            // from the same place.
            if (found >= 0)
                at = found + piece.size();
        }
        // These are checked against the whole HTML, in any position.
        for (const QString& piece : c.absent)
            EXPECT_FALSE(html.contains(piece)) << c.name << ": " << piece.toStdString() << " in " << html.toStdString();
    }
}

}  // namespace
}  // namespace davu
