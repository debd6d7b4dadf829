// Headless documents: `davu [SITE] --pdf invoice:NUMBER|statement:ACCOUNT --out
// FILE.pdf --user NAME --password-stdin [--app NAME] [--as-of YYYY-MM-DD]
// [--ca FILE]` signs on as the program does (locator, connection, sign-on rules)
// and writes one invoice or customer statement as PDF through the same report
// module the windows use. `--as-of` fixes the statement's print date. No window.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace davu {

struct PdfOptions {
    enum class Kind { Invoice, Statement };
    Kind kind = Kind::Invoice;
    QString key;   // invoice number or customer account
    QString out;
    QString user;
    QString app;   // empty: the program's own application name
    QDate asOf;    // invalid: today
};

// Exit statuses of --pdf.
enum PdfStatus : int {
    kPdfOk = 0,
    kPdfFailed = 1,    // a query failed, the connection was lost or the file could not be written
    kPdfUsage = 2,     // bad command line
    kPdfNotOnFile = 3, // the invoice or account is not on file; nothing written
    kPdfRefused = 4,   // the server refused the sign-on or the session
};

bool wantsPdf(const QStringList& args);
std::optional<PdfOptions> parsePdfOptions(const QStringList& args, QString& error);
inline constexpr char kPdfUsageText[] =
    "usage: davu [site] --pdf invoice:NUMBER|statement:ACCOUNT --out FILE.pdf --user NAME --password-stdin"
    " [--app NAME] [--as-of YYYY-MM-DD] [--ca FILE]";

// Needs a QGuiApplication (fonts). The password is one line of `passwordIn`.
int runPdf(const QString& programPath, const QStringList& args, const PdfOptions& options, QTextStream& passwordIn,
           QTextStream& err);

}  // namespace davu
