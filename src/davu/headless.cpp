#include "davu/headless.h"

#include "app/session.h"
#include "core/errors.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "davu/csvwriter.h"

#include <QDir>
#include <QEventLoop>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

namespace davu {

namespace {

// The window of the export: texts are dropped; the sign-on prompt answers once
// with the given credentials (a second prompt means they were refused); errors,
// warnings and the end of the session are collected for the caller.
class ExportPort final : public WindowPort {
public:
    ExportPort(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {}

    QStringList errors;
    QStringList warnings;
    bool terminated = false;
    std::function<void()> onEnd;  // called when an error or the end arrives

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

void writeFile(const QString& path, const std::function<void(QIODevice&)>& body)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
    body(f);
    if (!f.commit())
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
}

void writeExport(TdmCA& ca, const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw Error(u"Cannot create the export folder %1"_qs.arg(QDir::toNativeSeparators(dir)));
    const QDir d(dir);
    const std::pair<const char16_t*, Table*> tables[] = {
        {u"locations.csv", &ca.dbLocations}, {u"invoices.csv", &ca.dbInvoices}, {u"orders.csv", &ca.dbOrders},
        {u"products.csv", &ca.dbProducts},   {u"prodhist.csv", &ca.dbProdHist},
    };
    for (const auto& [name, table] : tables)
        writeFile(d.filePath(QString::fromUtf16(name)), [&](QIODevice& out) { writeTableCsv(*table, out); });
    writeFile(d.filePath(u"summary.json"_qs), [&](QIODevice& out) {
        const QByteArray json = summaryJson(ca.purchaseSummary());
        if (out.write(json) != json.size())
            throw Error(u"Cannot write summary.json: %1"_qs.arg(out.errorString()));
    });
}

}  // namespace

std::optional<ExportOptions> exportOptionsFrom(const cli::Invocation& invocation, QString& error)
{
    ExportOptions o;
    o.dir = invocation.value(u"--export"_qs);
    o.user = invocation.value(u"--user"_qs);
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

int runHeadless(const QString& programPath, const QStringList& args, const ExportOptions& options,
                QTextStream& passwordIn, QTextStream& err, const char* failure, const HeadlessWork& work,
                int refusedStatus)
{
    QString password = passwordIn.readLine();
    if (password.endsWith(u'\r'))
        password.chop(1);

    TdmCA ca;
    TdmSY sy;
    ca.setToday(options.asOf);
    ExportPort port(options.user, password);
    password.fill(u'\0');
    ca.setWindowPort(&port);

    QEventLoop loop;
    bool started = false;
    port.onEnd = [&] { loop.quit(); };
    // Connecting and signing on must end within the connection's time-out; the
    // start-up sequence's own waits carry their own time-outs.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        port.showError(u"The server did not answer the sign-on in time."_qs);
    });
    watchdog.start(ca.AstaClientSocket1.timeout());
    SessionController session(ca.AstaClientSocket1, sy, port, [&] {
        watchdog.stop();
        ca.CAStartup(port, sy);
        started = true;
        loop.quit();
    });
    QObject::connect(&ca.AstaClientSocket1, &Connection::disconnected, &loop, &QEventLoop::quit);

    const auto report = [&](const char* what) {
        for (const QString& w : port.warnings)
            err << "davu: warning: " << w << '\n';
        for (const QString& e : port.errors)
            err << "davu: " << what << ": " << e << '\n';
        err.flush();
    };

    StartSessionConnection(ca.AstaClientSocket1, programPath, args);
    if (!started && port.errors.isEmpty() && !port.terminated)
        loop.exec();

    if (!started) {
        if (port.errors.isEmpty() && (port.terminated || port.warnings.size() > 0)) {
            report("sign-on");
            err << "davu: the server refused the sign-on of " << options.user << ".\n";
            err.flush();
            return refusedStatus;
        }
        if (port.errors.isEmpty())
            port.errors << u"The connection to the server was lost."_qs;
        report(failure);
        return kExportFailed;
    }

    int status = kExportOk;
    try {
        status = work(ca, sy, err);
    } catch (const Error& e) {
        port.errors << e.text();
    } catch (const std::exception& e) {
        port.errors << QString::fromLocal8Bit(e.what());
    }
    ca.AstaClientSocket1.closeAndWait();
    if (!port.errors.isEmpty()) {
        report(failure);
        return kExportFailed;
    }
    report("");
    return status;
}

int runExport(const QString& programPath, const QStringList& args, const ExportOptions& options,
              QTextStream& passwordIn, QTextStream& err)
{
    return runHeadless(programPath, args, options, passwordIn, err, "export failed",
                       [&](TdmCA& ca, TdmSY&, QTextStream&) {
                           // As showing the Product Summary page, then the Pending Orders page.
                           if (ca.dbProducts.isEmpty())
                               ca.CADownloadProductInfo();
                           ca.dbOrders.setFiltered(false);
                           ca.dbOrders.setFilter(QString());
                           ca.dbOrders.removeAll();
                           ca.CADownloadPendingOrders();
                           writeExport(ca, options.dir);
                           return int(kExportOk);
                       });
}

}  // namespace davu
