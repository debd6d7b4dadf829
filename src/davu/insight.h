// Budget insight without a window:
//   davu [SITE] --release-preview ORDER --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]
// prints, as tab-separated lines, what releasing a held order would do to its
// location's budgets and its products' limits (corp/insight.h), and releases
// nothing;
//   davu [SITE] --forecast all|CUSTACCT --out FILE.png [--json FILE.json] --user NAME ...
// draws the Trends window's chart of the whole account or one location into a
// PNG and writes its figures as JSON. Both sign on as the export does.
#pragma once

#include "davu/headless.h"

namespace davu {

// Exit statuses besides 0, 1 and 2.
inline constexpr int kReleaseNotHeld = 3;      // not an order in "Davu Hold" this login may release
inline constexpr int kForecastNoLocation = 3;  // CUSTACCT is not a location of the account
inline constexpr int kInsightRefused = 4;      // the server refused the sign-on

// Prints the preview of `orderNum` to `out`.
int runReleasePreview(const QString& programPath, const QStringList& args, const ExportOptions& session,
                      const QString& orderNum, QTextStream& passwordIn, QTextStream& out, QTextStream& err);

struct ForecastOptions {
    QString location;  // "all" or a CustAcct
    QString png;
    QString json;  // empty: none
};

// Needs a QApplication (the chart is drawn offscreen).
int runForecast(const QString& programPath, const QStringList& args, const ExportOptions& session,
                const ForecastOptions& options, QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
