/*
 * Ties each command-line mode to its runner. programModes gives, for each mode, its usage form,
 * its help text, the application kind main creates, the function to run and, for every mode but
 * the window, the extra exit statuses for the help. Most runners first check their options,
 * printing the error and the full usage to standard error with kExitUsage on failure. They then
 * read the password from standard input and hand over to the mode's run function.
 */
#include "davu/modes.h"

#include "davu/compliance.h"
#include "davu/headless.h"
#include "davu/insight.h"
#include "davu/pdfmode.h"
#include "davu/signature.h"
#include "ui/main/program.h"
#include "ui/receivables/receivableswindow.h"

#include <QTextStream>
#include <cstdio>

namespace davu {

namespace {

// The buyers' main window; a staff application name (any but "ZCorpAcct")
// gets the staff receivables window instead.
int runWindow(const cli::Invocation& inv)
{
    const QString app = inv.value(QStringLiteral("--app"));
    // Without --app, or with --app ZCorpAcct, the buyers' desktop opens. Any other value, even an
    // explicitly empty one, opens the receivables window under that name.
    if (inv.has(QStringLiteral("--app")) && app != u"ZCorpAcct")
        return ui::runReceivables(inv.programPath, inv.sessionArgs(), app);
    return ui::runDesktop(inv.programPath, inv.sessionArgs());
}

// The session options of a headless mode; nullopt after printing why, with the usage.
std::optional<ExportOptions> sessionOptions(const cli::Invocation& inv, QTextStream& err)
{
    // This helper is shared by the export, release-preview and forecast runners; compliance and
    // pdf print the same message themselves.
    QString error;
    auto options = exportOptionsFrom(inv, error);
    if (!options)
        err << "davu: " << error << '\n' << cli::usageText(programModes());
    return options;
}

int runExportMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    const auto options = sessionOptions(inv, err);
    if (!options)
        return cli::kExitUsage;
    QTextStream in(stdin);
    return runExport(inv.programPath, inv.sessionArgs(), *options, in, err);
}

int runComplianceMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    QString error;
    const auto session = exportOptionsFrom(inv, error);
    // Compliance options are parsed only after the session options passed, so `error` holds the
    // text of the first failure.
    const auto options = session ? complianceOptionsFrom(inv, error) : std::nullopt;
    if (!session || !options) {
        err << "davu: " << error << '\n' << cli::usageText(programModes());
        return cli::kExitUsage;
    }
    QTextStream in(stdin);
    return runCompliance(inv.programPath, inv.sessionArgs(), *session, *options, in, err);
}

int runSignatureMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    QTextStream in(stdin);
    // The signature options go straight through with no usage check here, and no session options
    // are built.
    return runSignature(inv.programPath, inv.sessionArgs(), signatureOptionsFrom(inv), in, err);
}

int runPdfMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    QString error;
    // The pdf options come from pdfOptionsFrom alone, not from exportOptionsFrom.
    const auto options = pdfOptionsFrom(inv, error);
    if (!options) {
        err << "davu: " << error << '\n' << cli::usageText(programModes());
        return cli::kExitUsage;
    }
    QTextStream in(stdin);
    return runPdf(inv.programPath, inv.sessionArgs(), *options, in, err);
}

int runReleasePreviewMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    const auto session = sessionOptions(inv, err);
    if (!session)
        return cli::kExitUsage;
    QTextStream in(stdin);
    QTextStream out(stdout);
    // The order number is the --release-preview value as given. The preview goes to standard
    // output and the messages to standard error.
    return runReleasePreview(inv.programPath, inv.sessionArgs(), *session, inv.value(u"--release-preview"_qs), in, out,
                             err);
}

int runForecastMode(const cli::Invocation& inv)
{
    QTextStream err(stderr);
    const auto session = sessionOptions(inv, err);
    if (!session)
        return cli::kExitUsage;
    // These three values are not checked here. An empty --json means no JSON, and the location is
    // checked only after sign-on.
    const ForecastOptions options{inv.value(u"--forecast"_qs), inv.value(u"--out"_qs), inv.value(u"--json"_qs)};
    QTextStream in(stdin);
    return runForecast(inv.programPath, inv.sessionArgs(), *session, options, in, err);
}

}  // namespace

// A function-local static, built once on the first call and then shared by parsing, help and
// usage. The AppKind sets what main constructs: widgets for the window, offscreen widgets for the
// forecast chart, a GUI application for pdf, and a core application for the others.
const std::vector<cli::Mode>& programModes()
{
    // Keep these forms as the README's "Command-line contract" gives them.
    static const std::vector<cli::Mode> modes = {
        {QStringLiteral("[SITE] [--app NAME] [--ca FILE]"),
         QStringLiteral("opens the window and signs on to the site's server.\n"
                        "SITE is a site code, or HOST:PORT; --ca names a CA certificate file to trust.\n"
                        "--app with a staff application name (ZonveyAR) signs on as staff and opens\n"
                        "the Receivables window."),
         cli::AppKind::Widgets, &runWindow},
        {QStringLiteral("[SITE] --export DIR [--format csv|xlsx] --user NAME --password-stdin [--as-of YYYY-MM-DD] "
                        "[--ca FILE]"),
         QStringLiteral("signs on without a window (the password is the first line of standard input),\n"
                        "downloads the account's data and writes locations.csv, invoices.csv, orders.csv,\n"
                        "products.csv, prodhist.csv and summary.json into DIR; --as-of fixes today.\n"
                        "--format xlsx writes one workbook, DIR/export.xlsx, with a sheet for each instead."),
         cli::AppKind::Console, &runExportMode, QStringLiteral("3 sign-on refused")},
        {QStringLiteral("[SITE] --compliance PRODUCT [--size SIZE] [--days N] [--filter EXPR] [--mail] --user NAME "
                        "--password-stdin [--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window and prints, for the product and size, every location with\n"
                        "its purchases as the compliance window lists them: only those without purchases\n"
                        "in the last N days (--days), those passing a filter expression (--filter), or all;\n"
                        "with --mail the list is mailed to the account's alert address instead."),
         cli::AppKind::Console, &runComplianceMode,
         QStringLiteral("3 no location of the account has the product, 4 sign-on refused")},
        {QStringLiteral("[SITE] --signature INVOICE --out FILE.png --user NAME --password-stdin [--app NAME] "
                        "[--ca FILE]"),
         QStringLiteral("signs on without a window and writes the delivery signature of the invoice as a\n"
                        "144 x 126 one-bit PNG."),
         cli::AppKind::Console, &runSignatureMode,
         QStringLiteral("3 no signature to show (and why), 4 sign-on refused")},
        {QStringLiteral("[SITE] --pdf invoice:NUMBER|statement:ACCOUNT --out FILE.pdf --user NAME --password-stdin "
                        "[--app NAME] [--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window and writes one invoice or customer statement as PDF,\n"
                        "through the same report module as the window; --app names the application\n"
                        "(staff sign-on: ZonveyAR), --as-of fixes the statement's print date."),
         cli::AppKind::Gui, &runPdfMode,
         QStringLiteral("3 invoice or account not on file (nothing written), 4 sign-on refused")},
        {QStringLiteral("[SITE] --release-preview ORDER --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window and prints, as tab-separated lines, what releasing the\n"
                        "held order would do: the location's YTD purchases with and without it against its\n"
                        "budgets and maximum order total, and every limit it would pass. Releases nothing."),
         cli::AppKind::Console, &runReleasePreviewMode,
         QStringLiteral("3 not an order in \"Davu Hold\" that this login may release, 4 sign-on refused")},
        {QStringLiteral("[SITE] --forecast all|CUSTACCT --out FILE.png [--json FILE.json] --user NAME --password-stdin "
                        "[--as-of YYYY-MM-DD] [--ca FILE]"),
         QStringLiteral("signs on without a window and draws the Trends chart of the whole account or one\n"
                        "location (monthly purchases of this budget year and the last, cumulative purchases\n"
                        "against the budget, the run-rate forecast) as PNG; --json writes its figures."),
         cli::AppKind::OffscreenWidgets, &runForecastMode,
         QStringLiteral("3 not a location of the account, 4 sign-on refused")},
    };
    return modes;
}

}  // namespace davu
