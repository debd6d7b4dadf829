#include "server/backend/postgres/pgschema.h"

#include "core/errors.h"
#include "server/backend/access.h"
#include "server/backend/postgres/pgconn.h"
#include "server/db/schema.h"
#include "server/sql/sqlvalues.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace davu::server {

extern const char* const kPgFunctionsSql;

namespace {
// --- reading db/schema.sql back from SQLite ---

class MemoryDb {
public:
    MemoryDb()
    {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("cannot open an in-memory database"));
    }
    ~MemoryDb() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return db_; }

    // Rows of a query, each cell as text (NULL as a null QString).
    std::vector<QStringList> rows(const QString& sql) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, s.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("reading the schema failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
        std::vector<QStringList> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row << (p ? QString::fromUtf8(p) : QString());
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

QString sqliteLiteral(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

std::vector<SchemaTable> loadTables()
{
    MemoryDb db;
    char* message = nullptr;
    if (sqlite3_exec(db.get(), schemaSql(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        throw Error(QStringLiteral("loading the schema failed: %1").arg(text));
    }
    std::vector<SchemaTable> tables;
    for (const QStringList& t : db.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"))) {
        SchemaTable table;
        table.name = t[0];
        const QString lit = sqliteLiteral(table.name);
        std::vector<std::pair<int, QString>> key;
        // cid, name, type, notnull, dflt_value, pk
        for (const QStringList& c :
             db.rows(QStringLiteral(
                         "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(%1) ORDER BY cid")
                         .arg(lit))) {
            table.columns.push_back({c[0], c[1].trimmed().toUpper(), c[2] == QLatin1String("1"), c[3]});
            if (c[4].toInt() > 0)
                key.emplace_back(c[4].toInt(), c[0]);
        }
        std::sort(key.begin(), key.end());
        for (const auto& k : key)
            table.primaryKey << k.second;
        // Indexes the file creates (origin 'c') and UNIQUE constraints ('u');
        // the primary key's own index comes with the table.
        for (const QStringList& i : db.rows(
                 QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(%1) ORDER BY name").arg(lit))) {
            if (i[2] != QLatin1String("c") && i[2] != QLatin1String("u"))
                continue;
            SchemaIndex index;
            index.name = i[2] == QLatin1String("c")
                             ? i[0]
                             : table.name + QLatin1String("_unique_") + QString::number(table.indexes.size());
            index.unique = i[1] == QLatin1String("1");
            for (const QStringList& c : db.rows(
                     QStringLiteral("SELECT name FROM pragma_index_info(%1) ORDER BY seqno").arg(sqliteLiteral(i[0]))))
                index.columns << c[0];
            table.indexes.push_back(index);
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// --- the DDL ---

QString ident(const QString& s) { return pgIdent(s); }
QString qualified(const char* schema, const QString& table)
{
    return QLatin1String(schema) + QLatin1Char('.') + ident(table);
}
QString table(const QString& name) { return qualified("public", name); }

QString columnList(const QStringList& columns)
{
    QStringList q;
    for (const QString& c : columns)
        q << ident(c);
    return q.join(QLatin1String(", "));
}

QString createTable(const SchemaTable& t)
{
    QStringList parts;
    for (const SchemaColumn& c : t.columns) {
        QString d = QStringLiteral("  %1 %2").arg(ident(c.name), postgresType(c.declType));
        if (c.notNull)
            d += QLatin1String(" NOT NULL");
        if (!c.defaultSql.isEmpty())
            d += QLatin1String(" DEFAULT ") + c.defaultSql;
        parts << d;
    }
    if (!t.primaryKey.isEmpty())
        parts << QStringLiteral("  PRIMARY KEY (%1)").arg(columnList(t.primaryKey));
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n%2\n);\n")
                      .arg(table(t.name), parts.join(QLatin1String(",\n")));
    for (const SchemaIndex& i : t.indexes)
        sql += QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4);\n")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), ident(i.name), table(t.name),
                        columnList(i.columns));
    return sql;
}

// Roles are shared by every database of the cluster: two databases made at
// once may both try to create them, which the exception handlers absorb.
QString rolesSql()
{
    QString sql = QStringLiteral("DO $davu$\nBEGIN\n");
    for (const char* role : {kCorporateRole, kStaffRole}) {
        sql += QStringLiteral(
                   "  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN\n"
                   "    BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
                   "END;\n"
                   "  END IF;\n"
                   "  IF NOT pg_has_role(current_user, '%1', 'MEMBER') THEN\n"
                   "    BEGIN EXECUTE 'GRANT %1 TO ' || quote_ident(current_user);\n"
                   "    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END;\n"
                   "  END IF;\n")
                   .arg(QLatin1String(role));
    }
    sql += QStringLiteral("END\n$davu$;\n");
    return sql;
}

QStringList updatableColumns(const SchemaTable& t, bool staff)
{
    QStringList out;
    for (const SchemaColumn& c : t.columns)
        if (isWritableColumn(t.name, c.name) || (staff && isStaffWritableColumn(t.name, c.name)))
            out << c.name;
    return out;
}

bool hasPasswordColumn(const SchemaTable& t)
{
    for (const SchemaColumn& c : t.columns)
        if (isPasswordColumn(c.name))
            return true;
    return false;
}

bool corporateReads(const SchemaTable& t) { return isSharedTable(t.name) || isConfinedTable(t.name); }

// Grants on `object` to one role: SELECT of the columns it reads and UPDATE
// of the columns it writes. On a table the password columns are not
// readable; on its client view they read as NULL (so every column is
// readable) and cannot be written, a view's computed column being read-only.
QString grantsSql(const QString& object, const SchemaTable& t, const char* role, bool staff, bool onView)
{
    if (!staff && !corporateReads(t))
        return {};
    QStringList read;
    for (const SchemaColumn& c : t.columns)
        if (onView || !isPasswordColumn(c.name))
            read << c.name;
    QStringList write;
    for (const QString& c : updatableColumns(t, staff))
        if (!onView || !isPasswordColumn(c))
            write << c;
    QString sql = QStringLiteral("GRANT SELECT (%1) ON %2 TO %3;\n").arg(columnList(read), object, QLatin1String(role));
    if (!write.isEmpty())
        sql += QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3;\n").arg(columnList(write), object, QLatin1String(role));
    return sql;
}

QString clientView(const SchemaTable& t)
{
    QStringList select;
    for (const SchemaColumn& c : t.columns)
        select << (isPasswordColumn(c.name)
                       ? QStringLiteral("NULL::%1 AS %2").arg(postgresType(c.declType), ident(c.name))
                       : ident(c.name));
    const QString view = qualified(kClientSchema, t.name);
    QString sql = QStringLiteral("CREATE OR REPLACE VIEW %1 WITH (security_invoker = true) AS\n  SELECT %2 FROM %3;\n")
                      .arg(view, select.join(QLatin1String(", ")), table(t.name));
    sql += QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3;\n")
               .arg(view, QLatin1String(kCorporateRole), QLatin1String(kStaffRole));
    sql += grantsSql(view, t, kCorporateRole, false, true);
    sql += grantsSql(view, t, kStaffRole, true, true);
    return sql;
}

// An empty (or NULL) new password written by a client keeps the stored one, as
// on SQLite: the client's dialogs send an empty password box to mean "no
// change". The owner's own writes (zelmarcd passwd) are taken as they are.
QString keepPasswordTrigger(const SchemaTable& t)
{
    QStringList keep;
    for (const SchemaColumn& c : t.columns)
        if (isPasswordColumn(c.name))
            keep << QStringLiteral("  IF NEW.%1 IS NULL OR NEW.%1 = '' THEN NEW.%1 := OLD.%1; END IF;\n")
                        .arg(ident(c.name));
    const QString function = qualified("public", QStringLiteral("davu_keep_password_") + t.name);
    QString sql = QStringLiteral(
                      "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $fn$\nBEGIN\n"
                      "  IF current_user NOT IN ('%2', '%3') THEN RETURN NEW; END IF;\n%4  RETURN NEW;\nEND\n$fn$;\n")
                      .arg(function, QLatin1String(kCorporateRole), QLatin1String(kStaffRole), keep.join(QString()));
    sql += QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC;\n").arg(function);
    sql += QStringLiteral(
               "DROP TRIGGER IF EXISTS davu_keep_password ON %1;\n"
               "CREATE TRIGGER davu_keep_password BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION %2();\n")
               .arg(table(t.name), function);
    return sql;
}

// --- row-level security: the rows of the SQLite views of server/backend/sqlite/confine.cpp ---

const QString kLogin = QStringLiteral("coalesce(current_setting('davu.login', true), '')");
const QString kAcct = QStringLiteral("coalesce(current_setting('davu.acct', true), '')");
const QString kDept = QStringLiteral("coalesce(current_setting('davu.dept', true), '')");

// A location (alias L, or the row itself when empty) of the login's account
// and, when the login has one, department. An empty account matches nothing:
// the distributor's ordinary customers have an empty code too.
QString ownLocation(const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1 <> '' AND %2\"CorpAcctCode\" = %1 AND (%3 = '' OR %2\"CorpDeptCode\" = %3))")
        .arg(kAcct, p, kDept);
}

// The keys of the account's rows, listed by functions in schema davu_rls that
// run with the owner's rights: the owner's reads are not confined, so the list
// is made once per statement (a hashed subplan) instead of each row's check
// running the policies of the parent tables again, row by row. They read the
// tables exactly as the SQLite views join them. A list is read as a table
// (FROM the function), which has it made whole at once: called in a select
// list, a function of the SQL language hands over one key per call, some four
// times slower for an account's quarter million invoices.
struct KeyList {
    const char* name;
    const char* sql;
};
const KeyList kKeyLists[] = {
    {"own_locations", "SELECT L.\"Cust Acct\" FROM public.\"AR_CUSTS\" L WHERE %LOCATION%"},
    {"own_orders",
     "SELECT P.\"Order #\" FROM public.\"OB_ORCTL\" P WHERE P.\"Cust Acct\" IN (SELECT k FROM davu_rls.own_locations() "
     "k)"},
    {"own_invoices",
     "SELECT P.\"Invoice #\" FROM public.\"OB_INHST\" P WHERE P.\"Cust Acct\" IN (SELECT k FROM "
     "davu_rls.own_locations() k)"},
    {"own_invoiced_orders",
     "SELECT P.\"Order #\" FROM public.\"OB_INHST\" P WHERE P.\"Cust Acct\" IN (SELECT k FROM davu_rls.own_locations() "
     "k)"},
};

QString keyListsSql()
{
    QString sql = QStringLiteral(
                      "CREATE SCHEMA IF NOT EXISTS davu_rls;\n"
                      "REVOKE ALL ON SCHEMA davu_rls FROM PUBLIC;\n"
                      "GRANT USAGE ON SCHEMA davu_rls TO %1;\n")
                      .arg(QLatin1String(kCorporateRole));
    for (const KeyList& k : kKeyLists) {
        const QString body =
            QString::fromLatin1(k.sql).replace(QLatin1String("%LOCATION%"), ownLocation(QStringLiteral("L")));
        sql += QStringLiteral(
                   "CREATE OR REPLACE FUNCTION davu_rls.%1() RETURNS SETOF varchar LANGUAGE sql STABLE "
                   "SECURITY DEFINER SET search_path = pg_catalog AS $davu$ %2 $davu$;\n"
                   "REVOKE ALL ON FUNCTION davu_rls.%1() FROM PUBLIC;\n"
                   "GRANT EXECUTE ON FUNCTION davu_rls.%1() TO %3;\n")
                   .arg(QLatin1String(k.name), body, QLatin1String(kCorporateRole));
    }
    return sql;
}

// `column` of the row is one of the keys a davu_rls function lists.
QString listed(const QString& column, const char* list)
{
    return QStringLiteral("(%1 IN (SELECT k FROM davu_rls.%2() k))").arg(ident(column), QLatin1String(list));
}

// The read condition of a confined table, written against the table's own row.
QString readCondition(const QString& t)
{
    if (t == QLatin1String("AR_CORPS"))
        return QStringLiteral(
                   "(\"CorpAcctLogin\" = %1 OR (%2 <> '' AND \"CorpAcctCode\" = %2 AND "
                   "(%3 = '' OR \"CorpDeptCode\" = %3 OR \"CorpDeptCode\" = '' OR \"CorpDeptCode\" IS NULL)))")
            .arg(kLogin, kAcct, kDept);
    // A location too is read by its key in the list rather than by its codes:
    // the planner cannot weigh a comparison with a setting and takes the
    // account's thousands of locations for a dozen, then joins their invoice
    // history row by row through the index instead of hashing it.
    if (t == QLatin1String("AR_CUSTS") || t == QLatin1String("AR_CBILL") || t == QLatin1String("AR_CPROD")
        || t == QLatin1String("AR_INCTL") || t == QLatin1String("OB_INHST") || t == QLatin1String("OB_ORCTL"))
        return listed(QStringLiteral("Cust Acct"), "own_locations");
    if (t == QLatin1String("OB_ORCUS") || t == QLatin1String("OB_ORDET"))
        return listed(QStringLiteral("Order #"), "own_orders");
    if (t == QLatin1String("OB_LNHST"))
        return listed(QStringLiteral("Invoice #"), "own_invoices");
    if (t == QLatin1String("OB_SIGNS"))
        return QStringLiteral("(%1 OR %2)")
            .arg(listed(QStringLiteral("OrderNum"), "own_orders"),
                 listed(QStringLiteral("OrderNum"), "own_invoiced_orders"));
    if (t == QLatin1String("GL_ACHST"))
        return QStringLiteral("(\"Trans Type\" = 'PA' AND \"Major\" IN (SELECT \"A/R Major\" FROM %1) AND %2)")
            .arg(table(QStringLiteral("AR_OPTS")), listed(QStringLiteral("Sub"), "own_locations"));
    if (t == QLatin1String("EM_USERS"))
        return QStringLiteral("(\"Mail ID\" = %1)").arg(kLogin);
    // SY_USERS and any confined table without a rule of its own: no rows.
    return QStringLiteral("false");
}

// The write rules of the INSTEAD OF triggers: USING picks the rows a
// corporate UPDATE may change, WITH CHECK what the changed row must be.
struct WriteRule {
    QString using_;
    QString check;
};

std::optional<WriteRule> writeRule(const QString& t)
{
    const QString read = readCondition(t);
    if (t == QLatin1String("AR_CORPS")) {
        // The location defaults of other logins are readable but not writable;
        // the login column is not writable, so the check sees the old row's.
        const QString own = QStringLiteral("(\"CorpAcctLogin\" = %1)").arg(kLogin);
        return WriteRule{read, own};
    }
    // A changed location is checked by its new codes: the list holds the keys
    // of the rows as they were.
    if (t == QLatin1String("AR_CUSTS"))
        return WriteRule{ownLocation(QString()), ownLocation(QString())};
    if (t == QLatin1String("AR_CPROD"))
        return WriteRule{read, read};
    if (t == QLatin1String("OB_ORCTL"))
        return WriteRule{
            QStringLiteral(
                "(%1 AND \"Status Code\" = 'H' AND \"Status\" = 'Davu Hold' AND \"Locked?\" IS DISTINCT FROM 'Y')")
                .arg(read),
            QStringLiteral("(%1 AND \"Status Code\" = 'N' AND \"Status\" = 'New Order')").arg(read)};
    return std::nullopt;
}

QString policiesSql(const SchemaTable& t)
{
    const QString tbl = table(t.name);
    QString sql = QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;\n").arg(tbl);
    for (const char* p : {"davu_corporate_read", "davu_corporate_write", "davu_staff_all"})
        sql += QStringLiteral("DROP POLICY IF EXISTS %1 ON %2;\n").arg(QLatin1String(p), tbl);
    sql += QStringLiteral("CREATE POLICY davu_corporate_read ON %1 FOR SELECT TO %2 USING (%3);\n")
               .arg(tbl, QLatin1String(kCorporateRole), readCondition(t.name));
    if (const auto w = writeRule(t.name))
        sql += QStringLiteral("CREATE POLICY davu_corporate_write ON %1 FOR UPDATE TO %2 USING (%3) WITH CHECK (%4);\n")
                   .arg(tbl, QLatin1String(kCorporateRole), w->using_, w->check);
    sql += QStringLiteral("CREATE POLICY davu_staff_all ON %1 FOR ALL TO %2 USING (true) WITH CHECK (true);\n")
               .arg(tbl, QLatin1String(kStaffRole));
    return sql;
}
}  // namespace

const std::vector<SchemaTable>& schemaTables()
{
    static const std::vector<SchemaTable> tables = loadTables();
    return tables;
}

QString postgresType(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral("^VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)$"));
    if (const auto m = sized.match(t); m.hasMatch())
        return QStringLiteral("varchar(%1)").arg(m.captured(1));
    if (t == QLatin1String("SMALLINT"))
        return QStringLiteral("smallint");
    if (t == QLatin1String("INTEGER"))
        return QStringLiteral("bigint");
    if (t == QLatin1String("DOUBLE"))
        return QStringLiteral("double precision");
    if (t == QLatin1String("CURRENCY"))
        return QStringLiteral("numeric(19,4)");
    if (t == QLatin1String("DATE"))
        return QStringLiteral("date");
    if (t == QLatin1String("TIMESTAMP"))
        return QStringLiteral("timestamp");
    if (t == QLatin1String("MEMO"))
        return QStringLiteral("text");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    throw Error(QStringLiteral("the schema declares a type PostgreSQL has no match for: %1").arg(declType));
}

PgStatement sessionSetup(const Identity& who)
{
    PgStatement st;
    st.sql = QStringLiteral(
                 "SELECT set_config('role', $1, true), set_config('search_path', '%1, public', true), "
                 "set_config('davu.login', $2, true), set_config('davu.acct', $3, true), "
                 "set_config('davu.dept', $4, true)")
                 .arg(QLatin1String(kClientSchema));
    st.params = {PgParam::text(QLatin1String(who.corporate ? kCorporateRole : kStaffRole)), PgParam::text(who.user),
                 PgParam::text(who.corporate ? who.corpAcct : QString()),
                 PgParam::text(who.corporate ? who.corpDept : QString())};
    return st;
}

QStringList postgresFunctionNames()
{
    return {QStringLiteral("char"),   QStringLiteral("date"),      QStringLiteral("datetime"),
            QStringLiteral("format"), QStringLiteral("glob"),      QStringLiteral("group_concat"),
            QStringLiteral("hex"),    QStringLiteral("ifnull"),    QStringLiteral("iif"),
            QStringLiteral("instr"),  QStringLiteral("julianday"), QStringLiteral("like"),
            QStringLiteral("max"),    QStringLiteral("min"),       QStringLiteral("printf"),
            QStringLiteral("quote"),  QStringLiteral("round"),     QStringLiteral("strftime"),
            QStringLiteral("substr"), QStringLiteral("substring"), QStringLiteral("time"),
            QStringLiteral("total"),  QStringLiteral("typeof"),    QStringLiteral("unicode")};
}

QString postgresSchemaSql()
{
    const QString corp = QLatin1String(kCorporateRole);
    const QString staff = QLatin1String(kStaffRole);
    QString sql;
    sql += QStringLiteral("SET LOCAL client_min_messages = warning;\n");
    for (const SchemaTable& t : schemaTables())
        sql += createTable(t);

    sql += rolesSql();
    sql += QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1;\nCREATE SCHEMA IF NOT EXISTS %2;\n")
               .arg(QLatin1String(kClientSchema), QLatin1String(kFunctionSchema));
    sql += QStringLiteral("GRANT USAGE ON SCHEMA public, %1, %2 TO %3, %4;\n")
               .arg(QLatin1String(kClientSchema), QLatin1String(kFunctionSchema), corp, staff);

    sql += keyListsSql();
    for (const SchemaTable& t : schemaTables()) {
        // Revoking the table's privileges revokes its column privileges too, so
        // a second run grants exactly what this one does.
        sql += QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3;\n").arg(table(t.name), corp, staff);
        sql += grantsSql(table(t.name), t, kCorporateRole, false, false);
        sql += grantsSql(table(t.name), t, kStaffRole, true, false);
        if (hasPasswordColumn(t))
            sql += clientView(t) + keepPasswordTrigger(t);
        if (isConfinedTable(t.name))
            sql += policiesSql(t);
    }

    sql += QString::fromUtf8(kPgFunctionsSql);
    sql += QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2, %3;\n")
               .arg(QLatin1String(kFunctionSchema), corp, staff);
    return sql;
}

void applyPostgresSchema(PgConn& db)
{
    // Two servers creating the schema of one database at once take turns.
    db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7429031)"));
    db.exec(postgresSchemaSql());
}

void createPostgresSchema(PgConn& db)
{
    db.exec(QStringLiteral("BEGIN"));
    try {
        applyPostgresSchema(db);
        db.exec(QStringLiteral("COMMIT"));
    } catch (const Error& e) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {}
        throw Error(QStringLiteral("creating the schema on PostgreSQL failed: %1").arg(e.text()));
    }
}

}  // namespace davu::server
