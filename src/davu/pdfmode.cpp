/*
 * Parses the --pdf command line into PdfOptions and runs the headless export of one invoice or
 * customer statement. runPdf reads the password line, signs on through signOnHeadless, calls the
 * report routine for the chosen kind, closes the connection and turns the outcome into an exit
 * status. Exceptions from the report code are caught into the port's error list, so the connection
 * is closed before anything is reported. The status is picked in this order: sign-on result, then
 * collected errors, then whether the document was found.
 */
#include "davu/pdfmode.h"

#include "core/errors.h"
#include "data/tdmsy.h"
#include "davu/headlessport.h"
#include "net/connection.h"
#include "reports/pdfdocuments.h"

#include <QTextStream>

namespace davu {

std::optional<PdfOptions> pdfOptionsFrom(const cli::Invocation& invocation, QString& error)
{
    PdfOptions o;
    const QString what = invocation.value(u"--pdf"_qs);
    // "invoice:" is 8 characters and "statement:" is 10, so mid() keeps what follows the colon.
    // For example, "statement:C100" gives the key "C100".
    if (what.startsWith(u"invoice:")) {
        o.kind = PdfOptions::Kind::Invoice;
        o.key = what.mid(8);
    } else if (what.startsWith(u"statement:")) {
        o.kind = PdfOptions::Kind::Statement;
        o.key = what.mid(10);
    }
    // An empty key covers both an unknown prefix and a known prefix with nothing after it, so both
    // get the same message.
    if (o.key.isEmpty()) {
        error = u"--pdf needs invoice:NUMBER or statement:ACCOUNT, not \"%1\"."_qs.arg(what);
        return std::nullopt;
    }
    o.out = invocation.value(u"--out"_qs);
    o.user = invocation.value(u"--user"_qs);
    if (o.out.isEmpty() || o.user.isEmpty()) {
        error = u"--pdf needs --out FILE.pdf and --user NAME."_qs;
        return std::nullopt;
    }
    if (invocation.has(u"--app"_qs)) {
        o.app = invocation.value(u"--app"_qs);
        if (o.app.isEmpty()) {
            error = u"--app needs an application name."_qs;
            return std::nullopt;
        }
    }
    if (invocation.has(u"--as-of"_qs)) {
        const QString asOf = invocation.value(u"--as-of"_qs);
        o.asOf = QDate::fromString(asOf, Qt::ISODate);
        // A valid parse is not enough on its own: the text must also be exactly ten characters
        // long, the length of YYYY-MM-DD.
        if (!o.asOf.isValid() || asOf.size() != 10) {
            error = u"--as-of needs a date as YYYY-MM-DD, not \"%1\"."_qs.arg(asOf);
            return std::nullopt;
        }
    }
    return o;
}

int runPdf(const QString& programPath, const QStringList& args, const PdfOptions& options, QTextStream& passwordIn,
           QTextStream& err)
{
    // The password is read before anything else. The local copy is overwritten with zero
    // characters as soon as the port has been built from it.
    QString password = readPasswordLine(passwordIn);

    Connection connection;
    if (!options.app.isEmpty())
        connection.setAppName(options.app);
    TdmSY sy;
    HeadlessPort port(options.user, password);
    password.fill(u'\0');

    // A refused sign-on exits with kPdfRefused (4) and any other sign-on failure with kPdfFailed.
    // Both return before a document is attempted.
    switch (signOnHeadless(connection, sy, port, programPath, args)) {
    case HeadlessSignOn::Ready: break;
    case HeadlessSignOn::Refused: reportRefused(port, err, options.user); return kPdfRefused;
    case HeadlessSignOn::Failed: reportHeadless(port, err, "pdf failed"); return kPdfFailed;
    }

    bool found = false;
    try {
        // Only the statement routine takes asOf, and an invalid date means today. A false result
        // means the number or account is not on file.
        found = options.kind == PdfOptions::Kind::Invoice
                    ? SaveInvoicePdf(sy, options.key, options.out)
                    : SaveStatementPdf(sy, options.key, options.out, options.asOf);
    } catch (const Error& e) {
        port.errors << e.text();
    } catch (const std::exception& e) {
        port.errors << QString::fromLocal8Bit(e.what());
    }
    // The connection is closed on every path past the sign-on, because both exception kinds were
    // caught above.
    connection.closeAndWait();
    if (!port.errors.isEmpty()) {
        reportHeadless(port, err, "pdf failed");
        return kPdfFailed;
    }
    // This is reached only when no error was collected, so a failed query reports failure rather
    // than "not on file".
    if (!found) {
        err << "davu: " << (options.kind == PdfOptions::Kind::Invoice ? "Invoice " : "Customer ") << options.key
            << " is not on file!\n";
        err.flush();
        return kPdfNotOnFile;
    }
    reportHeadless(port, err, "");
    return kPdfOk;
}

}  // namespace davu
