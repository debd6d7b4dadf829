#include "davu/modes.h"

#include "davu/compliance.h"
#include "davu/headless.h"
#include "ui/main/program.h"

#include <QTextStream>
#include <cstdio>

namespace davu {

namespace {

int runWindow(const cli::Invocation& inv)
{
    return ui::runDesktop(inv.programPath, inv.sessionArgs());
}

int runExportMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    QString error;
    const auto options = exportOptionsFrom(inv, error);
    if (!options) {
        err << "davu: " << error << '\n' << cli::usageText(programModes());
        return cli::kExitUsage;
    }
    QTextStream in(stdin);
    return runExport(inv.programPath, inv.sessionArgs(), *options, in, err);
}

}  // namespace

const std::vector<cli::Mode>& programModes()
{
    // Keep these forms as the README's "Command-line contract" gives them.
    static const std::vector<cli::Mode> modes = {
        {QStringLiteral("[SITE] [--ca FILE]"),
         QStringLiteral("opens the window and signs on to the site's server.\n"
                        "SITE is a site code, or HOST:PORT; --ca names a CA certificate file to trust."),
         cli::AppKind::Widgets, &runWindow},
        {QStringLiteral("[SITE] --export DIR --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window (the password is the first line of standard input),\n"
                        "downloads the account's data and writes locations.csv, invoices.csv, orders.csv,\n"
                        "products.csv, prodhist.csv and summary.json into DIR; --as-of fixes today."),
         cli::AppKind::Console, &runExportMode},
        {QStringLiteral("[SITE] --compliance PRODUCT [--size SIZE] [--days N] [--filter EXPR] [--mail] --user NAME "
                        "--password-stdin [--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window and prints, for the product and size, every location with\n"
                        "its purchases as the compliance window lists them: only those without purchases\n"
                        "in the last N days (--days), those passing a filter expression (--filter), or all;\n"
                        "with --mail the list is mailed to the account's alert address instead.\n"
                        "Exit 3 when no location of the account has the product."),
         cli::AppKind::Console, &runComplianceMode},
    };
    return modes;
}

}  // namespace davu
