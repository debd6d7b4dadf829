// The order view, the invoice view with the delivery signature, and the
// statement comments dialog against a real zelmarcd.
#include "arfixture.h"
#include "ui/kit/datagrid.h"
#include "ui/receivables/stmcomments.h"
#include "ui/receivables/viewinvoice.h"
#include "ui/receivables/vieworder.h"

#include <QLabel>
#include <QTest>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace davu::test {
namespace {

QString labelText(QWidget& w, const char* name)
{
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label gives a placeholder that names the object, so a failed comparison shows
    // which name was not found instead of dereferencing null.
    return l ? l->text() : QStringLiteral("<no label %1>").arg(name);
}

TEST(OrderView, ShowsTheHeaderTotalsAndOnlyThePrintedLines)
{
    ArTestSession s;
    ui::TfrmViewOrder v(s.session);
    ASSERT_TRUE(v.prepare(u"O1"_qs));
    v.show();
    EXPECT_EQ(v.windowTitle(), "View Pending Order");
    EXPECT_EQ(v.frame().numberLabel->text(), "Pending Order O1");
    EXPECT_EQ(v.frame().pages->currentIndex(), 0);
    EXPECT_EQ(v.frame().pages->tabText(0), "&Bill To");
    EXPECT_EQ(v.frame().pages->tabText(1), "&Ship To");
    EXPECT_EQ(labelText(v, "lblCustomerName"), "Store 12");
    EXPECT_EQ(labelText(v, "lblShipCustName"), "Store 12 Dock");
    EXPECT_EQ(labelText(v, "lblStatus"), "Davu Hold");
    // The label keeps the number as stored, with no money formatting.
    EXPECT_EQ(labelText(v, "lblFreightRate"), "7") << "TruckRun: shows the freight rate";
    EXPECT_EQ(labelText(v, "lblMCDesc"), "Fuel Surcharge") << "the misc-charge caption is the order's own";
    EXPECT_EQ(labelText(v, "lblMCAmt"), "$2.50");
    EXPECT_EQ(labelText(v, "lblTotalDue"), "$662.00");
    EXPECT_EQ(labelText(v, "lblOC"), "Y");
    // The tax rate is shown as a plain number, without a currency sign.
    EXPECT_EQ(labelText(v, "lblSalesTaxRate"), "8.25") << "a rate, not money";
    // Under the default corporate session only the printable lines (1 and 4) are listed, in line
    // order.
    EXPECT_EQ(columnOf(v.queries().qryObOrDet, "Line #"), (QStringList{"1", "4"}));
    auto* model = v.frame().grid->tableModel();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Ordered");
    // Row 0, column 4 of the line grid shows the price without a currency sign.
    EXPECT_EQ(model->cellText(0, 4), "9.99");
}

TEST(OrderView, TaxRateWithoutAFormatShowsInPlainForm)
{
    ArTestSession s;
    for (const auto& [stored, shown] : {std::pair{"4.7", "4.7"}, {"6", "6"}, {"7.125", "7.125"}}) {
        // The rate is written before each new view is built, because prepare reads the order at
        // that moment.
        s.server.exec(
            u"UPDATE OB_ORCTL SET \"Sales Tax Rate\" = %1 WHERE \"Order #\" = 'O1'"_qs.arg(QLatin1String(stored)));
        ui::TfrmViewOrder v(s.session);
        ASSERT_TRUE(v.prepare(u"O1"_qs));
        // Each rate shows as written, with no padding or rounding, so 6 stays 6 and 7.125 keeps
        // its three decimals.
        EXPECT_EQ(labelText(v, "lblSalesTaxRate"), shown);
    }
}

TEST(OrderView, StaffApplicationListsEveryLine)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmViewOrder v(s.session);
    ASSERT_TRUE(v.prepare(u"O1"_qs));
    // The staff application lists all four lines, because the printable-line condition is not
    // applied.
    EXPECT_EQ(columnOf(v.queries().qryObOrDet, "Line #"), (QStringList{"1", "2", "3", "4"}));
}

TEST(OrderView, QuotedNumberHeaderWithoutLinesAndUnknownNumbers)
{
    ArTestSession s;
    {
        ui::TfrmViewOrder v(s.session);
        // The quote in O'5 is matched as part of the number, and the order is found with its
        // single line.
        ASSERT_TRUE(v.prepare(u"O'5"_qs)) << "the quote is matched literally";
        EXPECT_EQ(columnOf(v.queries().qryObOrDet, "Description"), (QStringList{"Widget"}));
    }
    {
        ui::TfrmViewOrder v(s.session);
        ASSERT_TRUE(v.prepare(u"O6"_qs));
        // A header without any detail lines still prepares successfully and shows an empty grid.
        EXPECT_EQ(v.queries().qryObOrDet.visibleCount(), 0) << "a header without lines shows an empty grid";
    }
    // O3 exists without its bill-to record, and the test expects the same not-on-file message as
    // for an unknown number.
    EXPECT_EQ(boxFrom([&] { ui::ShowOrder(nullptr, s.session, u"O3"_qs); }), "Pending Order O3 is not on file!")
        << "an order without its bill-to record";
    EXPECT_EQ(boxFrom([&] { ui::ShowOrder(nullptr, s.session, QString()); }), "Pending Order  is not on file!");
    // A number holding quotes and OR is matched as plain text, so it finds nothing, and the
    // message repeats it unchanged.
    EXPECT_EQ(boxFrom([&] { ui::ShowOrder(nullptr, s.session, u"X' OR '1'='1"_qs); }),
              "Pending Order X' OR '1'='1 is not on file!");
    // The detail download posted its text to panel 1 and cleared it again, even though every
    // lookup here failed.
    EXPECT_EQ(s.port.panels.value(1), "");
    EXPECT_TRUE(s.port.panelHistory.value(1).contains("Downloading Order Detail..."));
}

// The picture drawn for the fixture's signature: one line from (10,10) to (20,10).
void expectTheFixtureSignature(const QImage& image)
{
    ASSERT_EQ(image.size(), QSize(144, 126));
    for (int y = 0; y < 126; ++y)
        for (int x = 0; x < 144; ++x) {
            const bool black = image.pixelColor(x, y) == Qt::black;
            // ASSERT inside a void helper stops only this helper at the first wrong pixel; the
            // calling test carries on.
            ASSERT_EQ(black, y == 10 && x >= 10 && x <= 20) << x << "," << y;
        }
}

TEST(InvoiceView, ShowsTheSignatureRedrawn)
{
    ArTestSession s;
    ui::TfrmViewInvoice v(s.session);
    ASSERT_TRUE(v.prepare(u"I100"_qs));
    v.show();
    EXPECT_EQ(v.windowTitle(), "View Invoice");
    EXPECT_EQ(v.frame().numberLabel->text(), "Invoice I100");
    EXPECT_TRUE(v.signaturePageShown());
    // The signature page is the third tab (index 2), while the first page stays current.
    EXPECT_EQ(v.frame().pages->tabText(2), "Signatur&e");
    EXPECT_EQ(v.frame().pages->currentIndex(), 0);
    EXPECT_EQ(v.lblSignStatus->text(), "This order was received by:");
    EXPECT_EQ(v.lblSignName->text(), "Pat Doe");
    EXPECT_EQ(v.lblSignDateTime->text(), "Tue 5-Mar-2002 10:15AM");
    expectTheFixtureSignature(v.signImage());
    // The test expects the picture widget to be 193 by 113, while the drawn image stays 144 by
    // 126.
    EXPECT_EQ(v.imageSign->size(), QSize(193, 113));
    EXPECT_EQ(columnOf(v.queries().qryObLnHst, "Description"), (QStringList{"Widget"}));
    EXPECT_EQ(labelText(v, "lblMCDesc"), "Freight");
    EXPECT_EQ(labelText(v, "lblShipstate"), "OH");
}

// version and custom code are written to the master row. pageShown says whether the signature tab
// appears, and signatureShown whether its texts and picture are filled.
struct PageCase {
    const char* name;
    const char* version;
    const char* custom;
    const char* invoice;
    bool pageShown;
    bool signatureShown;
};

class InvoiceSignaturePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(InvoiceSignaturePage, FollowsTheVersionRules)
{
    const PageCase& c = GetParam();
    ArTestSession s;
    // Both master columns are set before the window is built, so prepare applies the rules to
    // them.
    s.setMaster(QStringLiteral("\"Version Number\" = '%1', \"Custom Code\" = '%2'").arg(c.version, c.custom));
    ui::TfrmViewInvoice v(s.session);
    ASSERT_TRUE(v.prepare(QString::fromLatin1(c.invoice)));
    v.show();
    EXPECT_EQ(v.signaturePageShown(), c.pageShown);
    EXPECT_EQ(v.lblSignStatus->text(),
              c.signatureShown ? "This order was received by:" : "A signature is not available for this order.");
    if (!c.signatureShown) {
        EXPECT_EQ(v.lblSignName->text(), "");
        EXPECT_EQ(v.lblSignDateTime->text(), "");
        EXPECT_TRUE(v.signImage().isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceSignaturePage,
    ::testing::Values(PageCase{"Version540", "5.40", "STD", "I100", true, true},
                      PageCase{"Version53FetchesButSortsBefore532", "5.3", "STD", "I100", false, false},
                      PageCase{"Version53WithOvSShows", "5.3", "OvS", "I100", true, true},
                      PageCase{"Exactly532Hides", "5.32", "STD", "I100", false, false},
                      PageCase{"Exactly532WithOvSShows", "5.32", "OvS", "I100", true, true},
                      PageCase{"Version100WithOvSDoesNotFetch", "10.0", "OvS", "I100", true, false},
                      PageCase{"Version520gHides", "5.20g", "STD", "I100", false, false},
                      PageCase{"NoSignatureRecord", "5.40", "STD", "I103", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InvoiceView, EmptyBlobFillsTheTextsAndLeavesThePictureEmpty)
{
    ArTestSession s;
    ui::TfrmViewInvoice v(s.session);
    // I101 has a signature record with an empty blob: the name is filled in, but both the image
    // and the widget's pixmap stay null.
    ASSERT_TRUE(v.prepare(u"I101"_qs));
    v.show();
    EXPECT_EQ(v.lblSignName->text(), "Lee Roy");
    EXPECT_TRUE(v.signImage().isNull());
    EXPECT_TRUE(v.imageSign->pixmap().isNull());
}

TEST(InvoiceView, UnknownNumbersAreNotOnFile)
{
    ArTestSession s;
    // An empty number keeps both blanks, and a quoted number is echoed unchanged; the detail
    // download text was still posted and then cleared.
    EXPECT_EQ(boxFrom([&] { ui::ShowInvoice(nullptr, s.session, QString()); }), "Invoice  is not on file!");
    EXPECT_EQ(boxFrom([&] { ui::ShowInvoice(nullptr, s.session, u"I'100"_qs); }), "Invoice I'100 is not on file!");
    EXPECT_TRUE(s.port.panelHistory.value(1).contains("Downloading Invoice Detail..."));
    EXPECT_EQ(s.port.panels.value(1), "");
}

TEST(InvoiceView, SaveAsPdfAppearsOnlyWithItsHook)
{
    ArTestSession s;
    {
        ui::TfrmViewInvoice v(s.session);
        // The menu action exists only when the PDF hook is set before the window is built.
        EXPECT_EQ(v.findChild<QAction*>("mnuSaveAsPdf"), nullptr);
    }
    QString saved;
    s.session.documents.saveInvoicePdf = [&](QWidget*, const QString& invoice) { saved = invoice; };
    ui::TfrmViewInvoice v(s.session);
    ASSERT_TRUE(v.prepare(u"I100"_qs));
    auto* pdf = v.findChild<QAction*>("mnuSaveAsPdf");
    ASSERT_NE(pdf, nullptr);
    // Triggering the action hands the hook the number of the invoice that was prepared.
    pdf->trigger();
    EXPECT_EQ(saved, "I100");
}

// ---- statement comments ------------------------------------------------------

QStringList storedComments(ArTestSession& s)
{
    // Reads the four comment columns of the first options row; value(0) gives an empty list if
    // there is no row.
    const auto rows = s.server.select(
        "SELECT \"Statement Comments 1\", \"Statement Comments 2\", "
        "\"Statement Comments 3\", \"Statement Comments 4\" FROM AR_OPTS");
    return rows.value(0);
}

TEST(StatementComments, SaveStoresTheFourLines)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    EXPECT_EQ(d.windowTitle(), "Modify Statement Comments");
    EXPECT_EQ(d.editComments[0]->text(), "Please remit to the address above.");
    // Each box is limited to 40 characters and uses a fixed-pitch font.
    EXPECT_EQ(d.editComments[0]->maxLength(), 40);
    EXPECT_TRUE(QFontInfo(d.editComments[0]->font()).fixedPitch());
    // A text of exactly 40 characters fits the limit and is stored whole.
    const QString forty(40, u'x');
    d.editComments[1]->setText(forty);
    d.editComments[2]->clear();
    d.editComments[3]->setText(u"New line four"_qs);
    // Calling the save slot directly stores the four boxes, accepts the dialog and shows the
    // update text on panel 1, which is cleared afterwards.
    d.btnSaveClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(storedComments(s),
              (QStringList{"Please remit to the address above.", forty, QString(), "New line four"}));
    EXPECT_TRUE(s.port.panelHistory.value(1).contains("Updating Statement Comments..."));
    EXPECT_EQ(s.port.panels.value(1), "");
}

TEST(StatementComments, EmptyingAllLinesStoresFourEmptyComments)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    for (QLineEdit* e : d.editComments)
        e->clear();
    d.btnSaveClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    for (const QString& c : storedComments(s))
        EXPECT_TRUE(c.isEmpty()) << c.toStdString();
    // And the empty first line still names the row next time.
    ui::TfrmModStatementComments again(s.session);
    // A new dialog reads the emptied row and saves over it, which succeeds.
    again.prepare();
    again.editComments[0]->setText(u"Back again"_qs);
    again.btnSaveClick();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(storedComments(s).value(0), "Back again");
}

TEST(StatementComments, AnUpdateThatChangesNoRowIsAFailure)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    // The first comment is changed on the server after prepare, so the save changes no row. It
    // reports the failure message, rejects the dialog and leaves the second line as stored.
    s.server.exec("UPDATE AR_OPTS SET \"Statement Comments 1\" = 'Changed meanwhile'");
    d.editComments[1]->setText(u"Mine"_qs);
    EXPECT_EQ(boxFrom([&] { d.btnSaveClick(); }), "The Statement Comments could NOT be Updated! Try Again.");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(storedComments(s).value(1), "Past 30 days is past due.");
}

TEST(StatementComments, EnterInABoxSavesNothing)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    d.show();
    d.activateWindow();
    d.editComments[1]->setFocus();
    d.editComments[1]->setText(u"Typed, then Enter"_qs);
    // Return in a line edit neither saves nor closes: the dialog stays open with result 0, and the
    // stored line is unchanged.
    QTest::keyClick(d.editComments[1], Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(storedComments(s).value(1), "Past 30 days is past due.");
}

TEST(StatementComments, CorporateSessionsCannotWriteThem)
{
    ArTestSession s;
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    d.editComments[0]->setText(u"Buyer's own"_qs);
    // The default corporate session is refused with the same failure message, and the stored
    // comments stay as they were.
    EXPECT_EQ(boxFrom([&] { d.btnSaveClick(); }), "The Statement Comments could NOT be Updated! Try Again.");
    EXPECT_EQ(storedComments(s).value(0), "Please remit to the address above.");
}

TEST(StatementComments, CancelDropsTheEdits)
{
    ArTestSession s(QStringLiteral("ZonveyAR"));
    ui::TfrmModStatementComments d(s.session);
    d.prepare();
    d.editComments[0]->setText(u"Dropped"_qs);
    // Cancel rejects the dialog without writing anything.
    d.btnCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(storedComments(s).value(0), "Please remit to the address above.");
}

}  // namespace
}  // namespace davu::test
