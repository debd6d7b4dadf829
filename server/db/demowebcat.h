// The demo distributor's web catalogue: for the items of the item master, the
// pictures (JPEG), brochures and safety data sheets (PDF) laid out as the client
// looks for them, under an intranet root and a public root, and the system
// master pointed at a web server that serves them. Some items are left out on
// purpose, so the demo shows items the catalogue lacks too.
#pragma once

#include <QString>

namespace davu::server {

struct WebCatalogueCounts {
    int pictures = 0;
    int brochures = 0;
    int safetySheets = 0;
    int missing = 0;  // items with no documents at all
};

// Writes `dir`/intranet/SUPPLIER/PART/PART.jpg and .pdf, the same under
// `dir`/public for most items (a few only on one side), and `dir`/intranet/msds/
// CODE.pdf for items that need a safety data sheet. Supplier and part are
// cleaned as the client cleans them. Throws davu::Error when the database
// cannot be read or a file cannot be written.
WebCatalogueCounts writeDemoWebCatalogue(const QString& dbPath, const QString& dir);

// Points the system master's catalogue settings, LAN address, local network
// prefix and company web address at `baseUrl` (e.g. "http://127.0.0.1:9380/"):
// the catalogue roots are baseUrl + "webcat/intranet/" and + "webcat/public/",
// the company site is baseUrl. Throws davu::Error on a database error.
void pointDemoAtWebServer(const QString& dbPath, const QString& baseUrl);

}  // namespace davu::server
