/*
 * Finds the help host in the program's INI files and maps a window's class name, and for the main
 * window also its tab index, to a page of the user's guide. The host look-up tries the program's
 * own INI file before zDefault.ini and returns the first trimmed value that is not empty. The page
 * look-up searches two fixed tables and falls back to the contents page when nothing matches.
 */
#include "app/helphost.h"

#include "app/inifile.h"
#include "app/locator.h"

#include <QDir>
#include <iterator>

namespace davu {

QString ReadHelpHost(const QString& programPath)
{
    const QDir folder(ProgramFolder(programPath));
    const QString section = QString::fromUtf16(kIniSection);
    // A value of only spaces trims to empty and falls through to the next file, as does a missing
    // file or key; when both fail the result is empty text.
    for (const QString& ini : {ProgramIniPath(programPath), folder.filePath(QStringLiteral("zDefault.ini"))}) {
        const QString host = IniFile::load(ini).value(section, QString::fromUtf16(kHelpHostKey)).trimmed();
        if (!host.isEmpty())
            return host;
    }
    return {};
}

QString HelpPage(QStringView windowClass, int mainWindowPage)
{
    // The main window's tab pages, in TfrmCAMain::Page order.
    static const char16_t* const kMainPages[] = {
        u"mainwindow.htm#page-summary",         u"mainwindow.htm#page-locations",
        u"mainwindow.htm#page-products",        u"releasing.htm",
        u"mainwindow.htm#page-invoice-history", u"mainwindow.htm#page-product-history",
        u"mainwindow.htm#page-open-invoices",
    };
    static const struct {
        const char16_t* window;
        const char16_t* page;
    } kWindows[] = {
        {u"TfrmModAcctInfo", u"budgets.htm#account-budget"},
        {u"TfrmModLocInfo", u"budgets.htm#location-budget"},
        {u"TfrmModCPInfo", u"budgets.htm#product-budget"},
        {u"LocateDialog", u"gridtools.htm"},
        {u"TfrmCustInfo", u"location.htm"},
        {u"TfrmViewOrder", u"orderinvoice.htm#order-window"},
        {u"TfrmViewInvoice", u"orderinvoice.htm#invoice-window"},
        {u"TfrmProdComp", u"compliance.htm"},
        {u"TfrmViewItemInfo", u"iteminfo.htm"},
        {u"TfrmSendDlg", u"documents.htm#send-dialog"},
        {u"TfrmModStatementComments", u"documents.htm"},
        {u"TfrmReceivables", u"documents.htm"},
        {u"TfrmReleaseOrder", u"releasing.htm#budget-impact"},
        {u"TfrmTrends", u"trends.htm"},
    };
    if (windowClass == u"TfrmCAMain") {
        // The table has seven entries, so an index such as -1 or 7 gives the contents page instead
        // of reading past the array.
        if (mainWindowPage >= 0 && mainWindowPage < int(std::size(kMainPages)))
            return QString::fromUtf16(kMainPages[mainWindowPage]);
        return QString::fromUtf16(kHelpContents);
    }
    // The match is exact and case-sensitive, so "tfrmcustinfo" finds no page and gets the contents
    // page.
    for (const auto& w : kWindows)
        if (windowClass == QStringView(w.window))
            return QString::fromUtf16(w.page);
    return QString::fromUtf16(kHelpContents);
}

}  // namespace davu
