/*
 * Drives the budget dialogs of the main window against a real server. Each test opens a
 * WindowSession, selects a record and answers the modal dialog through a ModalHandler. It then
 * checks the window's tables, labels and focus, and the values the server stored, read directly
 * with select(). Warning and error boxes that the dialog opens are caught by a second handler
 * created around the OK click. Triggers added with exec() make the server refuse updates so the
 * error paths can be reached.
 */
#include "ui/main/budgetdialogs.h"
#include "ui/main/budgetedits.h"
#include "windowsession.h"

#include <QLabel>
#include <QTabWidget>

using namespace davu;
using namespace davu::test;
using Page = davu::ui::TfrmCAMain::Page;

namespace {

// Fills the boxes of the next budget dialog (field → text) and presses OK, or
// Cancel when `ok` is false. `during` runs while the dialog is open.
ModalHandler fillDialog(std::map<QString, QString> boxes, bool ok = true, std::function<void()> during = {})
{
    // The box texts are set before `during` runs, so a callback sees the typed values, and the
    // final click ends the dialog. An empty map just presses the button.
    return ModalHandler([boxes = std::move(boxes), ok, during](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        ASSERT_TRUE(d) << "a budget dialog opens";
        for (const auto& [field, text] : boxes)
            d->box(field)->setText(text);
        if (during)
            during();
        d->findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
    });
}

// First cell of the first row; with no rows value() yields a null QString, which differs from any
// expected text.
QString serverValue(WindowSession& s, const QString& sql) { return s.server.select(sql).value(0).value(0); }

TEST(BudgetDialogs, LocationBudgetClearedFallsBackToTheDefault)
{
    WindowSession s;
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L001")}));
    QString title, shownName;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        title = d->windowTitle();
        shownName = d->findChild<QLabel*>("lblLocationName")->text();
        EXPECT_EQ(d->box("CorpCurrentBudget")->text(), "12000.00");
        // Typing 0 clears the location's own budget: the window then shows the fallback of 1000
        // while the server keeps 0.
        d->box("CorpCurrentBudget")->setText("0");
        // A thousands separator followed by a decimal part is accepted here, unlike a bare "1,500"
        // in the locale tests; it is expected back as 12505000 currency units.
        d->box("CorpMaxOrderTotal")->setText("1,250.50");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    s.click("btnModCustBudgetInfo");
    EXPECT_EQ(title, "Modify Location Budget Info");
    EXPECT_EQ(shownName, "Store 12");
    EXPECT_EQ(s.ca.dbLocations.value(u"CustAcct").toText(), "L001") << "the location is current again";
    EXPECT_EQ(s.ca.dbLocations.value(u"AnnualBudget").toCurrency(), Currency::fromWhole(1000));
    EXPECT_EQ(s.ca.dbLocations.value(u"MaxOrderTotal").toCurrency(), Currency::fromUnits(12505000));
    EXPECT_EQ(serverValue(s, "SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'L001'").toDouble(), 0.0);
    EXPECT_EQ(s.label("lblCSumBudgets"), "$3,000.00");
    // Once the dialog closes, focus must be back on the grid of the Locations page.
    EXPECT_EQ(s.w().focusWidget(), s.w().grid(Page::Locations));
}

// A list without rows (here: filtered to none) has no current location or
// product: the warning says so instead of naming an empty record.
TEST(BudgetDialogs, NothingSelectedSaysSo)
{
    WindowSession s;
    const struct {
        const char* name;
        Page page;
        const char* button;
        const char* warning;
    } cases[] = {
        {"location", Page::Locations, "btnModCustBudgetInfo", "No location is selected: choose one in the list first."},
        {"product", Page::Products, "btnModProdBudgetInfo", "No product is selected: choose one in the list first."},
    };
    for (const auto& c : cases) {
        s.show(c.page);
        Table& t = s.tableOf(c.page);
        // A filter that no row matches empties the table without touching the server.
        t.setFilter(u"CustAcct = 'NONE'"_qs);
        t.setFiltered(true);
        ASSERT_TRUE(t.isEmpty()) << c.name;
        EXPECT_EQ(boxFrom([&] { s.click(c.button); }), QString::fromLatin1(c.warning)) << c.name;
        // The filter is turned off again because both cases share one session.
        t.setFiltered(false);
    }
}

TEST(BudgetDialogs, CancelChangesNothing)
{
    WindowSession s;
    s.show(Page::Products);
    ASSERT_TRUE(s.ca.dbProducts.locate(u"CustAcct;ProductCode", {Value("L002"), Value("P1")}));
    // false presses Cancel; h.fired() then proves the dialog did open.
    auto h = fillDialog({{"CorpMaxOrderQty", "99"}}, false);
    s.click("btnModProdBudgetInfo");
    EXPECT_TRUE(h.fired());
    EXPECT_EQ(s.ca.dbProducts.value(u"MaxOrderQty").toInt(), 5);
    EXPECT_EQ(
        serverValue(s, "SELECT CorpMaxOrderQty FROM AR_CPROD WHERE \"Cust Acct\" = 'L002' AND \"Prod Code\" = 'P1'"),
        "5");
}

TEST(BudgetDialogs, ProductMaximumCarriesIntoTheHistory)
{
    WindowSession s;
    s.show(Page::Products);
    ASSERT_TRUE(s.ca.dbProducts.locate(u"CustAcct;ProductCode", {Value("L002"), Value("P1")}));
    // -2 checks the clamp: the products list shows a maximum below 1 as 0, while the history and
    // the server keep -2.
    auto h = fillDialog({{"CorpMaxOrderQty", "-2"}, {"CorpCurrentBudgetQty", "40"}});
    s.click("btnModProdBudgetInfo");
    ASSERT_TRUE(h.fired());
    EXPECT_EQ(s.ca.dbProducts.value(u"MaxOrderQty").toInt(), 0) << "a maximum below 1 shows as 0";
    EXPECT_EQ(s.ca.dbProducts.value(u"AnnualBudgetQty").toInt(), 40);
    EXPECT_EQ(s.ca.dbProducts.value(u"YTDBudgetQty").toInt(), 8);  // 40 × 0.2027 = 8.108
    ASSERT_TRUE(s.ca.dbProdHist.locate(u"CustAcct;ProductCode", {Value("L002"), Value("P1")}));
    EXPECT_EQ(s.ca.dbProdHist.value(u"MaxOrderQty").toInt(), -2) << "history lines take the value as entered";
    EXPECT_EQ(
        serverValue(s, "SELECT CorpMaxOrderQty FROM AR_CPROD WHERE \"Cust Acct\" = 'L002' AND \"Prod Code\" = 'P1'"),
        "-2");
}

TEST(BudgetDialogs, EmptySizeCodeEditsTheRecordWithoutASize)
{
    WindowSession s;
    s.show(Page::Products);
    // P2 is located by product code alone; its Size Code is NULL on the server, so the update must
    // match with IS NULL.
    ASSERT_TRUE(s.ca.dbProducts.locate(u"ProductCode", {Value("P2")}));
    auto h = fillDialog({{"CorpLastBudgetQty", "12"}});
    s.click("btnModProdBudgetInfo");
    ASSERT_TRUE(h.fired());
    EXPECT_EQ(
        serverValue(s, "SELECT CorpLastBudgetQty FROM AR_CPROD WHERE \"Prod Code\" = 'P2' AND \"Size Code\" IS NULL"),
        "12");
    EXPECT_EQ(s.ca.dbProducts.value(u"LastYearBudgetQty").toInt(), 12);
}

// One refused entry: the box, the text typed into it and the exact warning expected.
struct RefusedBox {
    const char* name;
    const char* field;
    const char* text;
    const char* warning;
};

class AccountDialogRefuses : public ::testing::TestWithParam<RefusedBox> {};

TEST_P(AccountDialogRefuses, WithBeepWarningAndFocusInTheBox)
{
    const RefusedBox& c = GetParam();
    WindowSession s;
    QString warning;
    bool focusInBox = false, stillOpen = false;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        d->box(c.field)->setText(c.text);
        // Created after the text is set so it catches the warning raised by OK. It is reset at
        // once so it does not take the later Cancel click.
        auto box = std::make_unique<ModalHandler>(readAndClose(warning));
        d->okButton()->click();
        box.reset();
        // A refused value keeps the dialog open with focus in the offending box; Cancel then
        // closes it.
        stillOpen = d->isVisible();
        focusInBox = d->focusWidget() == d->box(c.field);
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    s.click("btnModAcctBudgetInfo");
    EXPECT_EQ(warning, QString::fromLatin1(c.warning));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focusInBox);
    // In every case the server's start month stays at its fixture value of 1.
    EXPECT_EQ(serverValue(s, "SELECT CABudgetStartMonth FROM AR_CORPS"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, AccountDialogRefuses,
    ::testing::Values(
        RefusedBox{"month_above_twelve", "CABudgetStartMonth", "13", "The Budget Start Month must be from 1 to 12."},
        RefusedBox{"month_zero", "CABudgetStartMonth", "0", "The Budget Start Month must be from 1 to 12."},
        RefusedBox{"month_empty", "CABudgetStartMonth", "", "The Budget Start Month must be from 1 to 12."},
        RefusedBox{"amount_not_a_number", "CACurrentBudget", "lots", "'lots' is not a valid amount."},
        RefusedBox{"month_not_a_number", "CABudgetStartMonth", "July", "'July' is not a valid whole number."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BudgetDialogs, AccountChangeRecalculatesAndKeepsThePasswordHidden)
{
    WindowSession s;
    QString title, passwordAtStart;
    bool panelHidden = false;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::TfrmModAcctInfo*>(w);
        title = d->windowTitle();
        // The password panel starts hidden, and even after btnChangeLoginPassword is pressed the
        // box starts empty.
        panelHidden = !d->passwordPanel()->isVisible();
        d->findChild<QPushButton*>("btnChangeLoginPassword")->click();
        passwordAtStart = d->passwordBox()->text();
        // keyClicks sends real key events, and the test later expects the typed letters as
        // capitals.
        QTest::keyClicks(d->passwordBox(), "newpw");
        d->box("CACurrentBudget")->setText("60000");
        d->okButton()->click();
    });
    s.click("btnModAcctBudgetInfo");
    EXPECT_EQ(title, "Modify Corporate System Info");
    EXPECT_TRUE(panelHidden);
    EXPECT_EQ(passwordAtStart, "") << "the current password is never shown";
    // The total budget label must show the new 60000.
    EXPECT_EQ(s.label("lblCTotBudget"), "$60,000.00");
    EXPECT_EQ(serverValue(s, "SELECT CACurrentBudget FROM AR_CORPS").toDouble(), 60000.0);
    const QString stored = serverValue(s, "SELECT CorpAcctPassword FROM AR_CORPS");
    EXPECT_NE(stored, "NEWPW") << "the server stores a hash, not the text";
    EXPECT_FALSE(stored.isEmpty());
    // Signing on as BUYER with NEWPW succeeds only if the stored hash was made from the capitals.
    EXPECT_NO_THROW(connectSignedOn(s.server, "BUYER", "NEWPW")) << "typed letters became capitals";
}

TEST(BudgetDialogs, AccountOkWithoutTypingAPasswordKeepsIt)
{
    WindowSession s;
    const QString before = serverValue(s, "SELECT CorpAcctPassword FROM AR_CORPS");
    // No boxes are filled: the dialog opens and OK is pressed with nothing changed.
    auto h = fillDialog({});
    s.click("btnModAcctBudgetInfo");
    ASSERT_TRUE(h.fired());
    EXPECT_EQ(serverValue(s, "SELECT CorpAcctPassword FROM AR_CORPS"), before);
}

// Stored amounts with more than two decimals are shown whole, and OK without
// typing sends nothing: a trigger refuses any UPDATE, so one sent would show up
// as an error box.
TEST(BudgetDialogs, OkWithoutTypingKeepsEveryDecimalAndSendsNothing)
{
    WindowSession s;
    s.server.exec(
        "UPDATE AR_CUSTS SET CorpCurrentBudget = 1234.5678, CorpLastBudget = 100.125 "
        "WHERE \"Cust Acct\" = 'L001'");
    // The trigger aborts every UPDATE on AR_CUSTS, so any statement the dialog sends would show up
    // as an error box.
    s.server.exec(
        "CREATE TRIGGER no_update BEFORE UPDATE ON AR_CUSTS "
        "BEGIN SELECT RAISE(ABORT, 'an update was sent'); END;");
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L001")}));
    QStringList shown;
    QString afterwards;
    std::unique_ptr<ModalHandler> after;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        for (const char* f : {"CorpCurrentBudget", "CorpLastBudget", "CorpMaxOrderTotal"})
            shown << d->box(f)->text();
        d->okButton()->click();
        // Created after OK so it catches only a box that appears afterwards; `afterwards` stays
        // empty when none does.
        after = std::make_unique<ModalHandler>(readAndClose(afterwards));
    });
    s.click("btnModCustBudgetInfo");
    ASSERT_TRUE(dlg.fired());
    // Four and three decimals are shown as stored, not rounded to two; 400.00 was stored with two.
    EXPECT_EQ(shown, (QStringList{"1234.5678", "100.125", "400.00"}));
    EXPECT_EQ(afterwards, QString());
    EXPECT_EQ(serverValue(s, "SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'L001'").toDouble(),
              1234.5678);
    EXPECT_EQ(serverValue(s, "SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'L001'").toDouble(), 100.125);
}

struct LocaleCase {
    const char* name;
    QLocale locale;
    const char* shown;      // L001's current-year budget, 12000
    const char* ambiguous;  // refused
    const char* warning;
    const char* typed;  // then accepted
    double stored;
};

// Prints only the name, so gtest output names the case instead of dumping the struct's bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class BudgetDialogLocale : public ::testing::TestWithParam<LocaleCase> {};

// The boxes show and read amounts as the window's locale writes them; a text that
// could be read two ways keeps the dialog open with a warning.
TEST_P(BudgetDialogLocale, ShowsAndReadsAmounts)
{
    const LocaleCase& c = GetParam();
    WindowSession s;
    s.w().setLocale(c.locale);
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L001")}));
    QString shown, warning;
    bool stillOpen = false;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        shown = d->box("CorpCurrentBudget")->text();
        // The ambiguous text is refused first. The unambiguous text is then saved in the same open
        // dialog, which is what c.stored checks.
        d->box("CorpCurrentBudget")->setText(QString::fromUtf8(c.ambiguous));
        auto box = std::make_unique<ModalHandler>(readAndClose(warning));
        d->okButton()->click();
        box.reset();
        stillOpen = d->isVisible();
        d->box("CorpCurrentBudget")->setText(QString::fromUtf8(c.typed));
        d->okButton()->click();
    });
    s.click("btnModCustBudgetInfo");
    ASSERT_TRUE(dlg.fired());
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    EXPECT_EQ(warning, QString::fromUtf8(c.warning));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(serverValue(s, "SELECT CorpCurrentBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'L001'").toDouble(),
              c.stored);
    // CorpLastBudget was never touched and must still be 10000 after the save, in either locale.
    EXPECT_EQ(serverValue(s, "SELECT CorpLastBudget FROM AR_CUSTS WHERE \"Cust Acct\" = 'L001'").toDouble(), 10000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, BudgetDialogLocale,
    ::testing::Values(LocaleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), "12000.00", "1,500",
                                 "'1,500' could mean 1500 or 1.5: type the amount without thousands separators.",
                                 "1500.25", 1500.25},
                      LocaleCase{"German", QLocale(QLocale::German, QLocale::Germany), "12000,00", "1.500",
                                 "'1.500' could mean 1500 or 1,5: type the amount without thousands separators.",
                                 "1500,25", 1500.25}),
    [](const ::testing::TestParamInfo<LocaleCase>& i) { return std::string(i.param.name); });

TEST(BudgetDialogs, RefusedUpdateShowsTheErrorAndKeepsTheFigures)
{
    WindowSession s;
    s.server.exec(
        "CREATE TRIGGER refuse_budget BEFORE UPDATE OF CorpCurrentBudget ON AR_CUSTS "
        "WHEN NEW.CorpCurrentBudget = 99999 BEGIN SELECT RAISE(ABORT, 'budget refused'); END;");
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L001")}));
    QString error;
    std::unique_ptr<ModalHandler> errorBox;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        d->box("CorpCurrentBudget")->setText("99999");
        // Created before OK so it catches the error box raised while the dialog saves.
        errorBox = std::make_unique<ModalHandler>(readAndClose(error));
        d->okButton()->click();
    });
    s.click("btnModCustBudgetInfo");
    EXPECT_TRUE(error.contains("budget refused")) << error.toStdString();
    // The location's own figure and the effective figure both keep 12000 after the refusal.
    EXPECT_EQ(s.ca.dbLocations.value(u"CustAnnualBudget").toCurrency(), Currency::fromWhole(12000));
    EXPECT_EQ(s.ca.dbLocations.value(u"AnnualBudget").toCurrency(), Currency::fromWhole(12000));
    // No override cursor may be left in place after the error.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BudgetDialogs, RecordRemovedMeanwhileGivesAClearWarning)
{
    WindowSession s;
    s.show(Page::Locations);
    ASSERT_TRUE(s.ca.dbLocations.locate(u"CustAcct", {Value("L003")}));
    QString warning;
    std::unique_ptr<ModalHandler> warningBox;
    ModalHandler dlg([&](QWidget* w) {
        auto* d = qobject_cast<ui::BudgetDialog*>(w);
        // The row is deleted while the dialog is open, so the update that OK sends finds no
        // record.
        s.server.exec("DELETE FROM AR_CUSTS WHERE \"Cust Acct\" = 'L003'");
        d->box("CorpCurrentBudget")->setText("5000");
        warningBox = std::make_unique<ModalHandler>(readAndClose(warning));
        d->okButton()->click();
    });
    s.click("btnModCustBudgetInfo");
    EXPECT_EQ(warning, ui::recordGoneText("location record L003"));
    // Afterwards, the window's figure for L003 reads as an empty Currency.
    EXPECT_EQ(s.ca.dbLocations.value(u"CustAnnualBudget").toCurrency(), Currency());
}

}  // namespace
