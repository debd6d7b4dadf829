/*
 * Implements the shared text helpers. Each one works only on its arguments; the one piece of
 * shared state is the random generator, seeded on first use, that MakeTempFileName draws from
 * before it falls back to searching in order.
 */
#include "core/text.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <random>

namespace davu {

bool SplitAt(const QString& text, const QString& delimiter, QString& before, QString& after)
{
    // An empty delimiter is refused here, so both outputs stay untouched just as when the
    // delimiter is not found.
    if (delimiter.isEmpty())
        return false;
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0)
        return false;
    // Read both parts before assigning: the caller may pass `text` itself as an output.
    QString head = text.left(at);
    QString tail = text.mid(at + delimiter.size());
    before = std::move(head);
    after = std::move(tail);
    return true;
}

QString AddTrailingSlash(const QString& text)
{
    if (text.isEmpty() || text.endsWith(u'/'))
        return text;
    return text + u'/';
}

QString CleanCode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        char16_t u = c.unicode();
        // Only ASCII a to z are upper-cased; other letters reach the keep test unchanged and are
        // dropped, so "ab-1 é" becomes "AB-1".
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        const bool keep =
            (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'#' || u == u'$' || u == u'-' || u == u'_';
        if (keep)
            out.append(QChar(u));
    }
    return out;
}

namespace {
// Both the random draws and the search in order use numbers 0 to 64999.
constexpr int kTempNumbers = 65000;

std::mt19937& tempNameGenerator()
{
    // Seeded once, on first use, so names differ between runs.
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}
}  // namespace

QString MakeTempFileName(const QString& folder, const QString& prefix, const QString& extension)
{
    QString dir = folder;
    // A folder already ending in either kind of slash is used as it is; otherwise the platform's
    // native separator is added.
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += QDir::separator();
    const QString head = dir + prefix.left(3);
    const QString tail = extension.isEmpty() ? QString() : u'.' + extension;
    std::uniform_int_distribution<int> draw(0, kTempNumbers - 1);
    // Up to 1000 random draws, each checked against the file system, before the search in order
    // below.
    for (int tries = 0; tries < 1000; ++tries) {
        const QString name = head + QString::number(draw(tempNameGenerator())) + tail;
        if (!QFileInfo::exists(name))
            return name;
    }
    // A folder this crowded is searched in order rather than drawn from forever.
    for (int n = 0; n < kTempNumbers; ++n) {
        const QString name = head + QString::number(n) + tail;
        if (!QFileInfo::exists(name))
            return name;
    }
    throw Error(QStringLiteral("No free temporary file name of the form %1<number>%2").arg(head, tail));
}

bool IsRemoteAddress(const QString& address, const QString& prefix)
{
    return address.left(prefix.size()) != prefix && address != QLatin1String("127.0.0.1");
}

QString QuoteSqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace davu
