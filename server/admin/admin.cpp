/*
 * Carries out the administrator's database commands. Each one asks isPostgresUri about the path it
 * is given, then either works through a PgConn or opens the SQLite file through Db, whose
 * destructor closes the handle. Creating the schema, loading the demo and copying need the schema
 * library; in a build without DAVU_HAVE_SERVERDB they throw from requireLibrary instead. Setting a
 * password works in either build. A PostgreSQL demo is first generated in a temporary SQLite file
 * and then copied over.
 */
#include "server/admin/admin.h"

#include "core/errors.h"
#include "server/backend/postgres/pgconn.h"
#include "server/db/password.h"

#include <QDir>
#include <cstdio>
#include <QTemporaryDir>
#include <sqlite3.h>

#ifdef DAVU_HAVE_SERVERDB
#include "server/admin/dbcopy.h"
#include "server/backend/postgres/pgschema.h"
#include "server/db/demodata.h"
#include "server/db/schema.h"
#endif

namespace davu::server {

namespace {
class Db {
public:
    // With create false the file must already exist, which is what setPassword asks for.
    // sqlite3_open_v2 can hand back a handle even when it fails, so the message is read from it
    // first and the handle is closed before throwing.
    Db(const QString& path, bool create)
    {
        const QByteArray p = path.toUtf8();
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(p.constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close_v2(db_);
            throw Error(QStringLiteral("cannot open database %1: %2").arg(path, msg));
        }
        // Statements wait up to 10 seconds for a lock held by another connection instead of
        // failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Db() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return db_; }
private:
    sqlite3* db_ = nullptr;
};

// In a build with the schema library its body is empty and nothing calls it, hence maybe_unused.
[[maybe_unused]] void requireLibrary()
{
#ifndef DAVU_HAVE_SERVERDB
    throw Error(QStringLiteral("this zelmarcd was built without the schema library"));
#endif
}
}  // namespace

void initDatabase(const QString& dbPath)
{
#ifdef DAVU_HAVE_SERVERDB
    if (isPostgresUri(dbPath)) {
        PgConn c(dbPath);
        createPostgresSchema(c);
        return;
    }
    Db db(dbPath, true);
    createSchema(db.get());
#else
    (void)dbPath;
    requireLibrary();
#endif
}

void loadDemo(const DemoRequest& r)
{
#ifdef DAVU_HAVE_SERVERDB
    if (isPostgresUri(r.dbPath)) {
        // The generator writes SQLite; its rows then go over in one copy, which
        // refuses a database that holds rows already.
        QTemporaryDir tmp;
        if (!tmp.isValid())
            throw Error(QStringLiteral("cannot make a temporary folder for the demo database"));
        // The copy of the request points at a file inside the temporary folder, so the nested call
        // takes the SQLite branch below. The folder and its file are removed when tmp goes out of
        // scope, which is after copyDatabase has read them.
        DemoRequest local = r;
        local.dbPath = tmp.filePath(QStringLiteral("demo.db"));
        loadDemo(local);
        CopyRequest copy;
        copy.from = local.dbPath;
        copy.to = r.dbPath;
        copyDatabase(copy);
        return;
    }
    Db db(r.dbPath, true);
    createSchema(db.get());
    DemoOptions o;
    o.size = r.size;
    o.seed = r.seed;
    o.filesDir = r.filesDir;
    // The files folder is optional; when one is given it is created before any data is loaded.
    if (!o.filesDir.isEmpty() && !QDir().mkpath(o.filesDir))
        throw Error(QStringLiteral("cannot create folder %1").arg(o.filesDir));
    loadDemoData(db.get(), o);
#else
    (void)r;
    requireLibrary();
#endif
}

namespace {
QString noLogin(bool staff, const QString& who)
{
    return QStringLiteral("no %1 login \"%2\"").arg(staff ? QStringLiteral("staff") : QStringLiteral("corporate"), who);
}

// The same on PostgreSQL; lower() folds ASCII only in the C collation the
// clusters use, as SQLite's NOCASE does.
void setPostgresPassword(const QString& uri, const QString& who, bool staff, const QString& hash)
{
    PgConn c(uri);
    // Staff names match without regard to case, while corporate logins must match exactly, so the
    // caller upper-cases a corporate login first.
    const char* sql =
        staff ? "UPDATE public.\"SY_USERS\" SET \"UserPassword\" = $1 WHERE lower(\"User Name\") = lower($2)"
              : "UPDATE public.\"AR_CORPS\" SET \"CorpAcctPassword\" = $1 WHERE \"CorpAcctLogin\" = $2";
    PgResult r;
    try {
        r = c.exec(QString::fromLatin1(sql), {PgParam::text(hash), PgParam::text(who)});
    } catch (const Error& e) {
        throw Error(QStringLiteral("cannot set the password: %1").arg(e.text()));
    }
    if (r.affectedRows() == 0)
        throw Error(noLogin(staff, who));
}
}  // namespace

void setPassword(const QString& dbPath, const QString& login, bool staff, const QString& password)
{
    // Both checks run before any database is opened; a login made only of blanks counts as empty.
    if (password.isEmpty())
        throw Error(QStringLiteral("the password is empty"));
    if (login.trimmed().isEmpty())
        throw Error(QStringLiteral("the login is empty"));
    if (isPostgresUri(dbPath)) {
        setPostgresPassword(dbPath, staff ? login.trimmed() : login.trimmed().toUpper(), staff, hashPassword(password));
        return;
    }
    Db db(dbPath, false);
    const char* sql = staff ? "UPDATE SY_USERS SET UserPassword = ?1 WHERE \"User Name\" = ?2 COLLATE NOCASE"
                            : "UPDATE AR_CORPS SET CorpAcctPassword = ?1 WHERE CorpAcctLogin = ?2";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &st, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("cannot set the password: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.get()))));
    const QByteArray hash = hashPassword(password).toUtf8();
    // The login is trimmed, and a corporate one is also upper-cased: " ab1 " is looked up as
    // "AB1".
    const QByteArray who = (staff ? login.trimmed() : login.trimmed().toUpper()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy both texts, so the byte arrays do not need to outlive the
    // statement.
    sqlite3_bind_text(st, 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, who.constData(), int(who.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("cannot set the password: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.get()))));
    // sqlite3_changes counts the rows the UPDATE changed; zero means no row had that login.
    if (sqlite3_changes(db.get()) == 0)
        throw Error(noLogin(staff, QString::fromUtf8(who)));
}

void copyDatabase(const QString& from, const QString& to)
{
#ifdef DAVU_HAVE_SERVERDB
    CopyRequest r;
    r.from = from;
    r.to = to;
    r.progress = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
    server::copyDatabase(r);
#else
    (void)from;
    (void)to;
    requireLibrary();
#endif
}

}  // namespace davu::server
