/*
 * Turns one Trends value into a Qt chart. buildTrendsChart walks t.months once, filling two bar
 * sets and three line series while tracking the largest value plotted. It then hangs every series
 * on one shared category x axis and one value y axis. renderTrendsChart wraps that chart in a
 * temporary view and grabs it as an image, and forecastText and reachedText caption the two
 * optional figures, falling back to fixed wording when a figure is absent.
 */
#include "ui/main/trendschart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

namespace davu::ui {

namespace {
// Makes a named line series with a 2-pixel pen of the given colour and style; the caller owns it
// until the series is added to a chart.
QLineSeries* line(const QString& name, const QColor& colour, Qt::PenStyle style)
{
    auto* s = new QLineSeries;
    s->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(style);
    s->setPen(pen);
    return s;
}
}  // namespace

QChart* buildTrendsChart(const Trends& t, const QLocale& locale, const QString& title)
{
    auto* chart = new QChart;
    // An empty title is replaced by one built from t.location, where "all" stands for every
    // location of the account.
    chart->setTitle(title.isEmpty() ? (t.location == u"all" ? u"Purchases against budget: all locations"_qs
                                                            : u"Purchases against budget: "_qs + t.location)
                                    : title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* thisYear = new QBarSet(u"This year"_qs);
    auto* lastYear = new QBarSet(u"Last year"_qs);
    thisYear->setColor(QColor(0x2b, 0x6c, 0xb0));
    lastYear->setColor(QColor(0xb8, 0xc4, 0xd0));
    QStringList months;
    auto* cumulative = line(u"Cumulative"_qs, QColor(0xd0, 0x5a, 0x1c), Qt::SolidLine);
    auto* budget = line(u"Budget"_qs, QColor(0x2e, 0x8b, 0x3e), Qt::SolidLine);
    auto* runRate = line(u"Run rate"_qs, QColor(0xd0, 0x5a, 0x1c), Qt::DashLine);
    // Starts at 0 and only grows through std::max, so it ends as the largest plotted value, or 0
    // when there are no months.
    double top = 0;
    // Index i is both the i-th bar category and the x value of each line point, so the lines sit
    // over their month's bars.
    for (int i = 0; i < int(t.months.size()); ++i) {
        const TrendMonth& m = t.months[std::size_t(i)];
        months << locale.toString(m.month, u"MMM yy"_qs);
        *thisYear << m.purchases.toDouble();
        *lastYear << m.lastYearPurchases.toDouble();
        budget->append(i, m.budgetLine.toDouble());
        top = std::max({top, m.purchases.toDouble(), m.lastYearPurchases.toDouble(), m.budgetLine.toDouble()});
        // Only months that carry a cumulative figure get a point on that line.
        if (m.cumulative) {
            cumulative->append(i, m.cumulative->toDouble());
            top = std::max(top, m.cumulative->toDouble());
        }
        // Each month's run-rate point is the year-end forecast passed through proRate with the
        // yearFraction from the current period's start to the month's last day; for a month value
        // of 1 Mar, end is 1 Apr minus one day, 31 Mar.
        if (t.forecastYearEnd) {
            const QDate end = m.month.addMonths(1).addDays(-1);
            const double v = proRate(*t.forecastYearEnd, yearFraction(t.periods.curStart, end)).toDouble();
            runRate->append(i, v);
            top = std::max(top, v);
        }
    }
    auto* bars = new QBarSeries;
    bars->append(thisYear);
    bars->append(lastYear);
    chart->addSeries(bars);
    for (QLineSeries* s : {budget, cumulative, runRate})
        chart->addSeries(s);
    // The run-rate series is always added, keeping four series in chart->series(), and is only
    // hidden when there is no forecast.
    if (!t.forecastYearEnd)
        runRate->setVisible(false);

    auto* x = new QBarCategoryAxis;
    x->append(months);
    auto* y = new QValueAxis;
    // Leaves 8% headroom above the top value, so a top of 50,000 gives 54,000 before
    // applyNiceNumbers rounds the ticks; a top of 0 gives 0 to 1 so the axis is never empty.
    y->setRange(std::min(0.0, top), top > 0 ? top * 1.08 : 1.0);
    y->setLabelFormat(u"%'.0f"_qs);  // grouped thousands
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Series are attached only after both the series and the axes are in the chart, which
    // attachAxis requires.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

QImage renderTrendsChart(const Trends& trends, const QLocale& locale, QSize size, const QString& title)
{
    // The view takes ownership of the chart and deletes it when it goes out of scope; it is never
    // shown, and grab draws it at `size`.
    QChartView view(buildTrendsChart(trends, locale, title));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    return view.grab().toImage();
}

QString forecastText(const Trends& t, const QLocale& locale)
{
    return t.forecastYearEnd ? t.forecastYearEnd->toMoney(locale) : u"none (no days of the budget year have passed)"_qs;
}

QString reachedText(const Trends& t, const QLocale& locale)
{
    return t.budgetReachedOn ? locale.toString(*t.budgetReachedOn, u"d-MMM-yyyy"_qs)
                             : u"not within this budget year"_qs;
}

}  // namespace davu::ui
