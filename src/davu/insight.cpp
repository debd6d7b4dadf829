/*
 * Implements two headless modes on runHeadless with kInsightRefused as the refused status. The
 * release preview refreshes pending orders, checks that the order is held and prints its release
 * impact to `out`. The forecast checks the location, computes trends, renders the chart into a PNG
 * and optionally writes the figures as JSON. Each mode returns status 3 for its own not-found
 * case; file failures throw Error, which runHeadless turns into kExportFailed.
 */
#include "davu/insight.h"

#include "core/errors.h"
#include "corp/tdmca.h"
#include "ui/main/trendschart.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace davu {

int runReleasePreview(const QString& programPath, const QStringList& args, const ExportOptions& session,
                      const QString& orderNum, QTextStream& passwordIn, QTextStream& out, QTextStream& err)
{
    return runHeadless(
        programPath, args, session, passwordIn, err, "release preview failed",
        [&](TdmCA& ca, TdmSY&, QTextStream& errOut) -> int {
            // As showing the Pending Orders page: the orders this login sees.
            ca.dbOrders.setFiltered(false);
            ca.dbOrders.setFilter(QString());
            ca.dbOrders.removeAll();
            ca.CADownloadPendingOrders();
            const int row = ca.dbOrders.findRow(u"OrderNum", {Value(orderNum)});
            bool locked = false;
            std::optional<ReleaseImpact> impact;
            // The impact is asked for only when the order exists and its status equals
            // kHeldStatus.
            if (row >= 0
                && ca.dbOrders.valueAt(row, ca.dbOrders.requireField(u"OrderStatus")).toText()
                       == QStringView(kHeldStatus))
                impact = ca.CAReleaseImpact(orderNum, &locked);
            // A missing order, a status that is not held, and a locked order all get the same
            // message and kReleaseNotHeld.
            if (!impact || locked) {
                errOut << "davu: order " << orderNum << " is not an order in \"" << QString::fromUtf16(kHeldStatus)
                       << "\" that this login may release.\n";
                return kReleaseNotHeld;
            }
            out << releasePreviewText(*impact);
            out.flush();
            return int(kExportOk);
        },
        kInsightRefused);
}

int runForecast(const QString& programPath, const QStringList& args, const ExportOptions& session,
                const ForecastOptions& options, QTextStream& passwordIn, QTextStream& err)
{
    return runHeadless(
        programPath, args, session, passwordIn, err, "forecast failed",
        [&](TdmCA& ca, TdmSY&, QTextStream& errOut) -> int {
            // Only the exact text "all" means the whole account, and it is passed to CATrends as
            // an empty string. Any other value must be a CustAcct among the downloaded locations.
            const bool all = options.location == u"all";
            if (!all && ca.dbLocations.findRow(u"CustAcct", {Value(options.location)}) < 0) {
                errOut << "davu: " << options.location << " is not a location of the account.\n";
                return kForecastNoLocation;
            }
            const Trends trends = ca.CATrends(all ? QString() : options.location);
            const QImage image = ui::renderTrendsChart(trends, QLocale(), ui::kTrendsChartSize);
            QSaveFile png(options.png);
            // Each file is committed only after its content was fully written. The PNG is
            // committed before the JSON is attempted, so a JSON failure still leaves the new PNG.
            if (!png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG") || !png.commit())
                throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(options.png), png.errorString()));
            if (!options.json.isEmpty()) {
                QSaveFile json(options.json);
                const QByteArray bytes = trendsJson(trends);
                if (!json.open(QIODevice::WriteOnly) || json.write(bytes) != bytes.size() || !json.commit())
                    throw Error(
                        u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(options.json), json.errorString()));
            }
            return int(kExportOk);
        },
        kInsightRefused);
}

}  // namespace davu
