// The chart of the Trends window: this budget year's and last year's monthly
// purchases as bars, and as lines the cumulative purchases, the budget's
// straight line and the run rate carried to the year's end. Built from the
// figures of corp/insight.h; the window and `davu --forecast` draw the same one.
#pragma once

#include "corp/insight.h"

#include <QImage>
#include <QLocale>
#include <QSize>

class QChart;

namespace davu::ui {

inline constexpr QSize kTrendsChartSize{900, 520};

// A new chart (owned by the caller, or by the view it is given to). `title`
// names the location or the account.
QChart* buildTrendsChart(const Trends& trends, const QLocale& locale, const QString& title);

// The chart drawn offscreen at `size`. Needs a QApplication.
QImage renderTrendsChart(const Trends& trends, const QLocale& locale, QSize size, const QString& title = {});

// "Year-end forecast ..." and "Budget reached on ..." as the window shows them.
QString forecastText(const Trends& trends, const QLocale& locale);
QString reachedText(const Trends& trends, const QLocale& locale);

}  // namespace davu::ui
