/*
 * Writes an invoice's delivery signature as a PNG, headless. runSignature signs on like the PDF
 * mode, reads the version and custom code from the system master record, and opens the invoice
 * queries. It then applies ReadInvoiceSignature's verdict and renders the points through
 * DisplaySignImage and ui::signatureImage. As in the PDF mode, exceptions are collected into the
 * port's error list, the connection is closed, and collected errors override any status chosen
 * inside the try.
 */
#include "davu/signature.h"

#include "core/errors.h"
#include "corp/arqueries.h"
#include "corp/signature.h"
#include "data/tdmsy.h"
#include "davu/headlessport.h"
#include "net/connection.h"
#include "ui/receivables/signatureimage.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace davu {

// No value is checked here; an absent --app gives an empty name, which leaves the connection's own
// application name in place.
SignatureOptions signatureOptionsFrom(const cli::Invocation& inv)
{
    SignatureOptions o;
    o.invoice = inv.value(u"--signature"_qs);
    o.out = inv.value(u"--out"_qs);
    o.user = inv.value(u"--user"_qs);
    o.app = inv.value(u"--app"_qs);
    return o;
}

namespace {

// QSaveFile writes beside the target and renames only on commit, so a failed open, encode or
// commit leaves no partial PNG. Each failure throws an Error naming the native path, which
// runSignature collects.
void writePng(const QImage& image, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "PNG") || !f.commit())
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
}

}  // namespace

int runSignature(const QString& programPath, const QStringList& sessionArgs, const SignatureOptions& options,
                 QTextStream& passwordIn, QTextStream& err)
{
    QString password = readPasswordLine(passwordIn);

    TdmSY sy;
    Connection connection;
    if (!options.app.isEmpty())
        connection.setAppName(options.app);
    HeadlessPort port(options.user, password);
    password.fill(u'\0');

    switch (signOnHeadless(connection, sy, port, programPath, sessionArgs)) {
    case HeadlessSignOn::Ready: break;
    case HeadlessSignOn::Refused: reportRefused(port, err, options.user); return kSignatureRefused;
    case HeadlessSignOn::Failed: reportHeadless(port, err, "signature failed"); return kSignatureFailed;
    }

    // The status starts as failed so that an exception leaves it unchanged, although collected
    // errors return kSignatureFailed anyway.
    int status = kSignatureFailed;
    try {
        // The version and custom code from the system master record feed both the invoice queries
        // and the signature rules.
        const QString version = sy.qrecSyMaster.value(u"Version Number").toText();
        const QString custom = sy.qrecSyMaster.value(u"Custom Code").toText();
        InvoiceQueries q;
        q.open(&connection, options.invoice, sy.OvGetAppName(), version);
        const InvoiceSignature s = ReadInvoiceSignature(q, version, custom);
        // There are three outcomes: a verdict other than Shown gives status 3 with the verdict's
        // text; a Shown verdict whose record yields no bitmap also gives 3; otherwise the PNG is
        // written and the status is 0.
        if (s.verdict != InvoiceSignature::Verdict::Shown) {
            err << "davu: no signature for invoice " << options.invoice << ": " << SignatureVerdictText(s.verdict)
                << ".\n";
            status = kSignatureNone;
        } else if (const auto bitmap = DisplaySignImage(s.blob, s.points)) {
            writePng(ui::signatureImage(*bitmap), options.out);
            status = kSignatureWritten;
        } else {
            err << "davu: no signature for invoice " << options.invoice << ": the signature record holds no points.\n";
            status = kSignatureNone;
        }
    } catch (const Error& e) {
        port.errors << e.text();
    } catch (const std::exception& e) {
        port.errors << QString::fromLocal8Bit(e.what());
    }
    connection.closeAndWait();
    if (!port.errors.isEmpty()) {
        reportHeadless(port, err, "signature failed");
        return kSignatureFailed;
    }
    reportHeadless(port, err, "");
    // The stream is flushed so that the verdict or the empty-points message is out before the
    // process exits.
    err.flush();
    return status;
}

}  // namespace davu
