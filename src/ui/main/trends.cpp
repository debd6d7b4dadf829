/*
 * Shows the Trends dialog. A combo box chooses all locations or, when an account is given, that
 * one location; each choice asks TdmCA::CATrends for figures, rebuilds the chart and fills seven
 * value labels. The constructor builds the widgets, then makes the first choice, which reaches
 * showChoice either through the combo's signal or directly. ShowTrends runs the dialog modally and
 * destroys it on return.
 */
#include "ui/main/trends.h"

#include "corp/tdmca.h"
#include "ui/kit/messages.h"
#include "ui/main/trendschart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace davu::ui {

TfrmTrends::TfrmTrends(TdmCA& ca, const QString& custAcct, const QString& locationName, const QLocale& locale,
                       QWidget* parent)
    : QDialog(parent), ca_(ca), custAcct_(custAcct), locale_(locale)
{
    setObjectName(u"frmTrends"_qs);
    setWindowTitle(u"Trends"_qs);
    setFont(windowFont(font()));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Show:"_qs));
    choice_ = new QComboBox;
    choice_->setObjectName(u"cboTrendsOf"_qs);
    choice_->addItem(u"All Locations"_qs);
    // The second item exists only when an account is given, so index 1 is reachable only then.
    if (!custAcct.isEmpty())
        choice_->addItem(u"%1 (%2)"_qs.arg(locationName, custAcct));
    top->addWidget(choice_);
    top->addStretch(1);
    layout->addLayout(top);

    view_ = new QChartView;
    view_->setObjectName(u"chtTrends"_qs);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(kTrendsChartSize);
    layout->addWidget(view_, 1);

    auto* grid = new QGridLayout;
    const char* const captions[][2] = {
        {"lblBudgetStart", "Budget Year From:"},    {"lblAnnualBudget", "Annual Budget:"},
        {"lblYTDPurchases", "YTD Purchases:"},      {"lblYTDBudget", "YTD Budget:"},
        {"lblYearFraction", "Year Fraction:"},      {"lblForecast", "Year-End Forecast:"},
        {"lblBudgetReached", "Budget Reached On:"},
    };
    int i = 0;
    for (const auto& [name, caption] : captions) {
        auto* value = new QLabel;
        value->setObjectName(QString::fromLatin1(name));
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        // Four rows of two column pairs: row i % 4, caption column (i / 4) * 2, so i = 5
        // (lblForecast) goes to row 1, caption in column 2 and value in column 3.
        grid->addWidget(new QLabel(QString::fromLatin1(caption)), i % 4, (i / 4) * 2);
        grid->addWidget(value, i % 4, (i / 4) * 2 + 1);
        figures_.emplace_back(QString::fromLatin1(name), value);
        ++i;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName(u"btnClose"_qs);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int index) { showChoice(index); });
    // Moving from index 0 to 1 emits the signal, which calls showChoice(1); with no account the
    // index stays 0, no signal fires, so showChoice(0) is called directly.
    if (!custAcct.isEmpty())
        choice_->setCurrentIndex(1);
    else
        showChoice(0);
}

void TfrmTrends::showChoice(int index)
{
    // Any other index only moves the combo, and the signal calls back with the matching index.
    if (choice_->currentIndex() != index) {
        choice_->setCurrentIndex(index);  // shows through the signal
        return;
    }
    const Trends t = ca_.CATrends(index == 1 ? custAcct_ : QString());
    // setChart releases ownership of the previous chart without deleting it, so the old chart is
    // deleted here once the view has switched.
    QChart* old = view_->chart();
    view_->setChart(buildTrendsChart(
        t, locale_, index == 1 ? u"Purchases against budget: "_qs + choice_->currentText() : QString()));
    delete old;
    // Finds a label by name with a linear search over the seven figures; an unknown name changes
    // nothing.
    const auto set = [&](const char* name, const QString& text) {
        for (auto& [n, label] : figures_)
            if (n == QLatin1String(name))
                label->setText(text);
    };
    set("lblBudgetStart", locale_.toString(t.periods.curStart, u"d-MMM-yyyy"_qs));
    set("lblAnnualBudget", t.annualBudget.toMoney(locale_));
    set("lblYTDPurchases", t.ytdPurchases.toMoney(locale_));
    set("lblYTDBudget", t.ytdBudget.toMoney(locale_));
    set("lblYearFraction", t.yearFraction.toString());
    set("lblForecast", forecastText(t, locale_));
    set("lblBudgetReached", reachedText(t, locale_));
}

void ShowTrends(QWidget* parent, TdmCA& ca, const QString& custAcct, const QString& locationName, const QLocale& locale)
{
    TfrmTrends window(ca, custAcct, locationName, locale, parent);
    window.exec();
}

}  // namespace davu::ui
