// The staff receivables window and the headless signature picture against a
// real zelmarcd.
#include "arfixture.h"
#include "ui/kit/messages.h"
#include "ui/receivables/custinfo.h"
#include "ui/receivables/receivableswindow.h"

#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace davu::test {
namespace {

TEST(ReceivablesWindow, ListsTheCustomersFiltersThemAndOpensTheAccount)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    // A fixed US locale and a set day make the money, count and date-based texts repeatable.
    ui::TfrmReceivables w(s.sy, usLocale());
    w.setToday(QDate(2024, 3, 15));
    s.sy.setWindowPort(&w);
    w.show();
    w.startup();
    // startup starts the keep-alive timer; the test stops it so that it cannot fire during the
    // checks that follow.
    EXPECT_TRUE(s.sy.timerKeepAlive.isActive());
    s.sy.timerKeepAlive.stop();
    // The count text is not made singular, so one customer reads "1 Customers".
    EXPECT_EQ(w.countText(), "2 Customers");
    EXPECT_EQ(w.statusPanel(3), "CSR1");

    // The filter takes an SQL-like expression with double-quoted column names.
    w.filterBox()->setText(u"State = 'OH' and \"Cur Balance\" > 0"_qs);
    w.applyFilter();
    EXPECT_EQ(w.countText(), "1 Customers");
    // A malformed expression brings up the message, and the count shows the earlier filter still
    // in force.
    EXPECT_EQ(boxFrom([&] {
                  w.filterBox()->setText(u"State ==="_qs);
                  w.applyFilter();
              }),
              "Invalid Filter Expression.");
    EXPECT_EQ(w.countText(), "1 Customers") << "the previous filter stays";

    QString title;
    bool documents = false;
    {
        // The account window opens modally, so the handler reads its title and whether the
        // statement button is shown, then accepts it so that the key press returns.
        ModalHandler view([&](QWidget* m) {
            if (auto* c = qobject_cast<ui::TfrmCustInfo*>(m)) {
                title = c->windowTitle();
                documents = !c->control(QStringLiteral("btnFaxStatement"))->isHidden();
                c->accept();
            }
        });
        w.grid()->setFocus();
        // Return on the focused grid opens the account of the current customer.
        QTest::keyClick(w.grid(), Qt::Key_Return);
    }
    EXPECT_EQ(title, "Customer Information");
    EXPECT_TRUE(documents);
}

// ---- davu --signature -----------------------------------------------------------

struct ProcessRun {
    int exit = -1;
    QString err;
};

// Runs the program against the test server's address and CA file. The password and a newline go to
// stdin, and the channel is then closed so that --password-stdin meets end of input.
ProcessRun runSignature(const TestServer& server, const QStringList& options, const QString& password)
{
    QProcess p;
    QStringList args{QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("--ca"), server.caFile()};
    args << options;
    p.start(QStringLiteral(DAVU_BINARY), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(password.toUtf8() + '\n');
    p.closeWriteChannel();
    // The two-minute wait covers a full connect, log-in and fetch; if it times out the test fails
    // instead of hanging.
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

TEST(SignaturePicture, WritesTheUnstretchedPictureAndSaysWhyThereIsNone)
{
    TestServer server(receivablesFixture());
    server.setPassword(u"BUYER"_qs, u"pw-test"_qs);
    server.setPassword(u"CSR1"_qs, u"pw-test"_qs, true);
    QTemporaryDir dir;
    const QString png = dir.filePath(u"sign.png"_qs);
    const auto options = [&](const char* invoice, const char* user) {
        return QStringList{u"--signature"_qs, QString::fromLatin1(invoice), u"--out"_qs,           png,
                           u"--user"_qs,      QString::fromLatin1(user),    u"--password-stdin"_qs};
    };

    ProcessRun r = runSignature(server, options("I100", "buyer"), u"pw-test"_qs);
    // On success the file holds the picture at its own 144 by 126 size, not stretched. Its only
    // black pixels are the 11 on row 10 from x 10 to 20 inclusive.
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QImage image(png);
    ASSERT_EQ(image.size(), QSize(144, 126));
    int black = 0;
    for (int y = 0; y < 126; ++y)
        for (int x = 0; x < 144; ++x)
            if (image.pixelColor(x, y) == Qt::black) {
                ++black;
                EXPECT_TRUE(y == 10 && x >= 10 && x <= 20) << x << "," << y;
            }
    EXPECT_EQ(black, 11);

    // The file is removed first, so the later check can show that none of the failing runs wrote a
    // picture.
    QFile::remove(png);
    r = runSignature(server, options("I103", "buyer"), u"pw-test"_qs);
    // Exit code 3 covers every "no picture" case (a missing signature record, an unknown invoice,
    // an empty blob), each with its own reason on stderr.
    EXPECT_EQ(r.exit, 3);
    EXPECT_TRUE(r.err.contains("no delivery signature")) << r.err.toStdString();
    r = runSignature(server, options("I999", "buyer"), u"pw-test"_qs);
    EXPECT_EQ(r.exit, 3);
    EXPECT_TRUE(r.err.contains("not on file")) << r.err.toStdString();
    r = runSignature(server, options("I101", "buyer"), u"pw-test"_qs);
    EXPECT_EQ(r.exit, 3) << "an empty blob is no picture";
    EXPECT_FALSE(QFile::exists(png));

    // options() returns a fresh list, so appending the application switch here changes only this
    // run.
    r = runSignature(server, options("I100", "csr1") << u"--app"_qs << u"ZonveyAR"_qs, u"pw-test"_qs);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();

    // With the version at exactly 5.32 the tool refuses with exit 3 and names the version as the
    // reason.
    server.exec("UPDATE SY_Mastr SET \"Version Number\" = '5.32'");
    r = runSignature(server, options("I100", "buyer"), u"pw-test"_qs);
    EXPECT_EQ(r.exit, 3);
    EXPECT_TRUE(r.err.contains("version")) << r.err.toStdString();

    r = runSignature(server, options("I100", "buyer"), u"wrong"_qs);
    // The tests expect a wrong password to give exit 4, and a missing --out to give exit 2 with
    // the option named on stderr.
    EXPECT_EQ(r.exit, 4) << r.err.toStdString();
    r = runSignature(server, {u"--signature"_qs, u"I100"_qs, u"--user"_qs, u"buyer"_qs, u"--password-stdin"_qs},
                     u"pw-test"_qs);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains("--out")) << r.err.toStdString();
}

}  // namespace
}  // namespace davu::test
