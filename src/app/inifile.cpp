/*
 * Parses INI text into a list of lines kept verbatim, so that a write can change one line and
 * leave every other line as it was. load decodes the file and splits it into lines. sectionBody
 * finds the line range of a section, and both value and setValue search only that range. save
 * joins the lines with the file's original line ending and commits through a save file.
 */
#include "app/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace davu {

namespace {

// Bigger than any INI file the program deals with; a larger file is not one.
constexpr qint64 kMaxIniBytes = 1 << 20;

bool isComment(const QString& trimmed) { return trimmed.startsWith(u';') || trimmed.startsWith(u'#'); }

// "[Name]" → Name; empty when the line is not a section header.
QString sectionName(const QString& trimmed)
{
    if (!trimmed.startsWith(u'['))
        return {};
    const qsizetype close = trimmed.indexOf(u']');
    // Index 0 holds the '[', so a found bracket is at 1 or later and -1 means there is none; "[]"
    // gives an empty name.
    if (close < 1)
        return {};
    return trimmed.mid(1, close - 1).trimmed();
}

bool isSectionHeader(const QString& trimmed) { return trimmed.startsWith(u'[') && trimmed.indexOf(u']') > 0; }

bool splitKey(const QString& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    // Only one pair is stripped: "x" in quotes becomes x, doubled quotes keep their inner pair,
    // and a lone quote (size 1) stays.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return !key.isEmpty();
}

}  // namespace

IniFile IniFile::load(const QString& path)
{
    IniFile ini;
    QFile f(path);
    // The size is checked before reading, so a file over 1 MiB (1048576 bytes) reads as empty
    // rather than cut short.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxIniBytes)
        return ini;
    const QByteArray bytes = f.read(kMaxIniBytes);
    if (bytes.contains('\0'))
        return ini;  // not text
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are decoded as Latin-1, which maps every byte, so the file
    // always yields text.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // A single CRLF anywhere makes save end every line with CRLF.
    ini.crlf_ = bytes.contains("\r\n");
    text.remove(u'\r');
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ini.lines_ = text.split(u'\n');
    // A trailing newline leaves an empty last piece; dropping it stops save, which ends every line
    // with a terminator, from adding a blank line on each round trip.
    if (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty())
        ini.lines_.removeLast();
    return ini;
}

void IniFile::sectionBody(const QString& section, int& begin, int& end) const
{
    begin = -1;
    end = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (!isSectionHeader(t))
            continue;
        // The first header after the matched one ends the body, so a later section with the same
        // name is never searched.
        if (begin >= 0) {
            end = i;
            return;
        }
        if (sectionName(t).compare(section, Qt::CaseInsensitive) == 0)
            begin = i + 1;
    }
    if (begin >= 0)
        end = int(lines_.size());
}

QString IniFile::value(const QString& section, const QString& key, bool* found) const
{
    if (found)
        *found = false;
    int begin, end;
    sectionBody(section, begin, end);
    // begin of -1 skips the loop, so a missing section reads as empty text with found false.
    for (int i = begin; i >= 0 && i < end; ++i) {
        const QString t = lines_[i].trimmed();
        QString k, v;
        if (isComment(t) || !splitKey(t, k, v))
            continue;
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return v;
        }
    }
    return {};
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + u'=' + value;
    int begin, end;
    sectionBody(section, begin, end);
    if (begin < 0) {
        // Adds a blank separator line unless the file is empty or already ends with a blank line.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(u'[' + section + u']');
        lines_.append(line);
        return;
    }
    int lastContent = begin - 1;
    for (int i = begin; i < end; ++i) {
        const QString t = lines_[i].trimmed();
        if (t.isEmpty())
            continue;
        lastContent = i;
        QString k, v;
        if (!isComment(t) && splitKey(t, k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines_[i] = line;
            return;
        }
    }
    // The key goes after the section's last non-blank line, comments included, so blank lines
    // before the next header stay between sections; an empty section gets it right after the
    // header.
    lines_.insert(lastContent + 1, line);
}

bool IniFile::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString& l : lines_)
        text += l + eol;
    f.write(text.toUtf8());
    // The target is replaced only when commit succeeds; a failed write leaves the old file
    // untouched.
    return f.commit();
}

}  // namespace davu
