// The send dialog as its three callers run it: what it shows for each way of
// sending, which radio buttons can be clicked, the checks before OK, and what
// comes back on OK and on Cancel.
#include "modal.h"
#include "ui/documents/senddialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::test;
using davu::ui::TfrmSendDlg;

namespace {

// Answers every message box that opens while it lives, keeping their texts.
class BoxCollector {
public:
    // Polls every millisecond on the event loop. A QMessageBox runs its own nested loop, so the
    // timer still fires while the box is open. Only a widget that casts to QMessageBox is
    // answered, so the modal send dialog itself is left alone. The timer is a member, so polling
    // stops when the collector goes out of scope. Boxes that open after that are no longer
    // answered.
    BoxCollector()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // activeModalWidget is the top of the modal stack, so a box opened over the dialog is
            // found before the dialog.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                // Clicking Ok ends that box's nested loop, so the code that raised it can go on
                // and open the next one. Two warnings in a row are therefore collected in the
                // order they appeared.
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }
    // Texts in the order the boxes were seen, one entry per box.
    QStringList texts;

private:
    QTimer timer_;
};

// A fax record with number, names and subject all filled, so OK passes validation unchanged. Tests
// change just the field they are about.
TOvSendInfo invoiceDelivery()
{
    TOvSendInfo i;
    i.SendOption = TOvSendInfo::Fax;
    i.MailFromAddress = "pat@distributor.example";
    i.FaxNumber = "555 0100";
    i.FaxToName = "Accounts Payable";
    i.FaxFromName = "Pat Doe";
    i.ConfirmFax = true;
    i.SendCoverPage = true;
    i.Subject = "Invoice 100234";
    return i;
}

// An email record with both addresses filled. The comments end in CRLF, so their line ends are
// part of what must round-trip.
TOvSendInfo complianceMail()
{
    TOvSendInfo i;
    i.SendOption = TOvSendInfo::Email;
    i.Subject = "Product Non-Compliance List";
    i.MailToAddress = "alerts@harbor.example";
    i.MailFromAddress = "alerts@harbor.example";
    i.Comments = "The following is a list of locations to be contacted regarding Product Non-Compliance.\r\n";
    return i;
}

// Runs ExecuteSendDialog; `act` drives the open dialog.
bool run(TOvSendInfo& info, const QString& faxCtrl, bool e, bool f, bool p, std::function<void(TfrmSendDlg&)> act)
{
    // Set by the handler, so the test fails at the check below if the dialog never opened as a
    // modal window.
    bool acted = false;
    ModalHandler h([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSendDlg*>(w);
        // A fatal assertion inside the lambda only returns from the lambda; `act` is then skipped
        // and `acted` stays false.
        ASSERT_TRUE(d) << "the send dialog opens";
        acted = true;
        act(*d);
        // Whatever `act` leaves open is rejected, so ExecuteSendDialog always returns and a test
        // cannot hang on an open dialog.
        if (d->isVisible())
            d->reject();
    });
    // The title passed here is the document name the dialog shows in lblDocTitle. `info` is both
    // input and output: the tests check it after the call.
    const bool ok = ui::ExecuteSendDialog(nullptr, faxCtrl, "Invoice", e, f, p, info);
    EXPECT_TRUE(acted);
    return ok;
}

template <class T>
T* c(TfrmSendDlg& d, const char* name)
{
    // Looks the control up by object name. A null result records a non-fatal failure naming the
    // control.
    T* w = d.control<T>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

void clickOK(TfrmSendDlg& d) { c<QPushButton>(d, "btnOK")->click(); }

// The expected look of the dialog for one send option.
struct LayoutRow {
    const char* name;
    // Used both as the SendOption value and as the index into the radio-name array: 0 email, 1
    // fax, 2 print.
    std::uint8_t option;
    const char* caption;
    const char* infoBox;  // "" when none
    // Empty when the comments group must be hidden, as for print.
    const char* commentsCaption;
    // Outer height, meaning the client height plus send::kHeightMargin. For example, 349 for
    // email.
    int height;
};

class Layouts : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(Layouts, ShowTheGroupOfTheOptionAboveTheComments)
{
    const LayoutRow& r = GetParam();
    TOvSendInfo info = invoiceDelivery();
    // Only the option differs between rows; the rest of the fax record stays, and all three ways
    // are enabled.
    info.SendOption = r.option;
    run(info, "RELAY", true, true, true, [&](TfrmSendDlg& d) {
        EXPECT_EQ(d.windowTitle(), r.caption);
        EXPECT_EQ(c<QLabel>(d, "lblDocTitle")->text(), "Invoice");
        EXPECT_EQ(d.height() + send::kHeightMargin, r.height) << "outer height";
        EXPECT_EQ(d.width(), 446);
        // The option picks the radio name from the array, e.g. option 1 selects radbtnFax.
        EXPECT_TRUE(c<QRadioButton>(d, std::array{"radbtnEmail", "radbtnFax", "radbtnPrint"}[r.option])->isChecked());
        auto* comments = c<QGroupBox>(d, "gboxComments");
        // Each information group is visible only when it is the row's infoBox. For print, infoBox
        // is "", so both groups must be hidden.
        for (const char* box : {"gboxEmailInfo", "gboxFaxInfo"})
            EXPECT_EQ(c<QGroupBox>(d, box)->isVisible(), std::string(box) == r.infoBox) << box;
        EXPECT_EQ(comments->isVisible(), *r.commentsCaption != 0);
        // Placement is checked only when an information group shows: below the send-option group,
        // above the comments, and with the comments reaching within 6 pixels of the dialog's
        // bottom.
        if (*r.infoBox) {
            auto* info = c<QGroupBox>(d, r.infoBox);
            EXPECT_EQ(comments->title(), r.commentsCaption);
            EXPECT_LE(info->geometry().bottom(), comments->geometry().top()) << "information above the comments";
            EXPECT_GE(comments->geometry().bottom(), d.height() - 6) << "comments at the bottom";
            EXPECT_GE(info->geometry().top(), c<QGroupBox>(d, "gboxSendOption")->geometry().bottom());
        }
    });
}

// The name generator turns each row's name into the test name, e.g. Layouts/Rows/Fax.
INSTANTIATE_TEST_SUITE_P(
    Rows, Layouts,
    ::testing::Values(LayoutRow{"Email", 0, "Verify Email Information", "gboxEmailInfo", "Email Comments", 349},
                      LayoutRow{"Fax", 1, "Verify FAX Information", "gboxFaxInfo", "CoverPage Comments", 400},
                      LayoutRow{"Print", 2, "Verify Print Option", "", "", 97}),
    [](const auto& info) { return std::string(info.param.name); });

// Email is disabled here (e false). The record starts on fax, and each click must relayout at
// once. The last click before OK decides the returned option.
TEST(SendDialog, ClickingARadioSwitchesTheLayoutAndTheOption)
{
    TOvSendInfo info = invoiceDelivery();
    const bool ok = run(info, "RELAY", false, true, true, [&](TfrmSendDlg& d) {
        c<QRadioButton>(d, "radbtnPrint")->click();
        EXPECT_EQ(d.windowTitle(), "Verify Print Option");
        EXPECT_FALSE(c<QGroupBox>(d, "gboxFaxInfo")->isVisible());
        c<QRadioButton>(d, "radbtnFax")->click();
        EXPECT_EQ(d.windowTitle(), "Verify FAX Information");
        // sendInfo() already reflects the checked radio before OK, not only after the dialog
        // closes.
        EXPECT_EQ(d.sendInfo().SendOption, TOvSendInfo::Fax);
        c<QRadioButton>(d, "radbtnPrint")->click();
        clickOK(d);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.SendOption, TOvSendInfo::Print);
}

TEST(SendDialog, WithoutTheRelayAPresetFaxStaysCheckedButCannotBeChosenAgain)
{
    TOvSendInfo info = invoiceDelivery();
    // An empty number makes OK's fax validation fail.
    info.FaxNumber.clear();
    // With "PRINT" as the fax control, the preset fax radio is shown checked but disabled, and its
    // group stays visible.
    const bool ok = run(info, "PRINT", false, true, true, [&](TfrmSendDlg& d) {
        auto* fax = c<QRadioButton>(d, "radbtnFax");
        EXPECT_EQ(d.windowTitle(), "Verify FAX Information");
        EXPECT_TRUE(fax->isChecked());
        EXPECT_FALSE(fax->isEnabled());
        EXPECT_FALSE(c<QRadioButton>(d, "radbtnEmail")->isEnabled());
        EXPECT_TRUE(c<QGroupBox>(d, "gboxFaxInfo")->isVisible());
        {
            // Scoped, so boxes are answered only while OK is clicked here.
            BoxCollector boxes;
            clickOK(d);  // the fax fields are validated as usual
            EXPECT_EQ(boxes.texts, QStringList{"You must enter a FAX Number!"});
        }
        EXPECT_TRUE(d.isVisible());
        // After the warning the focus goes to the empty field, so the user can type the number
        // straight away.
        EXPECT_EQ(d.focusWidget(), c<QLineEdit>(d, "editFaxNumber"));
        c<QRadioButton>(d, "radbtnPrint")->click();
        // A real mouse click, unlike click(), honours the disabled state, so fax stays
        // unselectable once the user has left it.
        QTest::mouseClick(fax, Qt::LeftButton);
        EXPECT_TRUE(c<QRadioButton>(d, "radbtnPrint")->isChecked()) << "a disabled radio cannot be clicked";
        EXPECT_EQ(d.windowTitle(), "Verify Print Option");
    });
    // Validation kept the dialog open, so run rejected it and the call returned false.
    EXPECT_FALSE(ok);

    info.FaxNumber = "555 0100";
    // With the number filled and no radio touched, OK accepts the preset fax even though its radio
    // is disabled.
    EXPECT_TRUE(run(info, "PRINT", false, true, true, [](TfrmSendDlg& d) { clickOK(d); }));
    EXPECT_EQ(info.SendOption, TOvSendInfo::Fax) << "OK without switching keeps the fax option";
}

TEST(SendDialog, ACommaAfterALeadingOneBecomesAHyphen)
{
    struct Row {
        const char* typed;
        const char* returned;
    };
    // Only a single leading 1 followed by a comma is rewritten: "1,800 555 0100" becomes "1-800
    // 555 0100", while "11,5" starts with two ones and is returned unchanged.
    for (Row r : {Row{"1,800 555 0100", "1-800 555 0100"}, Row{"11,5", "11,5"}}) {
        TOvSendInfo info = invoiceDelivery();
        info.FaxNumber = r.typed;
        EXPECT_TRUE(run(info, "RELAY", false, true, true, [](TfrmSendDlg& d) { clickOK(d); }));
        EXPECT_EQ(info.FaxNumber, r.returned);
    }
}

TEST(SendDialog, BothAddressesEmptyGiveTwoWarningsAndTheFocusInTheFromBox)
{
    TOvSendInfo info = complianceMail();
    info.MailToAddress.clear();
    info.MailFromAddress.clear();
    // Only email is enabled, and the record starts on email. Both addresses are checked in one OK:
    // To first, then From.
    const bool ok = run(info, "RELAY", true, false, false, [&](TfrmSendDlg& d) {
        BoxCollector boxes;
        clickOK(d);
        EXPECT_EQ(boxes.texts,
                  (QStringList{"You must enter a Mail To-Address!", "You must enter a Mail From-Address!"}));
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        // The focus ends in the From box, the last field warned about.
        EXPECT_EQ(d.focusWidget(), c<QLineEdit>(d, "editMailFromAddress"));
    });
    EXPECT_FALSE(ok);
}

TEST(SendDialog, TheTypingLimitBindsTheUserOnly)
{
    TOvSendInfo info = complianceMail();
    // Longer than the subject box's typing limit. The caller's text is still shown in full and
    // must come back untouched.
    info.Subject = "A subject of more than thirty characters, set by the caller";
    const bool ok = run(info, "RELAY", true, false, false, [&](TfrmSendDlg& d) {
        auto* subject = c<QLineEdit>(d, "editMailSubject");
        EXPECT_EQ(subject->text(), info.Subject);
        subject->setFocus();
        // end(false) moves the cursor to the end without selecting, so the typed keys would
        // append.
        subject->end(false);
        QTest::keyClicks(subject, "xyz");
        EXPECT_EQ(subject->text(), info.Subject) << "typing cannot lengthen it";
        QTest::keyClick(subject, Qt::Key_Backspace);
        EXPECT_EQ(subject->text(), info.Subject.chopped(1)) << "but can shorten it";
        // Restores the caller's text so OK returns it unchanged.
        subject->setText(info.Subject);

        auto* to = c<QLineEdit>(d, "editMailToAddress");
        to->clear();
        QTest::keyClicks(to, QString(70, QLatin1Char('a')));
        // Typing 70 characters keeps the first 60, so the To box's limit is 60.
        EXPECT_EQ(to->text().size(), 60);
        // Every other way in keeps the limit too: the context menu's Paste, a drop
        // or a middle click (both insert), and what fits still goes in.
        to->clear();
        // Unlike typing, a paste longer than the room is dropped whole rather than cut to fit.
        QGuiApplication::clipboard()->setText(QString(90, QLatin1Char('p')));
        to->paste();
        EXPECT_EQ(to->text(), "");
        to->insert(QString(90, QLatin1Char('q')));
        EXPECT_EQ(to->text(), "");
        // Pieces that fit are inserted one after another.
        to->insert(QStringLiteral("alerts@"));
        to->insert(QStringLiteral("harbor.example"));
        EXPECT_EQ(to->text(), "alerts@harbor.example");
        // Sets the full address again through setText before OK.
        to->setText("alerts@harbor.example");
        clickOK(d);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.Subject, "A subject of more than thirty characters, set by the caller");
}

// Fax is the starting option. Mail fields are edited while hidden, then print is chosen. OK must
// still return every control's value, and the subject taken is the fax box's.
TEST(SendDialog, PrintReturnsTheFaxSubjectAndEveryControlHiddenOnesIncluded)
{
    TOvSendInfo info = invoiceDelivery();
    const bool ok = run(info, "RELAY", false, true, true, [&](TfrmSendDlg& d) {
        c<QLineEdit>(d, "editMailSubject")->setText("mail subject");
        c<QLineEdit>(d, "editFaxSubject")->setText("fax subject");
        c<QLineEdit>(d, "editMailToAddress")->setText("hidden@x.example");
        c<QCheckBox>(d, "cboxConfirmFax")->setChecked(false);
        // The fourth radio of the cover-page group; the index returned is zero-based, so 3.
        c<QGroupBox>(d, "radgrpCoverPageOption")->findChildren<QRadioButton*>()[3]->setChecked(true);
        c<QRadioButton>(d, "radbtnPrint")->click();
        c<QPlainTextEdit>(d, "memoComments")->setPlainText("hidden comments");
        clickOK(d);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.SendOption, TOvSendInfo::Print);
    EXPECT_EQ(info.Subject, "fax subject");
    EXPECT_EQ(info.MailToAddress, "hidden@x.example");
    EXPECT_FALSE(info.ConfirmFax);
    // Never touched, so the record's true comes back.
    EXPECT_TRUE(info.SendCoverPage);
    EXPECT_EQ(info.CoverPageOption, 3);
    EXPECT_EQ(info.Comments, "hidden comments");
    // An untouched field comes back as passed in.
    EXPECT_EQ(info.FaxFromName, "Pat Doe");
}

TEST(SendDialog, CancelEscapeAndCloseLeaveTheRecordExactlyAsPassed)
{
    // Each way of closing without OK: the Cancel button, the Escape key, and close().
    const std::vector<std::pair<const char*, std::function<void(TfrmSendDlg&)>>> endings = {
        {"Cancel", [](TfrmSendDlg& d) { c<QPushButton>(d, "btnCancel")->click(); }},
        {"Esc", [](TfrmSendDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Close", [](TfrmSendDlg& d) { d.close(); }},
    };
    for (const auto& [name, end] : endings) {
        const TOvSendInfo before = invoiceDelivery();
        TOvSendInfo info = before;
        // `end = end` copies the binding into the lambda, because structured bindings cannot be
        // captured directly before C++20.
        const bool ok = run(info, "RELAY", true, true, true, [&, end = end](TfrmSendDlg& d) {
            // Every line edit is changed, hidden ones included, along with the checks, the
            // comments and the option. Any leak into the record would show in the comparison.
            for (QLineEdit* e : d.findChildren<QLineEdit*>())
                e->setText("edited");
            c<QCheckBox>(d, "cboxConfirmFax")->setChecked(false);
            c<QCheckBox>(d, "cboxSendCoverPage")->setChecked(false);
            c<QPlainTextEdit>(d, "memoComments")->setPlainText("edited");
            c<QRadioButton>(d, "radbtnEmail")->click();
            end(d);
        });
        EXPECT_FALSE(ok) << name;
        // The whole record must compare equal to the copy taken before the dialog opened.
        EXPECT_EQ(info, before) << name;
    }
}

}  // namespace

namespace {

TEST(SendDialog, CommentsComeBackWithTheirCrlfLineEnds)
{
    TOvSendInfo info = complianceMail();
    // A non-breaking space, a soft hyphen and a tab are kept as they are.
    info.Comments = u"Product:  \tWidget\u00a0Pro\r\nCode:     \tP1\u00a0EA\u00ad\r\n\r\nlast line"_qs;
    const TOvSendInfo before = info;
    EXPECT_TRUE(run(info, "RELAY", true, false, false, [](TfrmSendDlg& d) { clickOK(d); }));
    // OK without edits must return the comments exactly as given, line ends and special characters
    // included.
    EXPECT_EQ(info, before);
}

}  // namespace
