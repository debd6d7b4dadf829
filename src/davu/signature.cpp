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

bool wantsSignature(const QStringList& args)
{
    for (const QString& a : args)
        if (a == u"--signature" || a.startsWith(u"--signature="))
            return true;
    return false;
}

std::optional<SignatureOptions> parseSignatureOptions(const QStringList& args, QString& error)
{
    SignatureOptions o;
    bool present = false;
    o.invoice = headlessOption(args, u"--signature"_qs, present);
    if (o.invoice.isEmpty() || o.invoice.startsWith(u"--")) {
        error = u"--signature needs an invoice number."_qs;
        return std::nullopt;
    }
    o.out = headlessOption(args, u"--out"_qs, present);
    if (o.out.isEmpty() || o.out.startsWith(u"--")) {
        error = u"--signature needs --out FILE.png."_qs;
        return std::nullopt;
    }
    o.user = headlessOption(args, u"--user"_qs, present);
    if (o.user.isEmpty() || o.user.startsWith(u"--")) {
        error = u"--signature needs --user NAME."_qs;
        return std::nullopt;
    }
    if (!args.contains(u"--password-stdin"_qs)) {
        error = u"--signature needs --password-stdin (the password is read from standard input)."_qs;
        return std::nullopt;
    }
    o.app = headlessOption(args, u"--app"_qs, present);
    if (present && (o.app.isEmpty() || o.app.startsWith(u"--"))) {
        error = u"--app needs an application name."_qs;
        return std::nullopt;
    }
    return o;
}

namespace {

void writePng(const QImage& image, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "PNG") || !f.commit())
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
}

}  // namespace

int runSignature(const QString& programPath, const QStringList& args, const SignatureOptions& options,
                 QTextStream& passwordIn, QTextStream& err)
{
    QString password = passwordIn.readLine();
    if (password.endsWith(u'\r'))
        password.chop(1);

    TdmSY sy;
    Connection connection;
    if (!options.app.isEmpty())
        connection.setAppName(options.app);
    HeadlessPort port(options.user, password);
    password.fill(u'\0');

    const auto report = [&](const char* what) {
        for (const QString& w : port.warnings)
            err << "davu: warning: " << w << '\n';
        for (const QString& e : port.errors)
            err << "davu: " << what << ": " << e << '\n';
        err.flush();
    };

    switch (signOnHeadless(connection, sy, port, programPath, args)) {
    case HeadlessSignOn::Ready: break;
    case HeadlessSignOn::Refused:
        report("sign-on");
        err << "davu: the server refused the sign-on of " << options.user << ".\n";
        err.flush();
        return kSignatureRefused;
    case HeadlessSignOn::Failed: report("signature failed"); return kSignatureFailed;
    }

    int status = kSignatureFailed;
    try {
        const QString version = sy.qrecSyMaster.value(u"Version Number").toText();
        const QString custom = sy.qrecSyMaster.value(u"Custom Code").toText();
        InvoiceQueries q;
        q.open(&connection, options.invoice, sy.OvGetAppName(), version);
        const InvoiceSignature s = ReadInvoiceSignature(q, version, custom);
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
        report("signature failed");
        return kSignatureFailed;
    }
    report("");
    err.flush();
    return status;
}

}  // namespace davu
