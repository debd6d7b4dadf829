// ui_screens: signs on to a fixture server as the window tests do and saves a
// picture of every page and dialog into the folder given, so that a person can
// look at the layouts. Run it on a real or virtual display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/tests/ui/ui_screens shots/ [--demo]
// With --demo the server holds the small demo data and an all-departments demo
// login signs on, on today's date.
#include "ui/main/budgetdialogs.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/locatedialog.h"
#include "ui/kit/signonprompt.h"
#include "windowsession.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <cstdio>

using namespace davu;
using namespace davu::test;
using Page = davu::ui::TfrmCAMain::Page;

namespace {

// Processes pending events so layout and painting are done, then grabs the whole top-level window
// of w. Only failures are reported.
void save(QWidget* w, const QString& dir, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->window()->grab().save(path))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

// Grabs the next modal dialog, then closes it.
void grabModal(const QString& dir, const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget*)>& before = {})
{
    // The handler is made before open() runs, so it catches the dialog that open() shows. The
    // optional before step can change the dialog ahead of the picture, and done(Rejected) closes
    // it so that open() can return. The dialog must be a QDialog; message boxes are QDialogs too.
    ModalHandler h([&](QWidget* d) {
        if (before)
            before(d);
        save(d, dir, name);
        qobject_cast<QDialog*>(d)->done(QDialog::Rejected);
    });
    open();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(usLocale());
    const QStringList args = QCoreApplication::arguments().mid(1);
    // --demo may appear anywhere among the arguments; the last argument that does not start with
    // "--" names the folder.
    const bool demo = args.contains(QStringLiteral("--demo"));
    QString dir = QStringLiteral("shots");
    for (const QString& a : args)
        if (!a.startsWith(QStringLiteral("--")))
            dir = a;
    QDir().mkpath(dir);
    SessionSpec spec;
    if (demo) {
        spec.data = ServerOptions{};
        spec.data.demo = true;
        spec.login = QStringLiteral("GREENVAL");
        spec.password = QStringLiteral("green-demo");
        spec.setPassword = false;
        spec.today = QDate();
    }
    try {
        WindowSession s(spec);
        // A session that failed to start is reported with its unexpected text, and the run ends.
        if (!s.started) {
            std::fprintf(stderr, "the session did not start: %s\n", qPrintable(s.unexpected));
            return 1;
        }
        // Indexed by the page number itself, so the seven names follow the pages from Summary to
        // OpenInvoices.
        static const char* const names[7] = {"1-summary",        "2-locations",       "3-products",
                                             "4-pending-orders", "5-invoice-history", "6-product-history",
                                             "7-open-invoices"};
        for (int p = Page::Summary; p <= Page::OpenInvoices; ++p) {
            s.show(Page(p));
            save(&s.w(), dir, QString::fromLatin1(names[p]));
        }
        s.show(Page::Locations);
        s.w().chooseOption("radgrpCustFilter", 1);
        s.click("btnRefreshCustPurchs");
        save(&s.w(), dir, "2b-locations-filtered");

        ui::DataGrid* grid = s.w().grid(Page::Locations);
        grid->setFocus();
        // The popup is prepared while the location grid has focus, opened at a point inside the
        // grid, and grabbed directly, because it is a window of its own.
        s.w().gridTools()->preparePopup();
        QMenu* popup = s.w().gridTools()->popupMenu();
        popup->popup(grid->mapToGlobal(QPoint(60, 60)));
        QCoreApplication::processEvents();
        popup->grab().save(QDir(dir).filePath("d-popup.png"));
        popup->hide();

        grabModal(dir, "d-locate", [&] { s.w().gridTools()->columnSearch(); });
        grabModal(
            dir, "d-account-budget", [&] { s.click("btnModAcctBudgetInfo"); },
            [](QWidget* d) { d->findChild<QPushButton*>("btnChangeLoginPassword")->click(); });
        grabModal(dir, "d-location-budget", [&] { s.click("btnModCustBudgetInfo"); });
        // The same dialog in a comma-decimal locale, with an amount of four decimals.
        s.w().chooseOption("radgrpCustFilter", 0);
        s.click("btnRefreshCustPurchs");
        // A four-decimal amount written straight into the server for the location that is located
        // next.
        s.server.exec("UPDATE AR_CUSTS SET CorpLastBudget = 1234.5678 WHERE \"Cust Acct\" = 'L001'");
        // The German locale applies only to the next picture; the US locale is set back right
        // after it.
        s.w().setLocale(QLocale(QLocale::German, QLocale::Germany));
        s.ca.dbLocations.locate(u"CustAcct", {Value("L001")});
        grabModal(dir, "d-location-budget-german", [&] { s.click("btnModCustBudgetInfo"); });
        s.w().setLocale(usLocale());
        // A filter that no location matches leaves nothing selected when the budget button is
        // clicked.
        grabModal(dir, "d-nothing-selected", [&] {
            s.ca.dbLocations.setFilter(u"CustAcct = 'NONE'"_qs);
            s.ca.dbLocations.setFiltered(true);
            s.click("btnModCustBudgetInfo");
        });
        // Turns the filter off again before the product page is shown.
        s.ca.dbLocations.setFiltered(false);
        s.show(Page::Products);
        grabModal(dir, "d-product-budget", [&] { s.click("btnModProdBudgetInfo"); });
        s.show(Page::Locations);
        s.ca.dbLocations.first();
        grabModal(dir, "d-trends-location", [&] { s.w().findChild<QAction*>("mnuTrends")->trigger(); });
        // The same trends dialog, with the first choice of cboTrendsOf selected before the
        // picture.
        grabModal(
            dir, "d-trends-account", [&] { s.w().findChild<QAction*>("mnuTrends")->trigger(); },
            [](QWidget* d) { d->findChild<QComboBox*>("cboTrendsOf")->setCurrentIndex(0); });
        s.show(Page::PendingOrders);
        // Taken only when the demo or fixture data has an order on hold.
        if (s.ca.dbOrders.locate(u"OrderStatus", {Value("Davu Hold")}))
            grabModal(dir, "d-release-order", [&] { s.click("btnReleaseOrder"); });
        s.show(Page::Locations);
        s.w().control<QLineEdit>("editCustFilter")->setText("Nonsense > 1");
        s.w().chooseOption("radgrpCustFilter", 2);
        // Set again after option 2 is chosen, so the box holds the invalid expression when Refresh
        // runs, whatever choosing the option did to it.
        s.w().control<QLineEdit>("editCustFilter")->setText("Nonsense > 1");
        grabModal(dir, "d-invalid-filter", [&] { s.click("btnRefreshCustPurchs"); });
        grabModal(dir, "d-not-available", [&] { s.click("btnViewCustPurchs"); });
        grabModal(dir, "d-signon", [&] {
            QString u, p;
            // The user name and password are thrown away; only the picture matters.
            ui::promptSignOn(&s.w(), u, p);
        });
    } catch (const Error& e) {
        // Setup failures thrown as Error are printed and end the run with status 1.
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
