#include "davu/pdfmode.h"

#include "app/session.h"
#include "core/errors.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "net/connection.h"
#include "reports/pdfdocuments.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace davu {

namespace {

// No window: texts are dropped, the sign-on prompt answers once (a second
// prompt means the credentials were refused), errors and warnings are kept.
class PdfPort final : public WindowPort {
public:
    PdfPort(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {}
    ~PdfPort() override { password_.fill(u'\0'); }

    QStringList errors, warnings;
    bool terminated = false;
    std::function<void()> onEnd;

    void setCaption(const QString&) override {}
    void setStatusPanel(int, const QString&) override {}
    void setLabel(const QString&, const QString&) override {}
    void setControlEnabled(const QString&, bool) override {}
    void resetOptionGroup(const QString&) override {}
    void setBusy(bool) override {}
    void showWarning(const QString& text) override { warnings << text; }
    void showError(const QString& text) override
    {
        errors << text;
        if (onEnd)
            onEnd();
    }
    bool promptSignOn(QString& user, QString& password) override
    {
        if (prompted_)
            return false;
        prompted_ = true;
        user = user_;
        password = password_;
        password_.fill(u'\0');
        return true;
    }
    void terminate() override
    {
        terminated = true;
        if (onEnd)
            onEnd();
    }

private:
    QString user_, password_;
    bool prompted_ = false;
};

}  // namespace

std::optional<PdfOptions> pdfOptionsFrom(const cli::Invocation& invocation, QString& error)
{
    PdfOptions o;
    const QString what = invocation.value(u"--pdf"_qs);
    if (what.startsWith(u"invoice:")) {
        o.kind = PdfOptions::Kind::Invoice;
        o.key = what.mid(8);
    } else if (what.startsWith(u"statement:")) {
        o.kind = PdfOptions::Kind::Statement;
        o.key = what.mid(10);
    }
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
    QString password = passwordIn.readLine();
    if (password.endsWith(u'\r'))
        password.chop(1);

    Connection connection;
    if (!options.app.isEmpty())
        connection.setAppName(options.app);
    TdmSY sy;
    PdfPort port(options.user, password);
    password.fill(u'\0');

    QEventLoop loop;
    bool started = false;
    port.onEnd = [&] { loop.quit(); };
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop,
                     [&] { port.showError(u"The server did not answer the sign-on in time."_qs); });
    watchdog.start(connection.timeout());
    SessionController session(connection, sy, port, [&] {
        watchdog.stop();
        started = true;
        loop.quit();
    });
    QObject::connect(&connection, &Connection::disconnected, &loop, &QEventLoop::quit);

    const auto report = [&](const char* what) {
        for (const QString& w : port.warnings)
            err << "davu: warning: " << w << '\n';
        for (const QString& e : port.errors)
            err << "davu: " << what << ": " << e << '\n';
        err.flush();
    };

    StartSessionConnection(connection, programPath, args);
    if (!started && port.errors.isEmpty() && !port.terminated)
        loop.exec();
    if (!started) {
        if (port.errors.isEmpty() && (port.terminated || !port.warnings.isEmpty())) {
            report("sign-on");
            err << "davu: the server refused the sign-on of " << options.user << ".\n";
            err.flush();
            return kPdfRefused;
        }
        if (port.errors.isEmpty())
            port.errors << u"The connection to the server was lost."_qs;
        report("pdf failed");
        return kPdfFailed;
    }

    bool found = false;
    try {
        found = options.kind == PdfOptions::Kind::Invoice
                    ? SaveInvoicePdf(sy, options.key, options.out)
                    : SaveStatementPdf(sy, options.key, options.out, options.asOf);
    } catch (const Error& e) {
        port.errors << e.text();
    } catch (const std::exception& e) {
        port.errors << QString::fromLocal8Bit(e.what());
    }
    connection.closeAndWait();
    if (!port.errors.isEmpty()) {
        report("pdf failed");
        return kPdfFailed;
    }
    if (!found) {
        err << "davu: " << (options.kind == PdfOptions::Kind::Invoice ? "Invoice " : "Customer ") << options.key
            << " is not on file!\n";
        err.flush();
        return kPdfNotOnFile;
    }
    report("");
    return kPdfOk;
}

}  // namespace davu
