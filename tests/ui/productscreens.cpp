// products_screens: pictures of the send dialog in its three layouts, the
// product compliance window and the item information window with its picture,
// on the demo data with the demo web catalogue served by a real nginx, so that
// a person can look at them:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/ui/products_screens shots/
#include "core/text.h"
#include "testserver.h"
#include "ui/documents/senddialog.h"
#include "ui/products/iteminfo.h"
#include "ui/products/prodcomp.h"
#include "webcat/catalogue.h"
#include "webserver.h"
#include "windowsession.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdio>

using namespace davu;
using namespace davu::test;
using Page = davu::ui::TfrmCAMain::Page;

namespace {

// Processes pending events first so layout and painting are done, then grabs the whole top-level
// window of w. On success the path is printed, so a run lists the pictures it made; a failed save
// is reported on stderr and the run goes on.
void save(QWidget* w, const QString& dir, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->window()->grab().save(path))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // US formatting for the dates and numbers that appear in the pictures.
    QLocale::setDefault(usLocale());
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The first argument is the output folder, "shots" when none is given; mkpath also creates
    // missing parent folders.
    const QString dir = args.value(0, QStringLiteral("shots"));
    QDir().mkpath(dir);
    try {
        TestWebServer web;
        SessionSpec spec;
        spec.data = ServerOptions{};
        spec.data.demo = true;
        spec.login = QStringLiteral("HARBORHQ");
        spec.password = QStringLiteral("harbor-demo");
        spec.setPassword = false;
        spec.today = QDate();
        WindowSession s(spec);
        // Runs the webcat command against the session's database, writing the catalogue under the
        // web server's root at its URL. It waits up to 120000 ms and then prints whatever the
        // command wrote.
        QProcess webcat;
        webcat.start(zelmarcdPath(),
                     {"webcat", "--db", s.server.dbPath(), "--dir", web.root() + "/webcat", "--url", web.url()});
        webcat.waitForFinished(120000);
        std::printf("%s", webcat.readAllStandardOutput().constData());
        // Closing and reopening qrecSyMaster makes the session read it again after the catalogue
        // run.
        s.sy.qrecSyMaster.close();
        s.sy.qrecSyMaster.open();

        // A product the catalogue has, that not every location bought.
        s.show(Page::Products);
        Table& p = s.ca.dbProducts;
        QString code, size;
        // Walks the products from the first row and stops after the first one whose item has a
        // .jpg document under webcat/intranet. The loop's next() still runs once after that match,
        // so the table has moved on by the time the loop ends.
        for (p.first(); !p.eof() && code.isEmpty(); p.next()) {
            const QString c = p.value(u"ProductCode").toText(), z = p.value(u"SizeCode").toText();
            const auto row = s.server.select(QStringLiteral("SELECT Supplier, \"Supplier Part #\" FROM IC_ITEMS WHERE "
                                                            "\"Prod Code\" = %1")
                                                 .arg(QuoteSqlText(c)));
            // Products with no IC_ITEMS row cannot have a catalogue picture and are skipped.
            if (row.isEmpty())
                continue;
            const QString path = webcat::documentPath(row[0][0], row[0][1], ".jpg");
            if (!path.isEmpty() && QFile::exists(web.root() + "/webcat/intranet/" + path)) {
                code = c;
                size = z;
            }
        }
        // Puts the product table back on the chosen row; an empty size code is searched as a null
        // value.
        p.locate(u"ProductCode;SizeCode", {Value(code), size.isEmpty() ? Value() : Value(size)});

        // Nested handlers sit in their own blocks, so each is destroyed, its timer with it, before
        // the next dialog opens. Each one records the compliance window as the one on top and
        // fires only for the dialog opened over it.
        ModalHandler compliance([&](QWidget* w) {
            auto* win = qobject_cast<ui::TfrmProdComp*>(w);
            // Option 1 plus a refresh, so the picture shows a filtered list.
            win->chooseOption(1);
            win->control<QPushButton>("brnRefreshProdPurchs")->click();
            save(win, dir, "compliance");
            {
                ModalHandler mail([&](QWidget* d) {
                    save(d, dir, "send-email");
                    qobject_cast<QDialog*>(d)->reject();
                });
                win->control<QPushButton>("btnEmailComplianceList")->click();
            }
            {
                ModalHandler item([&](QWidget* d) {
                    auto* info = qobject_cast<ui::TfrmViewItemInfo*>(d);
                    // Waits up to 30 seconds for the item window's lookups to finish, so the
                    // picture includes what they load.
                    QTRY_COMPARE_WITH_TIMEOUT(info->lookupsPending(), 0, 30000);
                    save(d, dir, "iteminfo");
                    info->reject();
                });
                win->control<QPushButton>("btnViewItemInfo")->click();
            }
            win->control<QPushButton>("btnExit")->click();
        });
        s.click("btnProdCompliance");

        // An item whose notes are rich text, on its notes page.
        const auto rich = s.server.select(QStringLiteral(
            "SELECT \"Prod Code\", \"Size Code\" FROM IC_ITEMS WHERE \"Item Notes\" LIKE '{\\rtf%' LIMIT 1"));
        if (!rich.isEmpty()) {
            ModalHandler item([&](QWidget* d) {
                auto* info = qobject_cast<ui::TfrmViewItemInfo*>(d);
                QTRY_COMPARE_WITH_TIMEOUT(info->lookupsPending(), 0, 30000);
                info->control<QTabWidget>("pageItemInfo")->setCurrentIndex(1);
                save(d, dir, "iteminfo-notes");
                info->reject();
            });
            // Opens the item window directly over the main window for the rich-text item, without
            // going through the compliance window.
            ui::ShowItemInfo(s.window.get(), s.sy, rich[0][0], rich[0][1]);
        }

        TOvSendInfo fax;
        fax.SendOption = TOvSendInfo::Fax;
        fax.MailFromAddress = "morgan@bluestone-supply.example";
        fax.FaxNumber = "1,615 555 0199";
        fax.FaxToName = "Accounts Payable";
        fax.FaxFromName = "Morgan Castellan";
        fax.ConfirmFax = fax.SendCoverPage = true;
        fax.Subject = "Invoice 100234";
        // The same fax send information is shown twice: once as given, and once after the print
        // choice is clicked. A new handler is made in each pass, so each one catches its own
        // dialog.
        for (const char* layout : {"send-fax", "send-print"}) {
            ModalHandler h([&](QWidget* d) {
                if (std::string(layout) == "send-print")
                    d->findChild<QRadioButton*>("radbtnPrint")->click();
                save(d, dir, layout);
                qobject_cast<QDialog*>(d)->reject();
            });
            ui::ExecuteSendDialog(s.window.get(), "RELAY", "Invoice", false, true, true, fax);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "products_screens: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
