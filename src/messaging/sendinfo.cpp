/*
 * Holds the send dialog's rules as pure functions over values. radioEnabling and layoutFor decide
 * what the window offers and shows, and mendFaxNumber and the two check functions run before OK is
 * accepted. controlsFor and savedSendInfo convert between the TOvSendInfo record and the dialog's
 * controls in both directions.
 */
#include "messaging/sendinfo.h"

namespace davu::send {

RadioEnabling radioEnabling(bool allowEmail, bool allowFax, bool allowPrint, const QString& faxCtrl)
{
    // Fax is enabled only when it is allowed and Fax Ctrl is exactly "RELAY"; the e-mail and print
    // flags pass through unchanged.
    return {allowEmail, allowFax && faxCtrl == QStringView(kRelayFaxCtrl), allowPrint};
}

Layout layoutFor(int sendOption)
{
    switch (sendOption) {
    case TOvSendInfo::Email:
        // The e-mail height is 70 + 88 + 164 + 27 = 349 pixels.
        return {QStringLiteral("Verify Email Information"),
                true,
                false,
                true,
                QStringLiteral("Email Comments"),
                kOptionBoxHeight + kEmailBoxHeight + kCommentsBoxHeight + kHeightMargin};
    case TOvSendInfo::Fax:
        // The fax height is 70 + 139 + 164 + 27 = 400 pixels.
        return {QStringLiteral("Verify FAX Information"),
                false,
                true,
                true,
                QStringLiteral("CoverPage Comments"),
                kOptionBoxHeight + kFaxBoxHeight + kCommentsBoxHeight + kHeightMargin};
    default:
        // Print, and any unknown option, shows only the option box: 70 + 27 = 97 pixels.
        return {QStringLiteral("Verify Print Option"), false, false, false, QString(),
                kOptionBoxHeight + kHeightMargin};
    }
}

QString mendFaxNumber(const QString& number)
{
    if (!number.startsWith(QStringLiteral("1,")))
        return number;
    // mid(2, 30) keeps at most 30 characters after "1,". For example, "1,5550100" becomes
    // "1-5550100".
    return QStringLiteral("1-") + number.mid(2, 30);
}

QString mailToMissingText() { return QStringLiteral("You must enter a Mail To-Address!"); }
QString mailFromMissingText() { return QStringLiteral("You must enter a Mail From-Address!"); }
QString faxNumberMissingText() { return QStringLiteral("You must enter a FAX Number!"); }

std::vector<Problem> checkEmailInfo(bool emailChecked, const QString& to, const QString& from)
{
    std::vector<Problem> problems;
    if (!emailChecked)
        return problems;
    // The two address checks are independent, so with both addresses empty two problems come back,
    // MailTo first.
    if (to.isEmpty())
        problems.push_back({Box::MailTo, mailToMissingText()});
    if (from.isEmpty())
        problems.push_back({Box::MailFrom, mailFromMissingText()});
    return problems;
}

std::vector<Problem> checkFaxInfo(bool faxChecked, const QString& number)
{
    // The fax check gives at most one problem, and none unless the fax option is checked and the
    // number is empty.
    if (!faxChecked || !number.isEmpty())
        return {};
    return {{Box::FaxNumber, faxNumberMissingText()}};
}

Controls controlsFor(const TOvSendInfo& info)
{
    Controls c;
    c.sendOption = info.SendOption;
    c.mailTo = info.MailToAddress;
    c.mailFrom = info.MailFromAddress;
    c.mailSubject = info.Subject;
    c.faxNumber = info.FaxNumber;
    c.faxToName = info.FaxToName;
    c.faxFromName = info.FaxFromName;
    // The record has a single subject, so it opens in both the mail and the fax subject box.
    c.faxSubject = info.Subject;
    c.confirmFax = info.ConfirmFax;
    c.sendCoverPage = info.SendCoverPage;
    c.coverPageOption = info.CoverPageOption;
    c.comments = info.Comments;
    return c;
}

TOvSendInfo savedSendInfo(const Controls& c)
{
    TOvSendInfo info;
    info.SendOption = std::uint8_t(c.sendOption);
    info.MailToAddress = c.mailTo;
    info.MailFromAddress = c.mailFrom;
    info.FaxNumber = c.faxNumber;
    info.FaxToName = c.faxToName;
    info.FaxFromName = c.faxFromName;
    info.ConfirmFax = c.confirmFax;
    info.SendCoverPage = c.sendCoverPage;
    info.CoverPageOption = c.coverPageOption;
    // The subject comes from the box that belongs to the chosen option: the mail box for e-mail,
    // the fax box for fax and print.
    info.Subject = c.sendOption == TOvSendInfo::Email ? c.mailSubject : c.faxSubject;
    info.Comments = c.comments;
    return info;
}

}  // namespace davu::send
