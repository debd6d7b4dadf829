// The texts of a fax: the instruction lines that head a relayed fax mail (read by
// the distributor's fax relay), the relay mailbox, and the four command texts that
// a fax printer's software reads off the printed page. Pure; the values come from
// the send record the send dialog returned. What the relay or the fax printer
// does with them lies outside this program.
#pragma once

#include <QString>

namespace davu::faxrelay {

struct FaxRequest {
    QString faxNumber;
    QString faxToName;
    QString faxFromName;
    QString comments;
    bool confirmFax = false;
    bool sendCoverPage = false;
    int coverPageOption = 0;  // 0 default, 1 for your information, 2 confidential, 3 urgent
};

// The body of the relay mail, lines ending in CRLF:
//   FAXNUMBER: <number>,"<name>"      always; the name unchanged between the quotes
//   CONFIRMSEND: True                 when confirmation is asked for
//   NOCOVERPAGE: True                 without cover page
//   COVERPAGE: <template>.cpe         with cover page, option 1 to 3 (0: the relay's default)
//   <comments>                        with cover page, as they are, no line break added
QString relayBody(const FaxRequest& r);

// FaxAddress when it is not empty, else "fax@" + the mail domain.
QString relayMailbox(const QString& faxAddress, const QString& domainName);

enum class Document { Invoice, Statement };

struct FaxCommands {
    QString number, ref, senderName, addressee;
};

// "@@Number N@@", "@@Ref Invc K@@" or "@@Ref Stmnt K@@", "@@SenderName S@@", "@@Addressee A@@";
// `key` is the invoice number or the customer account.
FaxCommands printerCommands(const FaxRequest& r, Document document, const QString& key);

// "Fax Ctrl" values, compared exactly.
inline constexpr char16_t kRelay[] = u"RELAY";
inline constexpr char16_t kFaxPrinter[] = u"FAXWAR";

}  // namespace davu::faxrelay
