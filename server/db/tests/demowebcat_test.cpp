// The demo web catalogue: documents where the client looks for them, some items
// left out, safety data sheets for the items that need one, and the system
// master pointed at the web server.
#include "server/db/demodata.h"
#include "server/db/demowebcat.h"
#include "server/db/schema.h"

#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Opens the file afresh on each call, so it sees what other connections wrote. Each row's columns
// are joined with '|', and a NULL column becomes an empty string.
QStringList rows(const QString& dbPath, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        out << cols.join('|');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST(DemoWebCatalogue, LaysTheDocumentsOutAsTheClientLooksForThem)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("demo.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &db), SQLITE_OK);
        davu::server::createSchema(db);
        davu::server::DemoOptions options;
        options.seed = 1;
        davu::server::loadDemoData(db, options);
        sqlite3_close(db);
    }
    const auto counts = davu::server::writeDemoWebCatalogue(dbPath, dir.filePath("webcat"));
    EXPECT_GT(counts.pictures, 0);
    EXPECT_GT(counts.missing, 0) << "some items are left out";
    EXPECT_GT(counts.safetySheets, 0);

    int found = 0, absent = 0;
    for (const QString& row : rows(dbPath, R"(SELECT Supplier, "Supplier Part #" FROM IC_ITEMS)")) {
        const QStringList c = row.split('|');
        const QString part = davu::CleanCode(c[1]);
        // The client's layout is supplier, then part as both a folder and a file name, each passed
        // through CleanCode.
        const QString path = davu::CleanCode(c[0]) + "/" + part + "/" + part;
        // An item counts as found when its picture is in either the intranet or the public tree.
        const bool there = QFile::exists(dir.filePath("webcat/intranet/" + path + ".jpg"))
                           || QFile::exists(dir.filePath("webcat/public/" + path + ".jpg"));
        there ? ++found : ++absent;
        // Only intranet pictures are checked: the file must be JPEG, with a PDF beside it whose
        // header is "%PDF-1.4".
        if (there && QFile::exists(dir.filePath("webcat/intranet/" + path + ".jpg"))) {
            QImageReader jpeg(dir.filePath("webcat/intranet/" + path + ".jpg"));
            EXPECT_EQ(jpeg.format(), "jpeg");
            QFile pdf(dir.filePath("webcat/intranet/" + path + ".pdf"));
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.readAll().startsWith("%PDF-1.4"));
        }
    }
    // Together these require each item to be either pictured or missing, just as counts reports.
    EXPECT_EQ(found, counts.pictures);
    EXPECT_EQ(absent, counts.missing);
    // Every file in the msds folder counts as one safety sheet.
    const QStringList sheets = QDir(dir.filePath("webcat/intranet/msds")).entryList(QDir::Files);
    EXPECT_EQ(sheets.size(), counts.safetySheets);

    davu::server::pointDemoAtWebServer(dbPath, "http://127.0.0.1:9380");
    // Both flags become Y. The two servers are the base address plus webcat/intranet/ and
    // webcat/public/, the mask is the host's first three parts with a trailing dot, and the
    // company web address gets a trailing slash.
    EXPECT_EQ(rows(dbPath,
                   "SELECT WebCatSysFlag, WebCatLocalSysFlag, WebCat_Intranet_Server, WebCat_Public_Server, "
                   "LocalIPNetworkMask, CompanyWebAddress FROM SY_Mastr"),
              QStringList{"Y|Y|http://127.0.0.1:9380/webcat/intranet/|http://127.0.0.1:9380/webcat/public/|127.0.0.|"
                          "http://127.0.0.1:9380/"});
}

}  // namespace
