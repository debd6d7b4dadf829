/*
 * Folds per-location figures into a PurchaseSummary and renders it in two forms: locale-dependent
 * label texts for the Summary page, and a JSON document for scripts. PurchaseSummary::add is
 * called once per location. It adds the six money figures into the running totals and bumps the
 * over/under counts of each year on their own. summaryLabelTexts formats through summaryDateText
 * and summaryMoneyText with the caller's locale. summaryJson uses no locale, writing ISO dates and
 * Currency::toString.
 */
#include "corp/summary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace davu {

namespace {
// Strict comparisons in both directions, so a location with purchases 100 against a budget of 100
// raises neither count.
void countAgainstBudget(Currency purchases, Currency budget, int& over, int& under)
{
    if (purchases > budget)
        ++over;
    else if (purchases < budget)
        ++under;
}

// Fixed YYYY-MM-DD form, independent of any locale, so the JSON reads the same on every machine.
QString isoDate(QDate d) { return d.toString(Qt::ISODate); }
}  // namespace

// The two years are counted separately, so one location can be over budget this year and under it
// last year.
void PurchaseSummary::add(const LocationFigures& loc)
{
    cytdPurchases += loc.ytdPurchases;
    lytdPurchases += loc.lastYtdPurchases;
    cytdBudget += loc.ytdBudget;
    lytdBudget += loc.lastYtdBudget;
    cSumBudgets += loc.annualBudget;
    lSumBudgets += loc.lastYearBudget;
    countAgainstBudget(loc.ytdPurchases, loc.ytdBudget, cytdNumOver, cytdNumUnder);
    countAgainstBudget(loc.lastYtdPurchases, loc.lastYtdBudget, lytdNumOver, lytdNumUnder);
}

QString summaryDateText(QDate date, const QLocale& locale)
{
    // An invalid date gives an empty text, so a range with a missing end reads as the start
    // followed by " to ".
    if (!date.isValid())
        return {};
    // Built from parts rather than a locale date format so the day never gets a leading zero; only
    // the month name follows the locale.
    return QString::number(date.day()) + u'-' + locale.monthName(date.month(), QLocale::ShortFormat) + u'-'
           + QString::number(date.year());
}

QString summaryMoneyText(Currency amount, const QLocale& locale) { return amount.toMoney(locale); }

// Entries come out in page order, one per label, and the caller writes them in that order.
std::vector<std::pair<QString, QString>> summaryLabelTexts(const PurchaseSummary& s, const QLocale& locale)
{
    const auto range = [&](QDate from, QDate to) {
        return summaryDateText(from, locale) + QStringLiteral(" to ") + summaryDateText(to, locale);
    };
    const auto money = [&](Currency c) { return summaryMoneyText(c, locale); };
    const auto& p = s.periods;
    return {
        {u"lblCYTDDateRange"_qs, range(p.curStart, p.today)},
        {u"lblLYTDDateRange"_qs, range(p.lastStart, p.lastEnd)},
        {u"lblCYTDPurchases"_qs, money(s.cytdPurchases)},
        {u"lblLYTDPurchases"_qs, money(s.lytdPurchases)},
        {u"lblCYTDBudget"_qs, money(s.cytdBudget)},
        {u"lblLYTDBudget"_qs, money(s.lytdBudget)},
        {u"lblCYTDOverUnder"_qs, money(s.cytdOverUnder())},
        {u"lblLYTDOverUnder"_qs, money(s.lytdOverUnder())},
        {u"lblCYTDNumOver"_qs, QString::number(s.cytdNumOver)},
        {u"lblLYTDNumOver"_qs, QString::number(s.lytdNumOver)},
        {u"lblCYTDNumUnder"_qs, QString::number(s.cytdNumUnder)},
        {u"lblLYTDNumUnder"_qs, QString::number(s.lytdNumUnder)},
        {u"lblCTotBudget"_qs, money(s.cTotBudget)},
        {u"lblLTotBudget"_qs, money(s.lTotBudget)},
        {u"lblCSumBudgets"_qs, money(s.cSumBudgets)},
        {u"lblLSumBudgets"_qs, money(s.lSumBudgets)},
    };
}

QByteArray summaryJson(const PurchaseSummary& s)
{
    // Each range becomes a nested object rather than one joined text, so scripts read both ends
    // without parsing.
    const auto range = [](QDate from, QDate to) {
        return QJsonObject{{u"from"_qs, isoDate(from)}, {u"to"_qs, isoDate(to)}};
    };
    const auto& p = s.periods;
    // Counts go in as JSON numbers; money goes in as text, so the exact decimals are not rounded
    // through a double. NumLocations appears only here, not among the labels.
    QJsonObject o{
        {u"CYTDDateRange"_qs, range(p.curStart, p.today)},
        {u"LYTDDateRange"_qs, range(p.lastStart, p.lastEnd)},
        {u"CYTDPurchases"_qs, s.cytdPurchases.toString()},
        {u"LYTDPurchases"_qs, s.lytdPurchases.toString()},
        {u"CYTDBudget"_qs, s.cytdBudget.toString()},
        {u"LYTDBudget"_qs, s.lytdBudget.toString()},
        {u"CYTDOverUnder"_qs, s.cytdOverUnder().toString()},
        {u"LYTDOverUnder"_qs, s.lytdOverUnder().toString()},
        {u"CYTDNumOver"_qs, s.cytdNumOver},
        {u"LYTDNumOver"_qs, s.lytdNumOver},
        {u"CYTDNumUnder"_qs, s.cytdNumUnder},
        {u"LYTDNumUnder"_qs, s.lytdNumUnder},
        {u"CTotBudget"_qs, s.cTotBudget.toString()},
        {u"LTotBudget"_qs, s.lTotBudget.toString()},
        {u"CSumBudgets"_qs, s.cSumBudgets.toString()},
        {u"LSumBudgets"_qs, s.lSumBudgets.toString()},
        {u"NumLocations"_qs, s.numLocations},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

}  // namespace davu
