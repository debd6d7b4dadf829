// The demo data generator: fills a database that has the schema with one
// distributor, its corporate accounts and their purchasing history, all
// derived from a seed, so that two runs with the same options give the same
// rows. It is for demonstrations and benchmarks, not for migrating real data.
#pragma once

#include <QDate>
#include <QString>

struct sqlite3;

namespace davu::server {

struct DemoOptions {
    // "small": three corporate accounts of 20 to 60 locations each.
    // "large": the same plus one account of 2,000 locations with 250,000
    // invoices over the last 730 days and 40,000 contracted products.
    QString size = QStringLiteral("small");
    quint64 seed = 1;
    // Folder that receives the invoice logo "InvcLogo.jpg"; empty writes none.
    QString filesDir;
    // Tab-separated sign-ons (kind, login, password, description); empty
    // takes the copy of db/demo-logins.tsv built into the binary.
    QString loginsFile;
    // Day that all dates are relative to; an invalid date means today.
    QDate anchor;
};

// Writes the demo rows in one transaction: all of them or, when anything
// fails, none. Requires the schema (createSchema) and tables without demo
// rows. Throws davu::Error naming what failed.
void loadDemoData(sqlite3* db, const DemoOptions& options);

}  // namespace davu::server
