/*
 * Builds the demo catalogue files from the item master and points the system master at a web
 * server. writeDemoWebCatalogue reads item rows in a fixed order through a read-only Db and uses
 * each row's position modulo ten to choose its files. It renders each file with picture() or pdf()
 * and stores it with writeFile(). pointDemoAtWebServer opens the database writable and updates the
 * catalogue settings through SqlStatement. Both throw Error on failure.
 */
#include "server/db/demowebcat.h"

#include "core/errors.h"
#include "core/text.h"
#include "server/db/sqlstatement.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <sqlite3.h>

namespace davu::server {

namespace {

// Opens only an existing file, since no create flag is passed, either read-only or read-write. A
// locked database is retried for up to ten seconds before a statement reports busy.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path, bool write)
    {
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK)
            throw Error(
                QStringLiteral("cannot open the database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_busy_timeout(db, 10000);
    }
    ~Db() { sqlite3_close(db); }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed or short write
    // leaves any earlier file in place. The nested supplier and part folders are made first.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// A small product shot: a box in the supplier's colour with the part number's
// stripes, so that every picture differs.
QByteArray picture(const QString& supplier, const QString& part)
{
    QImage img(240, 240, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 247));
    // The low six bits of this hash choose which stripes appear, so items of one supplier still
    // differ. The hue depends on the supplier alone.
    const uint hash = qHash(supplier + part);
    const QColor colour = QColor::fromHsv(int(qHash(supplier) % 360), 120, 200);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 3));
    p.setBrush(colour);
    p.drawRoundedRect(50, 60, 140, 120, 12, 12);
    p.setBrush(colour.lighter(130));
    const QPointF lid[4] = {{50, 60}, {80, 30}, {220, 30}, {190, 60}};
    p.drawPolygon(lid, 4);
    const QPointF side[4] = {{190, 60}, {220, 30}, {220, 150}, {190, 180}};
    p.setBrush(colour.darker(120));
    p.drawPolygon(side, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 180));
    for (int i = 0; i < 6; ++i)
        if (hash & (1u << i))
            p.drawRect(62 + i * 20, 150, 12, 20);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 85);
    return bytes;
}

// A one-page PDF with a title and a few lines of text (Helvetica, no embedded font).
QByteArray pdf(const QString& title, const QStringList& lines)
{
    auto escape = [](QString s) {
        // Backslashes are doubled before parentheses are escaped; in the other order, the
        // backslashes added for parentheses would be doubled too. toLatin1 turns characters
        // outside Latin-1 into '?'.
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('('), QStringLiteral("\\("))
            .replace(QLatin1Char(')'), QStringLiteral("\\)"));
        return s.toLatin1();
    };
    QByteArray content = "BT /F1 20 Tf 72 720 Td (" + escape(title) + ") Tj ET\n";
    int y = 680;
    for (const QString& l : lines) {
        content += "BT /F1 12 Tf 72 " + QByteArray::number(y) + " Td (" + escape(l) + ") Tj ET\n";
        y -= 18;
    }
    // Objects are numbered by their position (1 catalogue, 2 pages, 3 page, 4 contents, 5 font),
    // and the references inside them use those numbers, so this order must not change.
    const QByteArrayList objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts free entry 0 as well, so five objects give 6. startxref gives the byte offset
    // of the xref keyword recorded above.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString column(sqlite3_stmt* st, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QString::fromUtf8(t) : QString();
}

}  // namespace

WebCatalogueCounts writeDemoWebCatalogue(const QString& dbPath, const QString& dir)
{
    Db db(dbPath, false);
    sqlite3_stmt* st = nullptr;
    // Ordering by product and size fixes the row sequence, and with it which items land on each
    // position modulo ten, for the same data.
    if (sqlite3_prepare_v2(db.db,
                           R"(SELECT Supplier, "Supplier Part #", "Item Description", "MSDS Reqd?", "MSDS Code"
                              FROM IC_ITEMS ORDER BY "Prod Code", "Size Code")",
                           -1, &st, nullptr)
        != SQLITE_OK)
        throw Error(QStringLiteral("reading the item master failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.db))));
    WebCatalogueCounts counts;
    const QString intranet = QDir(dir).filePath(QStringLiteral("intranet"));
    const QString pub = QDir(dir).filePath(QStringLiteral("public"));
    int n = 0;
    try {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString supplier = CleanCode(column(st, 0));
            const QString part = CleanCode(column(st, 1));
            const QString description = column(st, 2);
            // which counts every row, including rows later skipped as missing. For example, the
            // fourteenth row (n = 13) gets which 3 and so no picture or brochure.
            const int which = n++ % 10;
            // The sheet is written before the missing check, so a row left out of the catalogue
            // can still get one. Its file name uses the uncleaned code, and rows sharing a code
            // rewrite the same file, each one adding to the count.
            if (column(st, 3) == u"Y" && !column(st, 4).isEmpty() && which != 7) {
                writeFile(QDir(intranet).filePath(QStringLiteral("msds/") + column(st, 4) + QStringLiteral(".pdf")),
                          pdf(QStringLiteral("Safety Data Sheet ") + column(st, 4),
                              {description, QStringLiteral("Supplier %1, part %2").arg(supplier, part),
                               QStringLiteral("Handle with gloves. Keep away from heat."),
                               QStringLiteral("In case of contact with eyes, rinse with water.")}));
                ++counts.safetySheets;
            }
            if (supplier.isEmpty() || part.isEmpty() || which == 3) {
                ++counts.missing;  // the catalogue lacks this item
                continue;
            }
            const QString path = supplier + QLatin1Char('/') + part + QLatin1Char('/') + part;
            const QByteArray jpeg = picture(supplier, part);
            const QByteArray brochure = pdf(description, {QStringLiteral("Product brochure"),
                                                          QStringLiteral("Supplier %1, part %2").arg(supplier, part),
                                                          QStringLiteral("Ask your representative for pricing.")});
            // Most items are on both servers; every tenth only on the public one,
            // every tenth but one only on the intranet.
            for (const QString& root : {intranet, pub}) {
                if ((which == 5 && root == intranet) || (which == 6 && root == pub))
                    continue;
                writeFile(QDir(root).filePath(path + QStringLiteral(".jpg")), jpeg);
                writeFile(QDir(root).filePath(path + QStringLiteral(".pdf")), brochure);
            }
            ++counts.pictures;
            ++counts.brochures;
        }
    } catch (...) {
        // The statement is finalized before the rethrow, as on the normal path below, so that Db's
        // destructor closes a connection that has no open statement.
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    return counts;
}

void pointDemoAtWebServer(const QString& dbPath, const QString& baseUrl)
{
    // The UPDATE has no WHERE clause, so every row of SY_Mastr gets these settings.
    Db db(dbPath, true);
    const QString base = AddTrailingSlash(baseUrl);
    SqlStatement update(db.db,
                        R"(UPDATE SY_Mastr SET WebCatSysFlag = 'Y', WebCatLocalSysFlag = 'Y',
                             WebCat_Intranet_Server = ?, WebCatServerLANAddress = ?, WebCat_Public_Server = ?,
                             LocalIPNetworkMask = ?, CompanyWebAddress = ?,
                             WebCatShowItemComments = 'Y', WebCatShowItemVendorInfo = 'Y',
                             WebCatShowItemNotes = 'Y')",
                        "the web catalogue settings");
    // Values are bound in placeholder order: the intranet server and the LAN address both get the
    // intranet URL, then come the public URL, the text 127.0.0. as the network mask, and base as
    // the company address.
    update.text(base + QStringLiteral("webcat/intranet/")).text(base + QStringLiteral("webcat/intranet/"));
    update.text(base + QStringLiteral("webcat/public/")).text(QStringLiteral("127.0.0.")).text(base);
    update.run();
}

}  // namespace davu::server
