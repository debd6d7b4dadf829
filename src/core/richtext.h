// Rich-text notes: a small RTF reader and the HTML that the notes boxes show.
// The reader keeps what a note needs to be read as written (paragraphs, line
// breaks, tabs, bold, italic, underline and every character, whatever its code
// page) and drops the rest: fonts, colours, sizes, styles, pictures, fields'
// instructions and every control word it does not know are skipped, never
// shown. Pure functions of their input; no state, no window.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace davu {

// A stretch of text with one formatting. Line breaks inside a paragraph are
// U+2028 (LINE SEPARATOR), tabs are "\t".
struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Neighbouring runs never share a formatting; a paragraph may be empty (a blank line).
using TextParagraph = std::vector<TextRun>;

// True when the text is RTF: it begins with "{\rtf" (after nothing, not even blanks).
bool IsRtf(QStringView text);

// The paragraphs of an RTF document. What it covers:
// - groups { } with their formatting scope; text before the first { and after the
//   outermost group ends is ignored, and a document cut short is read up to where it stops;
// - destinations skipped whole: every {\* ...} group, and fonttbl, colortbl, stylesheet,
//   info, pict, object, fldinst, header/footer variants, footnote, listtable and a few more
//   tables writers emit (a field therefore shows its result text);
// - \par, \sect, \page and \row end a paragraph; \line is a line break; \tab and \cell a tab;
// - \b \i \ul (\ulw, \uldb) with their 0 forms, \ulnone, \plain; \v hides text;
// - \uN (negative N counted from 65536, surrogate pairs joined) followed by its \ucN
//   fallback, which is skipped (a text character, a \'hh or a control word each counts
//   as one; a brace ends the skipping); \uc is kept per group, default 1;
// - \'hh in the code page of the current font (\fN with \fcharsetN or \cpgN in the font
//   table), else the document's (\ansicpgN; \ansi, \mac, \pc, \pca; default 1252);
//   consecutive \'hh are decoded together, so double-byte code pages read whole;
// - \\ \{ \} \~ (no-break space) \_ (no-break hyphen), \- (optional hyphen, dropped),
//   \emdash \endash \bullet \lquote \rquote \ldblquote \rdblquote \emspace \enspace;
//   a backslash before a line break is \par; \binN skips its N bytes;
// - raw line breaks are ignored, as RTF wants; characters outside ASCII in the text are
//   taken as they stand (the database has already decoded the note).
// A trailing paragraph with no text is dropped, so "...\par}" ends with its last line.
std::vector<TextParagraph> ReadRtf(QStringView rtf);

// A note as the read-only notes boxes show it: RTF (IsRtf) read by ReadRtf with its
// formatting, or plain text as it is, line breaks kept; in both, web addresses
// (http://, https://, www.) become links, "www." ones to http://.
QString NotesHtml(QStringView note);

}  // namespace davu
