// IniFile: the small INI files that sit beside the program ("[Section]" headers,
// "Key=Value" lines, ";" or "#" comments). Look-ups ignore the case of section
// and key names and take the first match; values are trimmed and lose one pair
// of enclosing double quotes. Writing changes only the lines it must: comments,
// other keys and other sections stay as they were, and the file is replaced
// atomically.
//
// Not a general configuration store: no escapes, no lists, no nesting. A file
// that is missing, unreadable or not text reads as empty, never as an error.
#pragma once

#include <QString>
#include <QStringList>

namespace davu {

class IniFile {
public:
    // Reads `path`; a file that cannot be read gives an empty IniFile.
    static IniFile load(const QString& path);

    // Empty text when the section or key is missing; `found` says which.
    QString value(const QString& section, const QString& key, bool* found = nullptr) const;
    // Replaces the first such key, or adds it at the end of the section (the
    // section is added at the end of the file when missing).
    void setValue(const QString& section, const QString& key, const QString& value);

    // Writes the file atomically. False when it could not be written.
    bool save(const QString& path) const;

    const QStringList& lines() const { return lines_; }

private:
    // Index range [begin, end) of the first section's body; begin = -1 when missing.
    void sectionBody(const QString& section, int& begin, int& end) const;

    QStringList lines_;
    bool crlf_ = false;
};

}  // namespace davu
