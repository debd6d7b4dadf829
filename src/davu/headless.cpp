/*
 * Implements the headless export and the session runner the other headless modes share.
 * runHeadless reads the password, signs on through signOnHeadless, runs the start-up sequence and
 * a caller's work, closes the connection and reports what the port collected. runExport's work
 * refreshes the data the way the window pages would, then writeExport writes five CSV files and
 * summary.json, or one workbook, into the export folder. An Error or std::exception thrown during
 * the work becomes a port error, and the run ends with kExportFailed.
 */
#include "davu/headless.h"

#include "core/errors.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "davu/csvwriter.h"
#include "davu/headlessport.h"
#include "dataset/workbook.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <unistd.h>

namespace davu {

namespace {

// QSaveFile replaces `path` only on commit. If `body` throws, commit is skipped and any earlier
// file at `path` stays as it was.
void writeFile(const QString& path, const std::function<void(QIODevice&)>& body)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
    body(f);
    if (!f.commit())
        throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), f.errorString()));
}

// The summary as a sheet: the Summary page's captions, this year's and last
// year's figures beside them.
WorkbookSheet summarySheet(const PurchaseSummary& s)
{
    struct Row {
        const char* caption;
        Value thisYear, lastYear;
    };
    const auto& p = s.periods;
    // The rows are shared with the cell lambda so they stay alive as long as any copy of
    // `sheet.cell` does, well after this function returns.
    auto rows = std::make_shared<std::vector<Row>>(std::vector<Row>{
        {"YTD Date Range From", p.curStart, p.lastStart},
        {"YTD Date Range To", p.today, p.lastEnd},
        {"Total Purchases YTD", s.cytdPurchases, s.lytdPurchases},
        {"Total Budget YTD", s.cytdBudget, s.lytdBudget},
        {"Total Over/Under YTD", s.cytdOverUnder(), s.lytdOverUnder()},
        {"# Over Budget YTD", s.cytdNumOver, s.lytdNumOver},
        {"# Under Budget YTD", s.cytdNumUnder, s.lytdNumUnder},
        {"Total Annual Budget", s.cTotBudget, s.lTotBudget},
        {"Sum Location Budgets", s.cSumBudgets, s.lSumBudgets},
        {"Locations", s.numLocations, Value()},
    });
    WorkbookSheet sheet;
    sheet.name = u"summary"_qs;
    sheet.titles = QStringList{u"Figure"_qs, u"This Year"_qs, u"Last Year"_qs};
    sheet.rows = int(rows->size());
    // Column 0 gives the caption, 1 gives this year and any other column gives last year. For
    // example, row 9, column 2 gives the empty Value of Locations.
    sheet.cell = [rows](int row, int column) {
        const Row& r = (*rows)[std::size_t(row)];
        return column == 0 ? Value(QString::fromLatin1(r.caption)) : column == 1 ? r.thisYear : r.lastYear;
    };
    return sheet;
}

// mkpath also succeeds when the folder already exists. The xlsx branch returns before any CSV or
// JSON is written. In the CSV branch a failing file throws, so the remaining files are not written
// and those already written stay.
void writeExport(TdmCA& ca, const ExportOptions& options)
{
    const QString& dir = options.dir;
    if (!QDir().mkpath(dir))
        throw Error(u"Cannot create the export folder %1"_qs.arg(QDir::toNativeSeparators(dir)));
    const QDir d(dir);
    // This order sets the order of the workbook sheets and of the CSV files.
    const std::pair<const char16_t*, Table*> tables[] = {
        {u"locations", &ca.dbLocations}, {u"invoices", &ca.dbInvoices}, {u"orders", &ca.dbOrders},
        {u"products", &ca.dbProducts},   {u"prodhist", &ca.dbProdHist},
    };
    if (options.workbook) {
        std::vector<WorkbookSheet> sheets;
        for (const auto& [name, table] : tables)
            sheets.push_back(tableSheet(QString::fromUtf16(name), *table));
        sheets.push_back(summarySheet(ca.purchaseSummary()));
        writeWorkbook(d.filePath(u"export.xlsx"_qs), sheets, QLocale());
        return;
    }
    for (const auto& [name, table] : tables)
        writeFile(d.filePath(QString::fromUtf16(name) + u".csv"_qs),
                  [&](QIODevice& out) { writeTableCsv(*table, out); });
    writeFile(d.filePath(u"summary.json"_qs), [&](QIODevice& out) {
        const QByteArray json = summaryJson(ca.purchaseSummary());
        // write can return fewer bytes or -1. A short write throws here, so writeFile never
        // commits summary.json.
        if (out.write(json) != json.size())
            throw Error(u"Cannot write summary.json: %1"_qs.arg(out.errorString()));
    });
}

}  // namespace

// --format accepts only csv or xlsx, exactly as spelled; without it workbook stays false. --as-of
// must both parse as an ISO date and be exactly ten characters long.
std::optional<ExportOptions> exportOptionsFrom(const cli::Invocation& invocation, QString& error)
{
    ExportOptions o;
    o.dir = invocation.value(u"--export"_qs);
    o.user = invocation.value(u"--user"_qs);
    if (invocation.has(u"--format"_qs)) {
        const QString format = invocation.value(u"--format"_qs);
        if (format != u"csv" && format != u"xlsx") {
            error = u"--format needs csv or xlsx, not \"%1\"."_qs.arg(format);
            return std::nullopt;
        }
        o.workbook = format == u"xlsx";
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

// The order matters. The password is read first and overwritten once the port holds its copy.
// setToday runs before sign-on so later steps see the fixed today. The port is attached to `ca`
// before signOnHeadless runs.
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
    // Progress on standard error only for a person watching it.
    if (isatty(STDERR_FILENO))
        port.progressLine = &err;
    ca.setWindowPort(&port);

    // Refused and failed sign-ons return before the start-up sequence. Failed gives kExportFailed
    // whatever `refusedStatus` is.
    switch (signOnHeadless(ca.AstaClientSocket1, sy, port, programPath, args)) {
    case HeadlessSignOn::Ready: break;
    case HeadlessSignOn::Refused:
        port.clearProgressLine();
        reportRefused(port, err, options.user);
        return refusedStatus;
    case HeadlessSignOn::Failed:
        port.clearProgressLine();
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
    // The connection is closed on every path past sign-on. An error the port collected during the
    // work overrides the status the work returned.
    ca.AstaClientSocket1.closeAndWait();
    port.clearProgressLine();
    if (!port.errors.isEmpty()) {
        reportHeadless(port, err, failure);
        return kExportFailed;
    }
    // On success only the warnings can print; `what` labels errors, and there are none here.
    reportHeadless(port, err, "");
    return status;
}

int runExport(const QString& programPath, const QStringList& args, const ExportOptions& options,
              QTextStream& passwordIn, QTextStream& err)
{
    // Products are downloaded only when none are loaded. Pending orders are always unfiltered,
    // emptied and fetched again.
    return runHeadless(programPath, args, options, passwordIn, err, "export failed",
                       [&](TdmCA& ca, TdmSY&, QTextStream&) {
                           // As showing the Product Summary page, then the Pending Orders page.
                           if (ca.dbProducts.isEmpty())
                               ca.CADownloadProductInfo();
                           ca.dbOrders.setFiltered(false);
                           ca.dbOrders.setFilter(QString());
                           ca.dbOrders.removeAll();
                           ca.CADownloadPendingOrders();
                           writeExport(ca, options);
                           return int(kExportOk);
                       });
}

}  // namespace davu
