// TOvSendInfo, the record with which a caller describes how a document leaves the
// client (by e-mail, through the fax relay, or on a printer), and the rules of the
// send dialog that edits it: which way of sending may be chosen, what the window
// shows for each, how the fax number is mended and what must be filled before OK.
// Values in, values out: the window (ui/documents/senddialog.h) only applies them.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace davu {

// A plain value with owned strings. A fresh record has every string empty, both
// flags false and the integers 0; callers set only what they need.
struct TOvSendInfo {
    enum Option : std::uint8_t { Email = 0, Fax = 1, Print = 2 };

    std::uint8_t SendOption = Email;
    QString MailToAddress;
    QString MailFromAddress;
    QString FaxNumber;
    QString FaxToName;
    QString FaxFromName;
    bool ConfirmFax = false;
    bool SendCoverPage = false;
    std::int32_t CoverPageOption = 0;  // 0 "Default", 1 "For Your Information", 2 "Confidential", 3 "Urgent!"
    QString Subject;
    QString Comments;  // several lines: the mail text or the cover page comments

    friend bool operator==(const TOvSendInfo&, const TOvSendInfo&) = default;
};

namespace send {

// Heights of the dialog's parts, in pixels; the window's outer height is the sum
// of the option box, the shown groups and this margin.
constexpr int kOptionBoxHeight = 70;
constexpr int kEmailBoxHeight = 88;
constexpr int kFaxBoxHeight = 139;
constexpr int kCommentsBoxHeight = 164;
constexpr int kHeightMargin = 27;
constexpr int kClientWidth = 446;

// Typing limits of the boxes; text the program puts in may be longer.
constexpr int kMailAddressMax = 60;
constexpr int kMailSubjectMax = 30;
constexpr int kFaxNumberMax = 60;
constexpr int kFaxToNameMax = 60;
constexpr int kFaxFromNameMax = 30;
constexpr int kFaxSubjectMax = 60;

// The fax relay is the only fax path the dialog offers: "Fax Ctrl" must read
// exactly this, case included.
inline constexpr char16_t kRelayFaxCtrl[] = u"RELAY";

struct RadioEnabling {
    bool email = false;
    bool fax = false;
    bool print = false;
    friend bool operator==(const RadioEnabling&, const RadioEnabling&) = default;
};

// Which radio buttons can be clicked. A disabled one may still be the checked one.
RadioEnabling radioEnabling(bool allowEmail, bool allowFax, bool allowPrint, const QString& faxCtrl);

// What the window shows for a send option. Options outside 0..2 show as print
// (no group of fields, nothing to validate).
struct Layout {
    QString caption;         // window caption
    bool showEmail = false;  // gboxEmailInfo
    bool showFax = false;    // gboxFaxInfo
    bool showComments = false;
    QString commentsCaption;  // empty when the comments box is hidden
    int height = 0;           // outer window height
    friend bool operator==(const Layout&, const Layout&) = default;
};
Layout layoutFor(int sendOption);

// A fax number beginning with "1," becomes "1-" followed by characters 3 to 32 of
// the old number (the rest is dropped); any other number is returned unchanged.
QString mendFaxNumber(const QString& number);

// A box of the dialog that a failed check puts the focus in.
enum class Box { MailTo, MailFrom, FaxNumber };

struct Problem {
    Box box;
    QString warning;  // shown with the system beep and one OK button
    friend bool operator==(const Problem&, const Problem&) = default;
};

// The e-mail checks, in the order they are shown; both are always made. Empty
// when the e-mail option is not the checked one or both addresses are filled.
std::vector<Problem> checkEmailInfo(bool emailChecked, const QString& to, const QString& from);

// The fax check of a number already mended (mendFaxNumber).
std::vector<Problem> checkFaxInfo(bool faxChecked, const QString& number);

QString mailToMissingText();     // "You must enter a Mail To-Address!"
QString mailFromMissingText();   // "You must enter a Mail From-Address!"
QString faxNumberMissingText();  // "You must enter a FAX Number!"

// What the dialog's controls hold when OK is pressed, hidden ones included.
struct Controls {
    int sendOption = 0;
    QString mailTo, mailFrom, mailSubject;
    QString faxNumber, faxToName, faxFromName, faxSubject;
    bool confirmFax = false;
    bool sendCoverPage = false;
    int coverPageOption = 0;
    QString comments;
};

// The controls as the record opens them: the subject goes into both subject boxes.
Controls controlsFor(const TOvSendInfo& info);
// The record the controls give back: the subject from the fax box for fax and
// print, from the mail box for e-mail; every other field from its control.
TOvSendInfo savedSendInfo(const Controls& c);

}  // namespace send
}  // namespace davu
