// The RTF reader is a single pass over the text with a stack of group states;
// no recursion, so nesting depth costs memory only. Bytes written as \'hh are
// gathered until something else comes and then decoded together, so that a
// double-byte character split over two escapes reads as one.
#include "core/richtext.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace davu {

namespace {

// Stands for a line break inside a paragraph; linkedHtml turns it into <br>.
constexpr QChar kLineBreak(0x2028);

// Destinations whose text is never shown, even without \*.
const QSet<QString>& skippedDestinations()
{
    // These names are checked only for the first control word of a group, where apply decides the
    // group's destination.
    static const QSet<QString> names = {
        QStringLiteral("fonttbl"),      QStringLiteral("colortbl"),  QStringLiteral("stylesheet"),
        QStringLiteral("info"),         QStringLiteral("pict"),      QStringLiteral("object"),
        QStringLiteral("fldinst"),      QStringLiteral("header"),    QStringLiteral("headerl"),
        QStringLiteral("headerr"),      QStringLiteral("headerf"),   QStringLiteral("footer"),
        QStringLiteral("footerl"),      QStringLiteral("footerr"),   QStringLiteral("footerf"),
        QStringLiteral("footnote"),     QStringLiteral("listtable"), QStringLiteral("listoverridetable"),
        QStringLiteral("revtbl"),       QStringLiteral("rsidtbl"),   QStringLiteral("filetbl"),
        QStringLiteral("xmlnstbl"),     QStringLiteral("themedata"), QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"), QStringLiteral("generator"),
        QStringLiteral("pn"),           QStringLiteral("template"),  QStringLiteral("private"),
    };
    return names;
}

// Control words that stand for one character.
char16_t characterWord(QStringView word)
{
    // An unknown word gives 0, which apply takes to mean "not a character word".
    static const QHash<QString, char16_t> chars = {
        {QStringLiteral("tab"), u'\t'},        {QStringLiteral("cell"), u'\t'},
        {QStringLiteral("line"), 0x2028},      {QStringLiteral("emdash"), 0x2014},
        {QStringLiteral("endash"), 0x2013},    {QStringLiteral("bullet"), 0x2022},
        {QStringLiteral("lquote"), 0x2018},    {QStringLiteral("rquote"), 0x2019},
        {QStringLiteral("ldblquote"), 0x201C}, {QStringLiteral("rdblquote"), 0x201D},
        {QStringLiteral("emspace"), 0x2003},   {QStringLiteral("enspace"), 0x2002},
        {QStringLiteral("qmspace"), 0x2005},
    };
    return chars.value(word.toString(), 0);
}

// The Windows code page of a font character set (\fcharsetN); 0 for "the document's".
int charsetCodePage(int charset)
{
    // A result of 0 makes codePage() fall back to the document's page from \ansicpg, \mac, \pc or
    // \pca.
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;  // ANSI, default, symbol and the rest
    }
}

QByteArray codePageName(int codePage)
{
    // Turns a code page number into a codec name for QStringDecoder; any number not listed becomes
    // "windows-N".
    switch (codePage) {
    case 65001: return "UTF-8";
    case 10000: return "macintosh";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 1361: return "johab";
    case 437:
    case 850:
    case 852:
    case 866: return "IBM" + QByteArray::number(codePage);
    default: return "windows-" + QByteArray::number(codePage);
    }
}

QString decodeBytes(const QByteArray& bytes, int codePage)
{
    QStringDecoder decoder(codePageName(codePage).constData());
    // When the platform has no codec under that name, the bytes are decoded as Latin-1, so they
    // still show up as text.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder(bytes);
}

// Text is shown, FontTable is read only for each font's code page, and Skip is dropped.
enum class Destination { Text, FontTable, Skip };

// openGroup pushes a copy of the enclosing state, so an inner group inherits the formatting and
// closing it restores the outer one.
struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false, italic = false, underline = false, hidden = false;
    int font = -1;
    int fallbackLength = 1;  // \ucN
};

class RtfReader {
public:
    explicit RtfReader(QStringView rtf) : in_(rtf) {}

    std::vector<TextParagraph> read()
    {
        while (at_ < in_.size()) {
            const QChar c = in_[at_++];
            // Anything before the first '{' is ignored.
            if (stack_.empty() && c != u'{')
                continue;  // not yet inside the document
            if (c == u'{') {
                openGroup();
            } else if (c == u'}') {
                // Text after the outermost group closes is not read.
                if (!closeGroup())
                    break;
            } else if (c == u'\\') {
                controlWord();
            } else if (c != u'\r' && c != u'\n') {  // raw line breaks mean nothing in RTF
                // A plain character means a later \* is no longer at the start of its group.
                groupStart_ = false;
                if (!skipFallback())
                    text(QString(c));
            }
        }
        // Bytes still gathered at the end are decoded, and a last paragraph without \par is still
        // kept.
        flushBytes();
        if (!paragraph_.empty())
            paragraphs_.push_back(std::move(paragraph_));
        return std::move(paragraphs_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void openGroup()
    {
        flushBytes();
        fallbackLeft_ = 0;
        stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
        groupStart_ = true;
    }

    // False once the outermost group has closed: the document ends there.
    bool closeGroup()
    {
        flushBytes();
        fallbackLeft_ = 0;
        if (!stack_.empty())
            stack_.pop_back();
        return !stack_.empty();
    }

    // After \uN, the next characters are the fallback for readers without Unicode.
    bool skipFallback()
    {
        if (fallbackLeft_ == 0)
            return false;
        --fallbackLeft_;
        return true;
    }

    void controlWord()
    {
        // Saved before it is cleared, because \* and destination words count only directly after
        // '{'.
        const bool atGroupStart = groupStart_;
        groupStart_ = false;
        if (at_ >= in_.size())
            return;
        const QChar c = in_[at_];
        if (!isAsciiLetter(c)) {
            ++at_;
            controlSymbol(c, atGroupStart);
            return;
        }
        const qsizetype start = at_;
        while (at_ < in_.size() && isAsciiLetter(in_[at_]))
            ++at_;
        const QStringView word = in_.sliced(start, at_ - start);
        bool hasParam = false;
        int param = readParam(hasParam);
        // One space after a control word belongs to the word and is not text.
        if (at_ < in_.size() && in_[at_] == u' ')
            ++at_;

        // Example: "\bin5" skips the next five characters of the input.
        if (word == u"bin") {  // binary data: skipped, and counts as one fallback character
            at_ = std::min(in_.size(), at_ + std::max(param, 0));
            skipFallback();
            return;
        }
        if (skipFallback())
            return;
        // Gathered bytes are decoded before a \f change, so they keep the page they were written
        // in.
        flushBytes();
        apply(word, hasParam, param, atGroupStart);
    }

    void controlSymbol(QChar c, bool atGroupStart)
    {
        if (c == u'*') {
            if (atGroupStart)
                state().destination = Destination::Skip;
            return;
        }
        // hexByte makes its own fallback check, after it has consumed the two digits.
        if (c == u'\'') {
            hexByte();
            return;
        }
        if (skipFallback())
            return;
        flushBytes();
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}': text(QString(c)); break;
        case u'~': text(QString(QChar(0x00A0))); break;
        case u'_': text(QString(QChar(0x2011))); break;
        case u'\r':
        case u'\n': endParagraph(); break;
        default: break;  // \- optional hyphen, \| \: and the like
        }
    }

    void hexByte()
    {
        int value = 0, digits = 0;
        // Exactly two hex digits are needed; "\'e" followed by a non-hex character adds nothing.
        for (; digits < 2 && at_ < in_.size() && hexDigit(in_[at_]) >= 0; ++digits)
            value = value * 16 + hexDigit(in_[at_++]);
        if (digits < 2)
            return;  // a broken escape: nothing to show
        if (skipFallback())
            return;
        if (state().destination != Destination::Text || state().hidden)
            return;
        const int page = codePage();
        // Bytes under a different code page are decoded first, so one batch never mixes pages.
        if (!bytes_.isEmpty() && page != bytesPage_)
            flushBytes();
        bytesPage_ = page;
        bytes_.append(char(value));
    }

    // On success the position moves past the digits; without digits it stays put, so a lone '-' is
    // read as text. Example: "\fs24" gives 24.
    int readParam(bool& hasParam)
    {
        qsizetype p = at_;
        const bool negative = p < in_.size() && in_[p] == u'-';
        if (negative)
            ++p;
        qint64 value = 0;
        qsizetype digits = 0;
        while (p < in_.size() && in_[p].isDigit() && in_[p].unicode() < 128) {
            // Stops growing once large, so a very long number cannot overflow; it is clamped to
            // int below.
            if (value < 100000000000)
                value = value * 10 + (in_[p].unicode() - u'0');
            ++p;
            ++digits;
        }
        hasParam = digits > 0;
        if (!hasParam)
            return 0;
        at_ = p;
        value = std::min<qint64>(value, std::numeric_limits<int>::max());
        return int(negative ? -value : value);
    }

    void apply(QStringView word, bool hasParam, int param, bool atGroupStart)
    {
        GroupState& s = state();
        // "\b" and "\b1" switch on, and "\b0" switches off.
        const bool on = !hasParam || param != 0;
        if (atGroupStart && skippedDestinations().contains(word.toString())) {
            s.destination = word == u"fonttbl" ? Destination::FontTable : Destination::Skip;
            return;
        }
        if (s.destination == Destination::Skip)
            return;
        // Inside the font table, \f names the font that the following \fcharset or \cpg describe.
        // \cpg always replaces the entry and \fcharset only fills an empty one, so \cpg wins in
        // either order.
        if (s.destination == Destination::FontTable) {
            if (word == u"f")
                fontDefined_ = param;
            else if (word == u"fcharset" && !fontPages_.contains(fontDefined_))
                fontPages_.insert(fontDefined_, charsetCodePage(param));
            else if (word == u"cpg")
                fontPages_.insert(fontDefined_, param);
            return;
        }
        if (word == u"ansicpg")
            documentPage_ = param;
        else if (word == u"mac")
            documentPage_ = 10000;
        else if (word == u"pc")
            documentPage_ = 437;
        else if (word == u"pca")
            documentPage_ = 850;
        else if (word == u"deff")
            defaultFont_ = param;
        else if (word == u"f")
            s.font = param;
        else if (word == u"b")
            s.bold = on;
        else if (word == u"i")
            s.italic = on;
        else if (word == u"ul" || word == u"ulw" || word == u"uldb")
            s.underline = on;
        else if (word == u"ulnone")
            s.underline = false;
        else if (word == u"v")
            s.hidden = on;
        else if (word == u"plain")
            s.bold = s.italic = s.underline = s.hidden = false;
        else if (word == u"uc")
            s.fallbackLength = std::max(param, 0);
        else if (word == u"u")
            unicode(param);
        else if (word == u"par" || word == u"sect" || word == u"page" || word == u"row")
            endParagraph();
        else if (const char16_t ch = characterWord(word))
            text(QString(QChar(ch)));
        // Any other word is formatting this reader does not keep.
    }

    void unicode(int param)
    {
        // RTF writes units above 32767 as negatives: -3913 becomes 61623.
        const int unit = param < 0 ? param + 65536 : param;
        if (unit >= 0 && unit <= 0xFFFF)
            text(QString(QChar(char16_t(unit))));
        fallbackLeft_ = state().fallbackLength;
    }

    int codePage() const
    {
        // Without a \f in the group, the \deff font is used; a font with no page entry falls back
        // to the document page, 1252 unless changed.
        const int font = stack_.back().font >= 0 ? stack_.back().font : defaultFont_;
        const int page = fontPages_.value(font, 0);
        return page ? page : documentPage_;
    }

    static int hexDigit(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    static bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    void flushBytes()
    {
        if (bytes_.isEmpty())
            return;
        const QString decoded = decodeBytes(bytes_, bytesPage_);
        bytes_.clear();
        text(decoded);
    }

    void text(const QString& t)
    {
        // Bytes gathered before this text come before it in the paragraph.
        flushBytes();  // bytes gathered so far come first
        const GroupState& s = state();
        if (s.destination != Destination::Text || s.hidden || t.isEmpty())
            return;
        if (!paragraph_.empty()) {
            TextRun& last = paragraph_.back();
            // Text with the same formatting joins the last run, so a paragraph holds one run for
            // each change of formatting.
            if (last.bold == s.bold && last.italic == s.italic && last.underline == s.underline) {
                last.text += t;
                return;
            }
        }
        paragraph_.push_back(TextRun{t, s.bold, s.italic, s.underline});
    }

    void endParagraph()
    {
        // A \par inside the font table or a skipped group does not break the shown text.
        if (stack_.empty() || state().destination != Destination::Text)
            return;
        paragraphs_.push_back(std::move(paragraph_));
        // Moved-from vectors have no guaranteed state; clear() makes paragraph_ empty for the next
        // paragraph.
        paragraph_.clear();
    }

    QStringView in_;
    qsizetype at_ = 0;
    std::vector<GroupState> stack_;
    // True only until the first character or control word after '{'.
    bool groupStart_ = false;
    int fallbackLeft_ = 0;
    int documentPage_ = 1252;
    int defaultFont_ = -1;
    // Font number most recently named inside the font table.
    int fontDefined_ = -1;
    // Maps a font number to its code page; 0 or absent means the document's page.
    QHash<int, int> fontPages_;
    QByteArray bytes_;
    // The code page that bytes_ will be decoded with.
    int bytesPage_ = 1252;
    std::vector<TextParagraph> paragraphs_;
    TextParagraph paragraph_;
};

// Escaped HTML of the text with its web addresses as links; line separators as <br>.
QString linkedHtml(const QString& text)
{
    static const QRegularExpression link(
        QStringLiteral(R"((https?://|www\.)[^\s<>"\x{a0}\x{2028}]+[^\s<>".,;:!?)\]\x{a0}\x{2028}])"),
        QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype at = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        html += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        QString href = m.captured();
        if (href.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            href.prepend(QStringLiteral("http://"));
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), m.captured().toHtmlEscaped());
        at = m.capturedEnd();
    }
    html += text.mid(at).toHtmlEscaped();
    // Escaping leaves the line separator alone, so it can be replaced after escaping.
    return html.replace(kLineBreak, QStringLiteral("<br>"));
}

QString runHtml(const TextRun& run)
{
    QString open, close;
    // Closing tags are prepended, so they close in reverse order: <b><i>...</i></b>.
    if (run.bold)
        open += QStringLiteral("<b>"), close.prepend(QStringLiteral("</b>"));
    if (run.italic)
        open += QStringLiteral("<i>"), close.prepend(QStringLiteral("</i>"));
    if (run.underline)
        open += QStringLiteral("<u>"), close.prepend(QStringLiteral("</u>"));
    return open + linkedHtml(run.text) + close;
}

}  // namespace

// Only the "{\rtf" prefix is checked; the rest is left to the reader.
bool IsRtf(QStringView text) { return text.startsWith(u"{\\rtf"); }

std::vector<TextParagraph> ReadRtf(QStringView rtf) { return RtfReader(rtf).read(); }

QString NotesHtml(QStringView note)
{
    if (!IsRtf(note)) {
        QString text = note.toString();
        // "\r\n" is replaced first, so a Windows line ending becomes one break and not a stray \r
        // followed by a break.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), kLineBreak);
        return linkedHtml(text);
    }
    // pre-wrap: RTF keeps every space and tab it is given.
    QString html;
    for (const TextParagraph& paragraph : ReadRtf(note)) {
        // Margins are removed so that paragraphs sit line by line, as in the RTF.
        html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; white-space:pre-wrap\">");
        for (const TextRun& run : paragraph)
            html += runHtml(run);
        html += QStringLiteral("</p>");
    }
    return html;
}

}  // namespace davu
