// Headless documents: `davu [SITE] --pdf invoice:NUMBER|statement:ACCOUNT --out
// FILE.pdf --user NAME --password-stdin [--app NAME] [--as-of YYYY-MM-DD]
// [--ca FILE]` signs on as the program does (locator, connection, sign-on rules)
// and writes one invoice or customer statement as PDF through the same report
// module the windows use. `--as-of` fixes the statement's print date. No window.
#pragma once

#include "davu/commandline.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace davu {

struct PdfOptions {
    enum class Kind { Invoice, Statement };
    Kind kind = Kind::Invoice;
    QString key;  // invoice number or customer account
    QString out;
    QString user;
    QString app;  // empty: the program's own application name
    QDate asOf;   // invalid: today
};

// Exit statuses of --pdf: those of every mode, except that 3 means "not on
// file" here, so a refused sign-on has a code of its own.
enum PdfStatus : int {
    kPdfOk = cli::kExitOk,
    kPdfFailed = cli::kExitFailed,  // a query failed, the connection was lost or the file could not be written
    kPdfUsage = cli::kExitUsage,    // bad command line
    kPdfNotOnFile = 3,              // the invoice or account is not on file; nothing written
    kPdfRefused = 4,                // the server refused the sign-on or the session
};

// The options of the --pdf form, as the command line parser found them;
// nullopt with `error` set when a value is wrong.
std::optional<PdfOptions> pdfOptionsFrom(const cli::Invocation& invocation, QString& error);

// Needs a QGuiApplication (fonts). The password is one line of `passwordIn`;
// `args` are the arguments the server locator reads (site, --ca).
int runPdf(const QString& programPath, const QStringList& args, const PdfOptions& options, QTextStream& passwordIn,
           QTextStream& err);

}  // namespace davu
