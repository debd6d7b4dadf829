#include "davu/headless.h"

#include "core/errors.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "davu/csvwriter.h"
#include "davu/headlessport.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace davu {

namespace {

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
    QString password = readPasswordLine(passwordIn);

    TdmCA ca;
    TdmSY sy;
    ca.setToday(options.asOf);
    HeadlessPort port(options.user, password);
    password.fill(u'\0');
    ca.setWindowPort(&port);

    switch (signOnHeadless(ca.AstaClientSocket1, sy, port, programPath, args)) {
    case HeadlessSignOn::Ready: break;
    case HeadlessSignOn::Refused:
        reportRefused(port, err, options.user);
        return refusedStatus;
    case HeadlessSignOn::Failed:
        reportHeadless(port, err, failure);
        return kExportFailed;
    }

    int status = kExportOk;
    try {
        // The start-up sequence's own waits carry their own time-outs.
        ca.CAStartup(port, sy);
        status = work(ca, sy, err);
    } catch (const Error& e) {
        port.errors << e.text();
    } catch (const std::exception& e) {
        port.errors << QString::fromLocal8Bit(e.what());
    }
    ca.AstaClientSocket1.closeAndWait();
    if (!port.errors.isEmpty()) {
        reportHeadless(port, err, failure);
        return kExportFailed;
    }
    reportHeadless(port, err, "");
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
