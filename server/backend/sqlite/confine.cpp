#include "server/backend/sqlite/confine.h"

#include "core/errors.h"
#include "server/backend/sqlite/authorizer.h"
#include "server/backend/sqlite/stmt.h"

#include <QSet>
#include <sodium.h>

namespace davu::server {

namespace {


constexpr const char* kTriggers[] = {"corps", "custs", "cprod", "orctl"};

QByteArray secretName(const char* kind, const QByteArray& secret, const char* name)
{
    return QByteArray(kind) + "_" + secret + "_" + name;
}

QByteArray literal(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return "'" + q.toUtf8() + "'";
}

// The view a client names (AR_CUSTS) reads the secret view behind it, which
// alone reads the table of the main database.
QByteArray frontView(const char* table, const QByteArray& secret)
{
    return QByteArray("CREATE TEMP VIEW \"") + table + "\" AS SELECT * FROM temp.\"" + secretName("v", secret, table)
           + "\";\n";
}

QByteArray view(const char* table, const QByteArray& secret, const QByteArray& where)
{
    return QByteArray("CREATE TEMP VIEW \"") + secretName("v", secret, table) + "\" AS SELECT * FROM main.\"" + table
           + "\" WHERE " + where + ";\n" + frontView(table, secret);
}

// A view of the rows that belong to the account through a join with their
// parent rows. A join rather than "key IN (subquery)": SQLite flattens it into
// the client's own join with the parents, so each parent is looked up once
// instead of every row being probed in a list of all the account's keys.
QByteArray joinedView(const char* table, const QByteArray& secret, const QByteArray& joins, const QByteArray& where)
{
    return QByteArray("CREATE TEMP VIEW \"") + secretName("v", secret, table) + "\" AS SELECT X.* FROM main.\"" + table
           + "\" X " + joins + " WHERE " + where + ";\n" + frontView(table, secret);
}

// What the views ask of each row; the INSTEAD OF triggers note the new values
// of exactly the columns a client may write (server/backend/sqlite/authorizer.cpp).
constexpr const char* kWriteSql = R"SQL(
CREATE TEMP TABLE davu_n_corps (k, a, b, c, d, e, f, pw);
CREATE TEMP TABLE davu_n_custs (k, a, b, c);
CREATE TEMP TABLE davu_n_cprod (k, p, s, a, b, c);
CREATE TEMP TABLE davu_n_orctl (k, code, status);
CREATE TEMP TRIGGER "%TRIGGER_corps%" INSTEAD OF UPDATE ON temp.AR_CORPS BEGIN
  SELECT RAISE(ABORT, 'this record belongs to another login') WHERE OLD.CorpAcctLogin IS NOT %LOGIN%;
  INSERT INTO davu_n_corps VALUES (OLD.CorpAcctLogin, NEW.CACurrentBudget, NEW.CALastBudget,
    NEW.CABudgetStartMonth, NEW.CACustCurrentBudgetDflt, NEW.CACustLastBudgetDflt, NEW.CACustMaxOrderDflt,
    NEW.CorpAcctPassword);
END;
CREATE TEMP TRIGGER "%TRIGGER_custs%" INSTEAD OF UPDATE ON temp.AR_CUSTS BEGIN
  INSERT INTO davu_n_custs VALUES (OLD."Cust Acct", NEW.CorpCurrentBudget, NEW.CorpLastBudget, NEW.CorpMaxOrderTotal);
END;
CREATE TEMP TRIGGER "%TRIGGER_cprod%" INSTEAD OF UPDATE ON temp.AR_CPROD BEGIN
  INSERT INTO davu_n_cprod VALUES (OLD."Cust Acct", OLD."Prod Code", OLD."Size Code",
    NEW.CorpCurrentBudgetQty, NEW.CorpLastBudgetQty, NEW.CorpMaxOrderQty);
END;
CREATE TEMP TRIGGER "%TRIGGER_orctl%" INSTEAD OF UPDATE ON temp.OB_ORCTL BEGIN
  SELECT RAISE(ABORT, 'a corporate login may only release an unlocked order held for its approval')
  WHERE NOT (OLD."Status Code" IS 'H' AND OLD.Status IS 'Davu Hold' AND OLD."Locked?" IS NOT 'Y'
             AND NEW."Status Code" IS 'N' AND NEW.Status IS 'New Order');
  INSERT INTO davu_n_orctl VALUES (OLD."Order #", NEW."Status Code", NEW.Status);
END;
)SQL";

constexpr const char* kApplySql = R"SQL(
UPDATE main.AR_CORPS AS T SET CACurrentBudget = N.a, CALastBudget = N.b, CABudgetStartMonth = N.c,
  CACustCurrentBudgetDflt = N.d, CACustLastBudgetDflt = N.e, CACustMaxOrderDflt = N.f,
  CorpAcctPassword = coalesce(N.pw, T.CorpAcctPassword)
  FROM temp.davu_n_corps AS N WHERE T.CorpAcctLogin = N.k;
UPDATE main.AR_CUSTS AS T SET CorpCurrentBudget = N.a, CorpLastBudget = N.b, CorpMaxOrderTotal = N.c
  FROM temp.davu_n_custs AS N WHERE T."Cust Acct" = N.k;
UPDATE main.AR_CPROD AS T SET CorpCurrentBudgetQty = N.a, CorpLastBudgetQty = N.b, CorpMaxOrderQty = N.c
  FROM temp.davu_n_cprod AS N WHERE T."Cust Acct" = N.k AND T."Prod Code" = N.p AND T."Size Code" IS N.s;
UPDATE main.OB_ORCTL AS T SET "Status Code" = N.code, Status = N.status
  FROM temp.davu_n_orctl AS N WHERE T."Order #" = N.k;
DELETE FROM temp.davu_n_corps; DELETE FROM temp.davu_n_custs;
DELETE FROM temp.davu_n_cprod; DELETE FROM temp.davu_n_orctl;
)SQL";
}  // namespace

QByteArray confinementSql(const Identity& who, const QByteArray& secret)
{
    const QByteArray login = literal(who.user);
    const bool hasAcct = !who.corpAcct.isEmpty();
    const bool hasDept = !who.corpDept.isEmpty();
    // A login without an account code has no locations: an empty code must not
    // match the distributor's ordinary customers, whose code is empty too. A
    // condition that never holds still names a column (one that SQLite cannot
    // fold away): a view that reads no column of its table is reported outside
    // the view, and the authorizer refuses that read.
    QByteArray locations = "CorpAcctCode = '' AND CorpAcctCode <> ''";
    QByteArray ownLocation = "L.CorpAcctCode = '' AND L.CorpAcctCode <> ''";  // on a location aliased L
    if (hasAcct) {
        locations = "CorpAcctCode = " + literal(who.corpAcct);
        ownLocation = "L.CorpAcctCode = " + literal(who.corpAcct);
        if (hasDept) {
            locations += " AND CorpDeptCode = " + literal(who.corpDept);
            ownLocation += " AND L.CorpDeptCode = " + literal(who.corpDept);
        }
    }
    const QByteArray custs = "SELECT \"Cust Acct\" FROM main.AR_CUSTS WHERE " + locations;
    const QByteArray orders = "SELECT \"Order #\" FROM main.OB_ORCTL WHERE \"Cust Acct\" IN (" + custs + ")";
    const QByteArray invoicedOrders = "SELECT \"Order #\" FROM main.OB_INHST WHERE \"Cust Acct\" IN (" + custs + ")";
    const QByteArray byLocation = "JOIN main.AR_CUSTS L ON L.\"Cust Acct\" = X.\"Cust Acct\"";
    const QByteArray byInvoice =
        "JOIN main.OB_INHST P ON P.\"Invoice #\" = X.\"Invoice #\" "
        "JOIN main.AR_CUSTS L ON L.\"Cust Acct\" = P.\"Cust Acct\"";
    const QByteArray byOrder =
        "JOIN main.OB_ORCTL P ON P.\"Order #\" = X.\"Order #\" "
        "JOIN main.AR_CUSTS L ON L.\"Cust Acct\" = P.\"Cust Acct\"";

    // The account's records: its own login's and, for the location defaults,
    // those of its account for the login's department and for all departments.
    QByteArray corps = "CorpAcctLogin = " + login;
    if (hasAcct) {
        corps += " OR (CorpAcctCode = " + literal(who.corpAcct);
        if (hasDept)
            corps += " AND (CorpDeptCode = " + literal(who.corpDept) + " OR CorpDeptCode = '' OR CorpDeptCode IS NULL)";
        corps += ")";
    }

    QByteArray sql;
    sql += view("AR_CORPS", secret, corps);
    sql += view("AR_CUSTS", secret, locations);
    for (const char* t : {"AR_CBILL", "AR_CPROD", "AR_INCTL", "OB_INHST", "OB_ORCTL"})
        sql += joinedView(t, secret, byLocation, ownLocation);
    sql += joinedView("OB_ORCUS", secret, byOrder, ownLocation);
    sql += joinedView("OB_ORDET", secret, byOrder, ownLocation);
    sql += joinedView("OB_LNHST", secret, byInvoice, ownLocation);
    sql += view("OB_SIGNS", secret, "OrderNum IN (" + orders + " UNION " + invoicedOrders + ")");
    // Payments: entries of type PA on the receivables major, sub-account a location.
    sql +=
        view("GL_ACHST", secret,
             "\"Trans Type\" = 'PA' AND Major IN (SELECT \"A/R Major\" FROM main.AR_OPTS) AND Sub IN (" + custs + ")");
    sql += view("EM_USERS", secret, "\"Mail ID\" = " + login);
    sql += view("SY_USERS", secret, "\"User Name\" = '' AND \"User Name\" <> ''");
    QByteArray writes = QByteArray(kWriteSql).replace("%LOGIN%", login);
    for (const char* t : kTriggers)
        writes.replace(QByteArray("%TRIGGER_") + t + "%", secretName("w", secret, t));
    sql += writes;
    return sql;
}

QSet<QString> confinementNames(const QByteArray& secret)
{
    QSet<QString> out;
    for (const QString& t : confinedTables())
        out.insert(QString::fromLatin1(secretName("v", secret, t.toLatin1().constData())).toLower());
    for (const char* t : kTriggers)
        out.insert(QString::fromLatin1(secretName("w", secret, t)).toLower());
    return out;
}

void confineToAccount(sqlite3* db, AccessPolicy& policy, const Identity& who)
{
    if (!who.corporate)
        return;
    // A fresh secret for every session: no client text can name its objects.
    unsigned char random[12];
    randombytes_buf(random, sizeof random);
    const QByteArray secret = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    execInternal(db, policy, "SAVEPOINT davu_confine");
    try {
        execInternal(db, policy, confinementSql(who, secret).constData());
        execInternal(db, policy, "RELEASE davu_confine");
    } catch (...) {
        try {
            execInternal(db, policy, "ROLLBACK TO davu_confine; RELEASE davu_confine");
        } catch (...) {}
        throw;
    }
    policy.setCorporate(true, confinementNames(secret));
}

std::int64_t applyConfinedWrites(sqlite3* db, AccessPolicy& policy)
{
    std::int64_t rows = 0;
    {
        const AccessMode old = policy.mode();
        policy.setMode(AccessMode::Internal);
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(
            db,
            "SELECT (SELECT count(*) FROM temp.davu_n_corps) + (SELECT count(*) FROM temp.davu_n_custs)"
            " + (SELECT count(*) FROM temp.davu_n_cprod) + (SELECT count(*) FROM temp.davu_n_orctl)",
            -1, &st, nullptr);
        StmtPtr guard(st);
        policy.setMode(old);
        if (rc != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
        rows = sqlite3_column_int64(st, 0);
    }
    if (rows > 0)
        execInternal(db, policy, kApplySql);
    return rows;
}

}  // namespace davu::server
