// The headless export: `davu [site] --export DIR --user NAME --password-stdin
// [--as-of YYYY-MM-DD] [--ca FILE]` signs on exactly as the program does (locator,
// connection, sign-on rules, start-up sequence), downloads products, product
// history and pending orders as showing their pages would, and writes the five
// local tables as CSV and the purchase summary as JSON into DIR. No window; the
// window texts are discarded, errors and warnings go to standard error.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace davu {

struct ExportOptions {
    QString dir;
    QString user;
    QDate asOf;  // invalid: today
};

// Exit statuses of the export.
enum ExportStatus : int {
    kExportOk = 0,
    kExportFailed = 1,      // a query failed, the connection was lost or a file could not be written
    kExportUsage = 2,       // bad command line
    kExportRefused = 3,     // the server refused the sign-on or the session
};

// True when the arguments (after the program) ask for the export.
bool wantsExport(const QStringList& args);

// Reads the export options; nullopt with `error` set on a bad command line.
std::optional<ExportOptions> parseExportOptions(const QStringList& args, QString& error);

// Runs the export; the password is read from `passwordIn` (one line). Needs a
// QCoreApplication. Messages for the user go to `err`.
int runExport(const QString& programPath, const QStringList& args, const ExportOptions& options,
              QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
