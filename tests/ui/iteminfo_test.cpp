// The item information window against a real zelmarcd and a real nginx: the
// item query (the size code never spliced into the SQL), the fields and panels,
// and the catalogue look-ups with every kind of answer a catalogue can give. The
// window shows at once; the look-ups finish within the (short) time-out.
#include "data/tdmsy.h"
#include "modal.h"
#include "testserver.h"
#include "ui/products/iteminfo.h"
#include "webserver.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::test;
using ui::TfrmViewItemInfo;

namespace {

// The system row shows comments and notes but not vendor info, and BUYER is a corporate login.
// GLV-100 has two sizes. PAD-1 has a NULL size code, BAD-1 gets a file that is not a picture, and
// ODD-1's supplier is "../". The price-list notes hold a URL, and the item notes are RTF.
const QString kFixture = QStringLiteral(R"sql(
INSERT INTO SY_Mastr (Comp_Name, "System Locked?", SysAllowRemoteAccessFlag, WebCatShowItemComments,
                      WebCatShowItemVendorInfo, WebCatShowItemNotes)
  VALUES ('Kestrel Supply', 'N', 'Y', 'Y', 'N', 'Y');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode) VALUES ('BUYER', 'Acme', 'ACME', '');
INSERT INTO IC_ITEMS ("Prod Code", "Size Code", "Item Description", "Item Extended Description", Supplier,
                      "Supplier Part #", "Notes 1", "Notes 2", "Price List Notes", "Item Notes", "MSDS Reqd?",
                      "MSDS Code")
  VALUES ('GLV-100', 'M', 'Nitrile Gloves', 'Medium, box of 100', 'acme', '12-34/B', 'Latex free', 'Blue',
          'Contract price. Details: https://catalog.example/items/GLV-100',
          '{\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}}\f0 Store \b dry\b0 , caf\''e9 \u8364? 5.' ||
          '\par See www.example.com/care\par}',
          'Y', 'MS123'),
         ('GLV-100', 'L', 'Nitrile Gloves', 'Large, box of 100', 'acme', '12-35', '', '', '', '', 'N', ''),
         ('PAD-1', NULL, 'Gauze Pads', '', 'acme', 'GZ-1', '', '', '', '', 'N', ''),
         ('BAD-1', 'EA', 'Mystery Item', '', 'acme', 'BAD-1', '', '', '', '', 'N', ''),
         ('ODD-1', 'EA', 'Odd Supplier', '', '../', 'X-1', '', '', '', '', 'Y', 'MS9');
)sql");

// Builds a small solid-colour JPEG in memory for the web server to serve as an item picture.
QByteArray jpeg(QColor colour)
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG");
    return bytes;
}

// Extra web server rules for the 12-35 picture: the intranet answers 500, and the public server
// redirects to an existing picture. The Large size thus meets both kinds of failure.
const char* kLocations = R"(
        location = /intranet/ACME/12-35/12-35.jpg { return 500; }
        location = /public/ACME/12-35/12-35.jpg { return 302 /public/ACME/12-34B/12-34B.jpg; }
)";

// A server and a catalogue, the system data module signed on to it.
struct Catalogue {
    // The web server is declared before the database server, so its address exists when the
    // constructor writes it into SY_Mastr.
    TestWebServer web{QString::fromLatin1(kLocations)};
    TestServer server{ServerOptions{kFixture, false, {}}};
    std::unique_ptr<Connection> connection;
    TdmSY sy;
    std::vector<QUrl> opened;

    // A null argument means the test web server's intranet or public root is used. An explicit
    // address, such as a closed port, replaces it.
    explicit Catalogue(const QString& intranet = {}, const QString& publicRoot = {}, const QString& localFlag = "Y",
                       const QString& publicFlag = "Y")
    {
        // The LAN prefix does not match the local address given in options(), so the client is
        // treated as outside the LAN.
        server.exec(QStringLiteral("UPDATE SY_Mastr SET WebCatSysFlag = '%1', WebCatLocalSysFlag = '%2', "
                                   "WebCat_Intranet_Server = '%3', WebCat_Public_Server = '%4', "
                                   "LocalIPNetworkMask = '192.168.1.', WebCatServerLANAddress = ''")
                        .arg(publicFlag, localFlag, intranet.isNull() ? web.url("intranet") : intranet,
                             publicRoot.isNull() ? web.url("public") : publicRoot));
        server.setPassword("BUYER", "pw");
        connection = connectSignedOn(server, "BUYER", "pw");
        // The system data is loaded through the BUYER connection, and the window reads its
        // settings from sy.
        sy.OvInitSYData(connection.get());
    }
    ui::ItemInfoOptions options(int timeoutMs = 3000)
    {
        ui::ItemInfoOptions o;
        // The address is fixed instead of the machine's own, so the LAN check does not depend on
        // where the test runs.
        o.localAddress = [] { return QStringLiteral("10.0.0.5"); };  // outside the LAN prefix
        o.timeout = std::chrono::milliseconds(timeoutMs);
        // URLs are recorded instead of being opened, so the tests can check what the window would
        // open.
        o.openUrl = [this](const QUrl& u) { opened.push_back(u); };
        return o;
    }
};

// Opens the window for the item and waits until its look-ups are done.
std::unique_ptr<TfrmViewItemInfo> openWindow(Catalogue& c, const QString& code, const QString& size,
                                             int timeoutMs = 3000)
{
    auto w = std::make_unique<TfrmViewItemInfo>(c.sy, code, size, c.options(timeoutMs));
    // openItem must find the item before the window is shown.
    EXPECT_TRUE(w->openItem());
    w->show();
    // This waits only for the window to appear. Tests call waitForLookups themselves before
    // checking any look-up result.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

// Polls for up to 30 seconds until no catalogue look-up is still running.
void waitForLookups(TfrmViewItemInfo& w) { QTRY_COMPARE_WITH_TIMEOUT(w.lookupsPending(), 0, 30000); }

TEST(ItemInfo, ShowsTheItemWithThePictureBrochureAndSafetySheet)
{
    Catalogue c;
    // The supplier part "12-34/B" is requested under the path 12-34B, and the supplier "acme"
    // under ACME.
    c.web.put("intranet/ACME/12-34B/12-34B.jpg", jpeg(Qt::darkCyan));
    c.web.put("intranet/ACME/12-34B/12-34B.pdf", "%PDF-1.4 brochure");
    c.web.put("intranet/msds/MS123.pdf", "%PDF-1.4 sheet");
    auto w = openWindow(c, "GLV-100", "M");
    EXPECT_EQ(w->windowTitle(), "Item Information");
    EXPECT_EQ(w->control<QLabel>("lblItemDescription")->text(), "Nitrile Gloves");
    EXPECT_EQ(w->control<QLabel>("lblItemExtendedDescription")->text(), "Medium, box of 100");
    EXPECT_EQ(w->control<QLabel>("lblSizeCode")->text(), "M");
    EXPECT_TRUE(w->control("pnlComments")->isVisible());
    EXPECT_FALSE(w->control("pnlVendorInfo")->isVisible()) << "WebCatShowItemVendorInfo is N";
    EXPECT_TRUE(w->control<QTabWidget>("pageItemInfo")->isTabVisible(1));
    const QString notes = w->control<QTextBrowser>("memoMainNotes")->toHtml();
    EXPECT_TRUE(notes.contains("href=\"https://catalog.example/items/GLV-100\"")) << notes.toStdString();
    waitForLookups(*w);
    EXPECT_EQ(w->pictureUrl(), c.web.url("intranet/ACME/12-34B/12-34B.jpg"));
    EXPECT_TRUE(w->hasPicture());
    EXPECT_TRUE(w->control("btnViewBrochure")->isEnabled());
    // The sheet button shows because the item's MSDS flag is Y and MS123.pdf exists on the
    // intranet.
    EXPECT_TRUE(w->control("btnViewMSDS")->isVisible());
    w->control<QPushButton>("btnViewMSDS")->click();
    QTRY_COMPARE(c.opened.size(), size_t(1));
    EXPECT_EQ(c.opened[0], QUrl(c.web.url("intranet/msds/MS123.pdf")));
    // The brochure is looked up again when asked for: gone now, nothing opens.
    QFile::remove(c.web.root() + "/intranet/ACME/12-34B/12-34B.pdf");
    w->control<QPushButton>("btnViewBrochure")->click();
    waitForLookups(*w);
    // The count is still one: the removed brochure was not found again, so nothing opened.
    EXPECT_EQ(c.opened.size(), size_t(1));
}

TEST(ItemInfo, ADocumentOnlyOnThePublicServerIsFoundThere)
{
    Catalogue c;
    c.web.put("public/ACME/12-34B/12-34B.pdf", "%PDF-1.4");
    c.web.put("public/ACME/12-34B/12-34B.jpg", jpeg(Qt::red));
    auto w = openWindow(c, "GLV-100", "M");
    waitForLookups(*w);
    EXPECT_EQ(w->brochureUrl(), c.web.url("public/ACME/12-34B/12-34B.pdf"));
    EXPECT_TRUE(w->hasPicture());
    // The sheet is looked for only on the intranet, so the public copy of the brochure does not
    // make the button appear.
    EXPECT_FALSE(w->control("btnViewMSDS")->isVisible()) << "no sheet on the intranet";
}

TEST(ItemInfo, ServerErrorsRedirectsAndGarbageLeaveNoDocument)
{
    Catalogue c;
    c.web.put("public/ACME/12-34B/12-34B.jpg", jpeg(Qt::red));  // where the redirect points
    c.web.put("intranet/ACME/BAD-1/BAD-1.jpg", "<html>not a picture</html>");
    auto large = openWindow(c, "GLV-100", "L");  // intranet answers 500, public a redirect
    waitForLookups(*large);
    // The redirect target holds a real picture, yet no picture URL is kept, so redirects are not
    // followed.
    EXPECT_EQ(large->pictureUrl(), "");
    EXPECT_FALSE(large->hasPicture());
    auto bad = openWindow(c, "BAD-1", "EA");
    waitForLookups(*bad);
    // The URL was found, but its content is not an image.
    EXPECT_EQ(bad->pictureUrl(), c.web.url("intranet/ACME/BAD-1/BAD-1.jpg"));
    EXPECT_FALSE(bad->hasPicture()) << "garbage is not drawn";
    EXPECT_FALSE(bad->control("btnViewBrochure")->isEnabled());
}

TEST(ItemInfo, ASupplierThatCleansToNothingHasNoPictureButMayHaveASheet)
{
    Catalogue c;
    c.web.put("intranet/msds/MS9.pdf", "%PDF-1.4");
    auto w = openWindow(c, "ODD-1", "EA");
    waitForLookups(*w);
    EXPECT_EQ(w->pictureUrl(), "");
    EXPECT_FALSE(w->control("btnViewBrochure")->isEnabled());
    EXPECT_TRUE(w->control("btnViewMSDS")->isVisible());
}

TEST(ItemInfo, WithoutTheIntranetFlagNoSheetEvenIfThePublicServerHasOne)
{
    // The third argument sets WebCatLocalSysFlag to N.
    Catalogue c({}, {}, "N", "Y");
    c.web.put("public/msds/MS123.pdf", "%PDF-1.4");
    c.web.put("intranet/msds/MS123.pdf", "%PDF-1.4");
    auto w = openWindow(c, "GLV-100", "M");
    waitForLookups(*w);
    EXPECT_FALSE(w->control("btnViewMSDS")->isVisible());
}

TEST(ItemInfo, AnUnreachableOrSilentCatalogueLeavesTheWindowUsable)
{
    // The intranet address points at an unused port, which refuses connections. The public server
    // accepts but never answers, so only the 400 ms time-out ends that look-up.
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Catalogue c(QStringLiteral("http://127.0.0.1:%1/").arg(unusedPort()),
                QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    auto w = openWindow(c, "GLV-100", "M", 400);
    // Look-ups are still running when the window first shows, and the tab switch below works
    // meanwhile.
    EXPECT_GT(w->lookupsPending(), 0) << "the window is up while the catalogue is asked";
    w->control<QTabWidget>("pageItemInfo")->setCurrentIndex(1);  // usable meanwhile
    EXPECT_EQ(w->control<QTabWidget>("pageItemInfo")->currentIndex(), 1);
    waitForLookups(*w);
    EXPECT_FALSE(w->hasPicture());
    EXPECT_FALSE(w->control("btnViewBrochure")->isEnabled());
    EXPECT_FALSE(w->control("btnViewMSDS")->isVisible());
}

TEST(ItemInfo, RichTextNotesShowFormattedWithTheirAddressesAsLinks)
{
    Catalogue c;
    auto w = openWindow(c, "GLV-100", "M");
    w->control<QTabWidget>("pageItemInfo")->setCurrentIndex(1);
    auto* box = w->control<QTextBrowser>("memoItemNotes");
    QTextDocument* doc = box->document();
    // The RTF escapes come out as é and €, and \par ends the first line.
    EXPECT_EQ(doc->toPlainText(), "Store dry, café € 5.\nSee www.example.com/care");
    const auto formatAt = [doc](const QString& text) {
        QTextCursor cursor(doc);
        // Adding one puts the cursor inside the word, because charFormat gives the format of the
        // character before the cursor.
        cursor.setPosition(int(doc->toPlainText().indexOf(text)) + 1);
        return cursor.charFormat();
    };
    EXPECT_TRUE(formatAt("dry").font().bold());
    EXPECT_FALSE(formatAt("Store").font().bold());
    EXPECT_EQ(formatAt("www").anchorHref(), "http://www.example.com/care");

    QTextCursor link(doc);
    link.setPosition(int(doc->toPlainText().indexOf("example")));
    const QPoint at = box->cursorRect(link).center();
    // The click lands on the link text, and the window passes its address to openUrl.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(c.opened.size(), size_t(1));
    EXPECT_EQ(c.opened[0], QUrl("http://www.example.com/care"));
    waitForLookups(*w);
}

TEST(ItemInfo, AnEmptySizeShowsTheFirstSizeOfTheProduct)
{
    Catalogue c;
    auto w = openWindow(c, "GLV-100", "");
    // With no size given, both GLV-100 rows are queried. PAD-1's NULL size code still matches an
    // empty size.
    EXPECT_EQ(w->qrecItem.rowCount(), 2);
    auto pad = openWindow(c, "PAD-1", "");
    EXPECT_EQ(pad->control<QLabel>("lblItemDescription")->text(), "Gauze Pads");
}

TEST(ItemInfo, NotOnFileIsAWarningAndNoWindow)
{
    Catalogue c;
    struct Row {
        const char* code;
        const char* size;
        const char* text;
    };
    // Both sizes hold quote-and-OR text. The message echoes the typed values, and no row matches.
    for (Row r : {Row{"NOPE", "EA", "Item NOPE EA is not on file!"}, Row{"", "", "Item   is not on file!"},
                  Row{"GLV-100", "M\" OR \"1\"=\"1", "Item GLV-100 M\" OR \"1\"=\"1 is not on file!"},
                  Row{"GLV-100", "M' OR '1'='1", "Item GLV-100 M' OR '1'='1 is not on file!"}}) {
        QString text;
        ModalHandler box(readAndClose(text));
        // With no match, ShowItemInfo shows a warning box instead of a window.
        ui::ShowItemInfo(nullptr, c.sy, r.code, r.size, c.options());
        EXPECT_EQ(text, r.text) << r.size;
    }
    // The row count of IC_ITEMS is still five after the quoted inputs.
    EXPECT_EQ(c.server.select("SELECT COUNT(*) FROM IC_ITEMS").value(0).value(0), "5") << "nothing broken";
}

}  // namespace
