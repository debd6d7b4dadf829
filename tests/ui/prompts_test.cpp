/*
 * Tests the sign-on prompt, the error and warning message boxes, and the column-search matching
 * functions. The prompt tests open the dialog through promptSignOn, which blocks in the dialog's
 * event loop, and drive it from ModalHandler actions made beforehand. A confirmation box opened by
 * Cancel is caught by a second handler made inside the first one's action, so it fires only for
 * the box on top of the prompt. The matching tests call matches and findRow directly, with no
 * widgets.
 */
#include "modal.h"
#include "ui/kit/columnsearch.h"
#include "ui/kit/messages.h"
#include "ui/kit/signonprompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace davu::ui;
using davu::test::ModalHandler;
using davu::test::readAndClose;

namespace {

TEST(SignOnPrompt, FocusStartsInUserNameTabReachesPasswordEnterSignsOn)
{
    QString user, password;
    bool firstFocusWasUser = false, tabReachedPassword = false;
    ModalHandler prompt([&](QWidget* d) {
        auto* u = d->findChild<QLineEdit*>("editUserName");
        auto* p = d->findChild<QLineEdit*>("editPassword");
        firstFocusWasUser = d->focusWidget() == u;
        QTest::keyClicks(u, "acme1");
        // The Tab goes to whichever widget really has focus, so the test checks the tab order
        // instead of assuming it.
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        tabReachedPassword = d->focusWidget() == p;
        QTest::keyClicks(p, "s3cret");
        // Return in the password field accepts the prompt, so promptSignOn returns true with both
        // texts filled in.
        QTest::keyClick(p, Qt::Key_Return);
    });
    EXPECT_TRUE(promptSignOn(nullptr, user, password));
    EXPECT_TRUE(firstFocusWasUser);
    EXPECT_TRUE(tabReachedPassword);
    EXPECT_EQ(user, "acme1");
    EXPECT_EQ(password, "s3cret");
}

TEST(SignOnPrompt, PasswordIsNeverEchoed)
{
    SignOnDialog d;
    EXPECT_EQ(d.findChild<QLineEdit*>("editPassword")->echoMode(), QLineEdit::Password);
}

TEST(SignOnPrompt, CancelConfirmedEndsTheSignOn)
{
    QString question;
    QString user, password;
    std::unique_ptr<ModalHandler> confirmation;
    ModalHandler prompt([&](QWidget* d) {
        // Kept in a pointer owned by the test so the handler lives on after the prompt's action
        // returns. Its action answers Yes to the question Cancel asks, which ends the sign-on with
        // false.
        confirmation = std::make_unique<ModalHandler>([&](QWidget* box) {
            question = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(promptSignOn(nullptr, user, password));
    EXPECT_EQ(question, SignOnDialog::cancelQuestion());
}

TEST(SignOnPrompt, CancelNotConfirmedKeepsThePromptOpen)
{
    QString user, password;
    bool stillOpen = false;
    ModalHandler prompt([&](QWidget* d) {
        // Answers No to the cancel question, which must leave the prompt open.
        auto no = std::make_unique<ModalHandler>(
            [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); });
        d->findChild<QPushButton*>("btnCancel")->click();
        // Destroyed once the Cancel click has returned, after the box has closed, so its timer
        // cannot act on any later dialog.
        no.reset();
        stillOpen = d->isVisible();
        d->findChild<QLineEdit*>("editUserName")->setText("acme1");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_TRUE(promptSignOn(nullptr, user, password));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(user, "acme1");
}

TEST(ErrorDisplay, ShowsTheTextAndNeverLeavesTheHourglass)
{
    // Two nested busy cursors: showing the error must clear both of them.
    BusyCursor outer;
    BusyCursor inner;
    QString text;
    bool cursorWasCleared = false;
    ModalHandler box([&](QWidget* w) {
        cursorWasCleared = QApplication::overrideCursor() == nullptr;
        readAndClose(text)(w);
    });
    showError(nullptr, "Connection lost while reading the orders.");
    EXPECT_EQ(text, "Connection lost while reading the orders.");
    EXPECT_TRUE(cursorWasCleared);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WarningBox, HasOneOkButton)
{
    int buttons = 0;
    QString text;
    ModalHandler box([&](QWidget* w) {
        // Counted before readAndClose presses the button.
        buttons = int(qobject_cast<QMessageBox*>(w)->buttons().size());
        readAndClose(text)(w);
    });
    showWarning(nullptr, "The Database Server is not available for Remote Access.");
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(text, "The Database Server is not available for Remote Access.");
}

// name becomes the suffix of the generated test name through the lambda at the end of the
// instantiation.
struct MatchCase {
    const char* name;
    QString cell;
    SearchSpec spec;
    bool matches;
};

class ColumnMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ColumnMatch, FollowsTheSearchType) { EXPECT_EQ(matches(GetParam().cell, GetParam().spec), GetParam().matches); }

// A SearchSpec is the value, the match type and a flag; with the flag true, "STREET" no longer
// matches "Mill Street". An empty value matches any cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnMatch,
    ::testing::Values(MatchCase{"anywhere_ignores_case", "Mill Street", {"STREET", MatchType::Anywhere, false}, true},
                      MatchCase{"anywhere_case_sensitive", "Mill Street", {"STREET", MatchType::Anywhere, true}, false},
                      MatchCase{"beginning_only", "Mill Street", {"street", MatchType::Beginning, false}, false},
                      MatchCase{"beginning_matches", "Mill Street", {"mill", MatchType::Beginning, false}, true},
                      MatchCase{"exact_whole_text", "OH", {"oh", MatchType::Exact, false}, true},
                      MatchCase{"exact_rejects_part", "OHIO", {"oh", MatchType::Exact, false}, false},
                      MatchCase{"empty_value_matches_anything_anywhere", "x", {"", MatchType::Anywhere, false}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// findRow returns the first matching row at or after the start row, and -1 when none follows.
// Starting at 1 skips row 0 and finds row 2; starting at 3 leaves only "IN", so the result is -1,
// with no wrap back to the top.
TEST(ColumnSearch, FindRowStartsAtTheGivenRow)
{
    const QStringList rows{"OH", "MI", "OH", "IN"};
    auto textOf = [&](int r) { return rows[r]; };
    const SearchSpec oh{"oh", MatchType::Exact, false};
    EXPECT_EQ(findRow(int(rows.size()), 0, textOf, oh), 0);
    EXPECT_EQ(findRow(int(rows.size()), 1, textOf, oh), 2);
    EXPECT_EQ(findRow(int(rows.size()), 3, textOf, oh), -1);
}

}  // namespace
