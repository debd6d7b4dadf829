/*
 * Derives what a corporate login may mail from five database facts, checks a relayed mail against
 * those rights, and limits mails per login and hour. The sqlite3 overload of corporateMailRights
 * wraps each fact in a query through column and passes the lookup to the other overload. That
 * overload builds the sender, recipient and domain lists, which checkMailRights compares with the
 * mail's From and To. MailQuota stands apart: a mutex-guarded sliding window of send times per
 * login.
 */
#include "server/mail/mailrules.h"

#include "core/errors.h"

#include <sqlite3.h>

namespace davu::server {

namespace {
bool containsNoCase(const QStringList& list, const QString& s) { return list.contains(s, Qt::CaseInsensitive); }

QString domainOf(const QString& address) { return address.mid(address.lastIndexOf(QLatin1Char('@')) + 1); }

// Every non-empty text of the first column of `sql` (with `arg` bound to ?1 when
// it has a parameter).
QStringList column(sqlite3* db, const char* sql, const QString& arg)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("mail rights lookup failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    const QByteArray a = arg.toUtf8();
    // Queries with no ?1 run without a binding, so the same helper serves the facts that take no
    // argument.
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString v = p ? QString::fromUtf8(p).trimmed() : QString();
        if (!v.isEmpty())
            out << v;
    }
    // Finalized before rc is checked, so the statement is released after a step error too.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("mail rights lookup failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    return out;
}

// The bare addresses of a stored value that may hold several; entries that are
// not addresses are left out.
QStringList storedAddresses(const QStringList& values)
{
    QStringList out;
    for (const QString& v : values) {
        try {
            // An unparsable stored value is skipped rather than failing the whole lookup.
            out << mailAddresses(v);
        } catch (const Error&) {}
    }
    return out;
}
}  // namespace

QString checkMailRights(const RelayedMail& mail, const MailRights& rights)
{
    // A malformed From or To entry makes mailAddresses throw davu::Error, which propagates instead
    // of returning a refusal text.
    const QStringList from = mailAddresses(mail.from);
    // Exactly one From address is accepted, and it must be among the senders.
    if (from.size() != 1 || !containsNoCase(rights.senders, from.first()))
        return QStringLiteral("refused: a corporate login sends mail only from its own address (%1)")
            .arg(rights.senders.isEmpty() ? QStringLiteral("none on file") : rights.senders.join(QStringLiteral(", ")));
    for (const QString& to : mailAddresses(mail.to)) {
        // Each recipient passes by its exact address or by its domain; the first that passes
        // neither is named in the refusal.
        if (containsNoCase(rights.recipients, to) || containsNoCase(rights.domains, domainOf(to)))
            continue;
        return QStringLiteral("refused: %1 is not an address this login may mail").arg(to);
    }
    return {};
}

MailRights corporateMailRights(sqlite3* db, const QString& login, const QString& corpAcct, const QStringList& domains)
{
    const MailFactLookup fromFile = [db](MailFact fact, const QString& arg) {
        switch (fact) {
        case MailFact::DomainName: return column(db, "SELECT Domain_Name FROM SY_Mastr LIMIT 1", QString());
        case MailFact::AccountLogins:
            return column(db, "SELECT CorpAcctLogin FROM AR_CORPS WHERE CorpAcctCode = ?1", arg);
        case MailFact::LoginAddresses:
            return column(db, "SELECT \"Mail Address\" FROM EM_USERS WHERE \"Mail ID\" = ?1", arg);
        case MailFact::AlertAddresses:
            return column(db, "SELECT CAAlertToAddress FROM AR_CORPS WHERE CorpAcctCode = ?1", arg);
        case MailFact::FaxAddress: return column(db, "SELECT FaxAddress FROM SY_Mastr LIMIT 1", QString());
        }
        return QStringList();
    };
    return corporateMailRights(fromFile, login, corpAcct, domains);
}

MailRights corporateMailRights(const MailFactLookup& lookup, const QString& login, const QString& corpAcct,
                               const QStringList& domains)
{
    MailRights r;
    const QStringList masterDomain = lookup(MailFact::DomainName, QString());
    const QString domain = masterDomain.value(0);
    // The addresses of every login of the account, as the client looks them up.
    const QStringList logins = lookup(MailFact::AccountLogins, corpAcct);
    QStringList own;
    for (const QString& l : logins) {
        const QStringList stored = storedAddresses(lookup(MailFact::LoginAddresses, l.toUpper()));
        const QStringList addresses = stored.isEmpty() ? QStringList{l.toLower() + QLatin1Char('@') + domain} : stored;
        if (l.compare(login, Qt::CaseInsensitive) == 0)
            r.senders << addresses;
        own << addresses;
    }
    const QStringList alerts = storedAddresses(lookup(MailFact::AlertAddresses, corpAcct));
    r.senders << alerts;
    own << alerts;
    // The distributor's fax relay mailbox, as the client resolves it.
    const QStringList fax = storedAddresses(lookup(MailFact::FaxAddress, QString()));
    // Recipients are every account and alert address plus the fax mailbox, which defaults to fax@
    // at the master domain.
    r.recipients = own + (fax.isEmpty() ? QStringList{QStringLiteral("fax@") + domain} : fax);
    r.domains = domains;
    if (!domain.isEmpty())
        r.domains << domain;
    r.senders.removeDuplicates();
    r.recipients.removeDuplicates();
    r.domains.removeDuplicates();
    return r;
}

bool MailQuota::take(const QString& login, int perHour, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto& times = sent_[login];
    // Times are pushed in order, so pruning from the front drops every entry at least an hour old.
    // With perHour 3 and sends at minutes 0, 10 and 20, a take at minute 30 fails and one at
    // minute 60 succeeds.
    while (!times.empty() && now - times.front() >= std::chrono::hours(1))
        times.pop_front();
    // A refused call records nothing; a perHour of zero or less refuses every call.
    if (int(times.size()) >= perHour)
        return false;
    times.push_back(now);
    return true;
}

}  // namespace davu::server
