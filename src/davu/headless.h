// The headless export: `davu [site] --export DIR --user NAME --password-stdin
// [--as-of YYYY-MM-DD] [--ca FILE]` signs on exactly as the program does (locator,
// connection, sign-on rules, start-up sequence), downloads products, product
// history and pending orders as showing their pages would, and writes the five
// local tables as CSV and the purchase summary as JSON into DIR. No window; the
// window texts are discarded, errors and warnings go to standard error.
#pragma once

#include "davu/commandline.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTextStream;

namespace davu {

class TdmCA;
class TdmSY;

struct ExportOptions {
    QString dir;
    bool workbook = false;  // --format xlsx: DIR/export.xlsx instead of the CSV and JSON files
    QString user;
    QDate asOf;  // invalid: today
};

// Exit statuses of the export.
enum ExportStatus : int {
    kExportOk = cli::kExitOk,
    kExportFailed = cli::kExitFailed,    // a query failed, the connection was lost or a file could not be written
    kExportUsage = cli::kExitUsage,      // bad command line
    kExportRefused = cli::kExitRefused,  // the server refused the sign-on or the session
};

// The export's options from the parsed command line; nullopt with `error` set
// when a value is not acceptable (a date that is not YYYY-MM-DD, a format other
// than csv or xlsx).
std::optional<ExportOptions> exportOptionsFrom(const cli::Invocation& invocation, QString& error);

// What a headless mode does once the session has started; returns its exit
// status. Errors it throws end the mode with kExportFailed and their text.
using HeadlessWork = std::function<int(TdmCA& ca, TdmSY& sy, QTextStream& err)>;

// Signs on without a window as the other headless modes do (signOnHeadless in
// davu/headlessport.h: options.user, the password read from `passwordIn`), then,
// with options.asOf as today, runs the start-up sequence and `work`; closes the connection afterwards. A refused
// sign-on gives kExportRefused, a failure (reported as "davu: <failure>: <text>") kExportFailed. Needs a
// QCoreApplication. `options.dir` is not used. `refusedStatus` is the exit status of a refused sign-on.
int runHeadless(const QString& programPath, const QStringList& args, const ExportOptions& options,
                QTextStream& passwordIn, QTextStream& err, const char* failure, const HeadlessWork& work,
                int refusedStatus = kExportRefused);

// Runs the export; the password is read from `passwordIn` (one line). `args`
// are what the locator reads (site, --ca). Needs a QCoreApplication. Messages
// for the user go to `err`.
int runExport(const QString& programPath, const QStringList& args, const ExportOptions& options,
              QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
