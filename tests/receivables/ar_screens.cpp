// ar_screens: pictures of the receivables windows on the small demo data, for a
// person to look at after a layout change. Run on a real or virtual display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/receivables/ar_screens shots/
#include "arfixture.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/receivableswindow.h"
#include "ui/receivables/stmcomments.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <cstdio>

using namespace davu;
using namespace davu::test;

namespace {

void save(QWidget* w, const QString& dir, const QString& name)
{
    // Queued layout and paint events run first, so the grab shows the current tab.
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // The whole top-level window is grabbed. A failed save is only reported on stderr, and the run
    // goes on with the next picture.
    if (!w->window()->grab().save(path))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

QString first(const TestServer& server, const QString& sql)
{
    const auto rows = server.select(sql);
    // Gives the first column of the first row, or an empty string when nothing matches; later
    // queries then run with that empty value.
    return rows.isEmpty() ? QString() : rows.first().value(0);
}

// One signed-on user: a connection, a system data module bound to it and a recording port. The
// session points at sy, so each window built from it must be destroyed before its Signed.
struct Signed {
    std::unique_ptr<Connection> connection;
    TdmSY sy;
    RecordingWindowPort port;
    ui::ArSession session;
    Signed(const TestServer& server, const QString& user, const QString& password, const QString& app)
    {
        connection = connectSignedOn(server, user, password, app);
        sy.OvInitSYData(connection.get());
        sy.setWindowPort(&port);
        // An empty QDate is passed here, whereas the fixture session fixes today as 2024-03-15.
        session = ui::ArSession{&sy, usLocale(), QDate(), {}};
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(usLocale());
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The first argument names the output folder, "shots" when none is given. mkpath also creates
    // any missing parent folders.
    const QString dir = args.value(0, QStringLiteral("shots"));
    QDir().mkpath(dir);
    ServerOptions options;
    options.demo = true;
    TestServer server(options);

    // An account of corporate code GRNVLY that has an order on 'Davu Hold' and an invoice control
    // row, so the customer and order windows have content.
    const QString acct = first(server,
                               "SELECT O.\"Cust Acct\" FROM OB_ORCTL O JOIN AR_CUSTS C "
                               "ON C.\"Cust Acct\" = O.\"Cust Acct\" JOIN AR_INCTL I "
                               "ON I.\"Cust Acct\" = O.\"Cust Acct\" WHERE C.CorpAcctCode = 'GRNVLY' "
                               "AND O.Status = 'Davu Hold' LIMIT 1");
    const QString order = first(server, QStringLiteral("SELECT \"Order #\" FROM OB_ORCTL WHERE \"Cust Acct\" = '%1' "
                                                       "LIMIT 1")
                                            .arg(acct));
    // The newest invoice of that account whose signature has SignPixels above 200.
    const QString invoice = first(server, QStringLiteral("SELECT H.\"Invoice #\" FROM OB_INHST H JOIN OB_SIGNS S "
                                                         "ON S.OrderNum = H.\"Order #\" WHERE H.\"Cust Acct\" = '%1' "
                                                         "AND S.SignPixels > 200 ORDER BY H.\"Invoice Date\" DESC "
                                                         "LIMIT 1")
                                              .arg(acct));
    // Printed so a person can match the pictures to the records shown.
    std::printf("account %s, order %s, invoice %s\n", qPrintable(acct), qPrintable(order), qPrintable(invoice));

    // The ZCorpAcct application name signs on as the corporate buyer.
    Signed buyer(server, QStringLiteral("GREENVAL"), QStringLiteral("green-demo"), QStringLiteral("ZCorpAcct"));
    {
        ui::TfrmCustInfo w(buyer.session);
        w.prepare(acct);
        w.show();
        // One picture per tab, numbered from 0, for example custinfo_0 and custinfo_1.
        for (int p = 0; p < w.pages()->count(); ++p) {
            w.pages()->setCurrentIndex(p);
            save(&w, dir, QStringLiteral("custinfo_%1").arg(p));
        }
    }
    {
        ui::TfrmViewOrder w(buyer.session);
        w.prepare(order);
        w.show();
        for (int p = 0; p < w.frame().pages->count(); ++p) {
            w.frame().pages->setCurrentIndex(p);
            save(&w, dir, QStringLiteral("order_%1").arg(p));
        }
    }
    {
        ui::TfrmViewInvoice w(buyer.session);
        w.prepare(invoice);
        w.show();
        for (int p = 0; p < w.frame().pages->count(); ++p) {
            w.frame().pages->setCurrentIndex(p);
            save(&w, dir, QStringLiteral("invoice_%1").arg(p));
        }
        // The signature image is saved on its own, apart from the window pictures.
        w.signImage().save(QDir(dir).filePath(QStringLiteral("signature.png")));
    }

    // Any application name other than ZCorpAcct signs on as staff.
    Signed staff(server, QStringLiteral("CSR1"), QStringLiteral("csr-demo"), QStringLiteral("ZonveyAR"));
    {
        ui::TfrmCustInfo w(staff.session);
        w.prepare(acct);
        w.show();
        w.pages()->setCurrentIndex(ui::TfrmCustInfo::OpenInvoices);
        save(&w, dir, QStringLiteral("custinfo_staff_invoices"));
    }
    {
        ui::TfrmModStatementComments d(staff.session);
        d.prepare();
        d.show();
        save(&d, dir, QStringLiteral("statement_comments"));
    }
    {
        ui::TfrmReceivables w(staff.sy, usLocale());
        // While shown, the receivables window is the port of sy. The recording port is restored
        // before the brace destroys w, so sy does not keep pointing at a destroyed window.
        staff.sy.setWindowPort(&w);
        w.show();
        w.startup();
        // The keep-alive timer is stopped after startup so it does not keep running while the
        // picture is taken.
        staff.sy.timerKeepAlive.stop();
        save(&w, dir, QStringLiteral("receivables"));
        staff.sy.setWindowPort(&staff.port);
    }
    // Ends with 0 even when some pictures could not be saved.
    return 0;
}
