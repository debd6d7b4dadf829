/*
 * Builds the compliance list headless. complianceOptionsFrom checks the parsed arguments and turns
 * them into ComplianceOptions. runCompliance hands sign-on to runHeadless and, inside its
 * callback, loads the products when none are held and checks that the product and size are
 * contracted. It then fills the compliance table, applies the --days or --filter expression and
 * either prints the list to standard output or mails it to the account's alert address. The exit
 * status tells these outcomes apart: not contracted, a bad filter expression, printed or mailed.
 */
#include "davu/compliance.h"

#include "core/errors.h"
#include "corp/compliance.h"
#include "corp/corptables.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "davu/headless.h"
#include "messaging/mailservices.h"

#include <QTextStream>
#include <cstdio>

namespace davu {

namespace {

// The description of the item's first row in dbProducts; nullopt when no row has
// the product and size.
std::optional<QString> contractedDescription(Table& products, const ComplianceItem& item)
{
    const int code = products.requireField(u"ProductCode");
    const int size = products.requireField(u"SizeCode");
    const int desc = products.requireField(u"Description");
    // Scans the visible rows by text, and the first row that matches wins. Without --size the size
    // code is empty, so only rows with an empty SizeCode match.
    for (int r = 0; r < products.visibleCount(); ++r)
        if (products.valueAt(r, code).toText() == item.productCode
            && products.valueAt(r, size).toText() == item.sizeCode)
            return products.valueAt(r, desc).toText();
    return std::nullopt;
}

}  // namespace

std::optional<ComplianceOptions> complianceOptionsFrom(const cli::Invocation& inv, QString& error)
{
    ComplianceOptions o;
    o.item.productCode = inv.value(u"--compliance"_qs);
    o.item.sizeCode = inv.value(u"--size"_qs);
    // Checked here as well, so the function also holds for an invocation that did not come through
    // the parser.
    if (o.item.productCode.isEmpty()) {
        error = u"--compliance needs a product code."_qs;
        return std::nullopt;
    }
    if (inv.has(u"--days"_qs)) {
        bool ok = false;
        const int n = inv.value(u"--days"_qs).toInt(&ok);
        if (!ok || n < 0) {
            error = u"--days needs a whole number of days, not \"%1\"."_qs.arg(inv.value(u"--days"_qs));
            return std::nullopt;
        }
        // The number is stored as rewritten text, so "007" becomes "7".
        o.days = QString::number(n);
    }
    if (inv.has(u"--filter"_qs))
        o.filter = inv.value(u"--filter"_qs);
    // Both reduce to one filter expression, so only one of them may be given.
    if (o.days && o.filter) {
        error = u"--days and --filter cannot be given together."_qs;
        return std::nullopt;
    }
    o.mail = inv.has(u"--mail"_qs);
    return o;
}

int runCompliance(const QString& programPath, const QStringList& args, const ExportOptions& session,
                  const ComplianceOptions& options, QTextStream& passwordIn, QTextStream& err)
{
    return runHeadless(
        programPath, args, session, passwordIn, err, "compliance list failed",
        [&](TdmCA& ca, TdmSY& sy, QTextStream& errOut) -> int {
            // Products are downloaded only when the table is empty, so a table that is already
            // filled is used as it stands.
            if (ca.dbProducts.isEmpty())
                ca.CADownloadProductInfo();
            ComplianceItem item = options.item;
            const auto description = contractedDescription(ca.dbProducts, item);
            if (!description) {
                errOut << "davu: product " << item.productCode << ' ' << item.sizeCode
                       << " is not contracted by any location of the account.\n";
                // Detected before any compliance table is built, with its own exit status.
                return kComplianceNotContracted;
            }
            item.description = *description;

            const QLocale locale;
            Table prodComp(u"dbProdComp"_qs);
            prodComp.setFields(corp::productFields());
            // The table's date format and the generated no-purchases filter both take their
            // separator from the same locale.
            prodComp.setDateFormat(complianceDateFormat(dateSeparator(locale)));
            GetProdCompInfo(ca.dbProducts, ca.dbLocations, prodComp, item);
            if (options.days || options.filter) {
                const QString expression = options.days ? noPurchasesFilter(
                                               ca.today(), nonComplianceDays(*options.days), dateSeparator(locale))
                                                        : *options.filter;
                try {
                    prodComp.setFilter(expression);
                    prodComp.setFiltered(true);
                } catch (const FilterError& e) {
                    errOut << "davu: Invalid Filter Expression. " << e.text() << '\n';
                    return cli::kExitUsage;
                }
            }
            const QString supplier = sy.qrecSyMaster.value(u"Comp_Name").toText();
            const QString list = BuildNonComplianceList(prodComp, ca.dbLocations, item, supplier, locale);
            if (!options.mail) {
                // The list goes to standard output as UTF-8 and is flushed before returning, while
                // status and error lines go only to errOut.
                const QByteArray bytes = list.toUtf8();
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
                std::fflush(stdout);
                return cli::kExitOk;
            }
            const QString alerts = ca.qrecArCorps.value(u"CAAlertToAddress").toText().trimmed();
            // Thrown rather than returned, so runHeadless reports it under its "compliance list
            // failed" text.
            if (alerts.isEmpty())
                throw Error(u"The corporate account has no alert address (CAAlertToAddress) to mail the list to."_qs);
            OvZSendMailMsg(sy, QString::fromUtf16(kComplianceSubject), alerts, alerts,
                           complianceMailComments(options.days.has_value(), options.days.value_or(QString()), list));
            errOut << "davu: the compliance list was mailed to " << alerts << ".\n";
            return cli::kExitOk;
        },
        kComplianceRefused);
}

}  // namespace davu
