// Who a corporate login may mail, as whom, and how much. A corporate mail's From
// names the login's own address (its EM_USERS row, else the login in lower case
// at the distributor's Domain_Name) or an alert address of its own account
// (CAAlertToAddress); every recipient is an address of the account (those same
// addresses) or the distributor's fax relay mailbox, or lies in a domain the
// distributor allowed (`--mail-domains`, plus its own Domain_Name). Staff
// sessions are not bound by these rules. The quota counts mails per login and
// hour. The rules are pure; the lookup reads the database.
#pragma once

#include "server/mail/mail.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

struct sqlite3;

namespace davu::server {

struct MailRights {
    QStringList senders;     // bare addresses a From may name
    QStringList recipients;  // bare addresses any To may name
    QStringList domains;     // recipient domains
};

// Empty when the mail may go; otherwise why not (the text sent to the client).
// Addresses and domains compare without regard to case.
QString checkMailRights(const RelayedMail& mail, const MailRights& rights);

// The rights of the corporate login `login` of account `corpAcct`. Throws
// davu::Error when the database cannot be read. The connection's authorizer
// must allow the reads.
MailRights corporateMailRights(sqlite3* db, const QString& login, const QString& corpAcct, const QStringList& domains);

// The same through a lookup that answers the five questions the rules ask of
// the database, each a list of stored values. Throws davu::Error.
enum class MailFact {
    DomainName,      // SY_Mastr.Domain_Name (no argument)
    AccountLogins,   // AR_CORPS.CorpAcctLogin of the account `arg`
    LoginAddresses,  // EM_USERS."Mail Address" of the mail id `arg` (upper case)
    AlertAddresses,  // AR_CORPS.CAAlertToAddress of the account `arg`
    FaxAddress,      // SY_Mastr.FaxAddress (no argument)
};
using MailFactLookup = std::function<QStringList(MailFact fact, const QString& arg)>;
MailRights corporateMailRights(const MailFactLookup& lookup, const QString& login, const QString& corpAcct,
                               const QStringList& domains);

// Relayed mails per login within the last hour.
class MailQuota {
public:
    using Clock = std::chrono::steady_clock;
    // True (and counted) when `login` has sent fewer than `perHour` mails within
    // the hour before `now`.
    bool take(const QString& login, int perHour, Clock::time_point now = Clock::now());
private:
    std::mutex mutex_;
    QHash<QString, std::deque<Clock::time_point>> sent_;
};

}  // namespace davu::server
