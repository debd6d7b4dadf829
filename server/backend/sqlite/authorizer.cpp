#include "server/backend/sqlite/authorizer.h"

#include "server/sql/sqlfunctions.h"
#include "server/sql/sqlvalues.h"

#include <cstring>

namespace davu::server {

namespace {
QString text(const char* p) { return p ? QString::fromUtf8(p) : QString(); }

}  // namespace

bool isAllowedFunction(const QString& name, bool preSignOn)
{
    const QByteArray utf8 = name.toUtf8();
    return isAllowedSqlFunction(std::string_view(utf8.constData(), std::size_t(utf8.size())), preSignOn);
}

AccessPolicy::AccessPolicy(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &AccessPolicy::callback, this); }

AccessPolicy::~AccessPolicy() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

int AccessPolicy::callback(void* self, int action, const char* a, const char* b, const char* db, const char* context)
{
    return static_cast<AccessPolicy*>(self)->decide(action, a, b, db, context);
}

int AccessPolicy::deny(const QString& why)
{
    if (denial_.isEmpty())
        denial_ = why;
    return SQLITE_DENY;
}

// What SQLite reports as the innermost view or trigger of an action is the name
// the text gave it, and a common table expression of the client's own text
// carries the name the client writes. Only the session's own objects bear its
// secret, so no name a client can write is one of them.
bool AccessPolicy::ownContext(const char* context) const { return context && own_.contains(text(context).toLower()); }

// Outside its own views a corporate session reads common table expressions, the
// shared tables of the main database and, in the TEMP schema, the views named like the confined
// tables and the secret views behind them. Nothing else that SQLite can read
// by name: a confined table itself, the database's other tables, the schema
// tables, the server's own objects or the built-in virtual tables, however
// the text spells the name or its schema.
bool AccessPolicy::corporateMayRead(const QString& table, const char* db) const
{
    // No database: a common table expression, or one of the schema tables.
    if (!db)
        return !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    if (std::strcmp(db, "main") == 0)
        return isSharedTable(table);
    if (std::strcmp(db, "temp") == 0)
        return isConfinedTable(table) || own_.contains(table.toLower());
    return false;
}

int AccessPolicy::decideRead(const QString& table, const QString& column, const char* db, const char* context)
{
    if (mode_ == AccessMode::PreSignOn) {
        const bool mainDb = !db || std::strcmp(db, "main") == 0;
        if (context || !mainDb || table.compare(QLatin1String("SY_Mastr"), Qt::CaseInsensitive) != 0)
            return deny(QStringLiteral("sign-on required"));
    } else if (corporate_ && !corporateMayRead(table, db)) {
        return deny(QStringLiteral("table %1 is not available to this login").arg(table));
    }
    // Hashes never leave the server, not even through an expression or a WHERE.
    return isPasswordColumn(column) ? SQLITE_IGNORE : SQLITE_OK;
}

int AccessPolicy::decide(int action, const char* a, const char* b, const char* db, const char* context)
{
    if (mode_ == AccessMode::Internal)
        return SQLITE_OK;
    if (mode_ == AccessMode::Nothing)
        return deny(QStringLiteral("statement not allowed"));
    // The bodies of the session's own views and triggers are the server's text.
    if (corporate_ && ownContext(context))
        return SQLITE_OK;

    const QString table = text(a);
    switch (action) {
    case SQLITE_SELECT:
        // Before sign-on a view or common table expression could stand in for
        // the system master table.
        if (mode_ == AccessMode::PreSignOn && context)
            return deny(QStringLiteral("sign-on required"));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (!isAllowedFunction(text(b), mode_ == AccessMode::PreSignOn))
            return deny(mode_ == AccessMode::PreSignOn ? QStringLiteral("sign-on required")
                                                       : QStringLiteral("function %1 is not allowed").arg(text(b)));
        return SQLITE_OK;
    case SQLITE_RECURSIVE:
        if (mode_ == AccessMode::PreSignOn)
            return deny(QStringLiteral("sign-on required"));
        return SQLITE_OK;
    case SQLITE_READ: return decideRead(table, text(b), db, context);
    case SQLITE_UPDATE: {
        if (mode_ == AccessMode::PreSignOn)
            return deny(QStringLiteral("sign-on required"));
        // Table-valued pragmas and built-in virtual tables register themselves
        // in the schema when first named.
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return deny(QStringLiteral("the schema is not available to a client"));
        if (mode_ != AccessMode::Write)
            return deny(QStringLiteral("only SELECT statements may be run as queries"));
        const QString column = text(b);
        if (!isWritableColumn(table, column) && !(staffWrites_ && isStaffWritableColumn(table, column)))
            return deny(QStringLiteral("column \"%1\" of table %2 may not be changed").arg(column, table));
        // A corporate session writes through its views only.
        if (corporate_ && (!db || std::strcmp(db, "temp") != 0))
            return deny(QStringLiteral("table %1 is not available to this login").arg(table));
        if (isPasswordColumn(column)) {
            if (keepPasswords_)
                return SQLITE_IGNORE;
            passwordWrites_.insert(column.toLower());
        }
        return SQLITE_OK;
    }
    default: break;
    }
    if (mode_ == AccessMode::PreSignOn)
        return deny(QStringLiteral("sign-on required"));
    // CREATE, DROP and ANALYZE first write the schema table: say what was
    // asked, not what SQLite would have done for it.
    if ((action == SQLITE_INSERT || action == SQLITE_DELETE)
        && table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return deny(QStringLiteral("statements that change the schema are not allowed"));
    switch (action) {
    case SQLITE_ANALYZE: denial_ = QStringLiteral("ANALYZE is not allowed"); return SQLITE_DENY;
    case SQLITE_INSERT: return deny(QStringLiteral("INSERT is not allowed"));
    case SQLITE_DELETE: return deny(QStringLiteral("DELETE is not allowed"));
    case SQLITE_PRAGMA: return deny(QStringLiteral("PRAGMA is not allowed"));
    case SQLITE_ATTACH:
    case SQLITE_DETACH: return deny(QStringLiteral("ATTACH and DETACH are not allowed"));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT: return deny(QStringLiteral("transaction control is the server's"));
    default: return deny(QStringLiteral("statement not allowed"));
    }
}

}  // namespace davu::server
