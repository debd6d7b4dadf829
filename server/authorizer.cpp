/*
 * Decides, through SQLite's authorizer hook, which actions a statement being prepared may contain,
 * according to the policy's mode. The constructor installs callback with the policy as its context
 * and the destructor removes it, so the policy must outlive any statement prepared in between.
 * Reads are allowed, but password columns read as NULL, and before sign-on only SY_Mastr may be
 * read. Updates pass only in Write mode and only on columns in the two tables here. Other actions
 * are denied, and the first reason is kept in denial_.
 */
#include "server/authorizer.h"

#include "server/sqlvalues.h"

#include <cstring>

namespace davu::server {

namespace {
struct Editable {
    const char* table;
    const char* column;
};

// The columns the budget and account dialogs edit, and the order status that
// releasing a held order writes. Nothing else is ever written by a client.
constexpr Editable kEditable[] = {
    {"AR_CORPS", "CACurrentBudget"},
    {"AR_CORPS", "CALastBudget"},
    {"AR_CORPS", "CABudgetStartMonth"},
    {"AR_CORPS", "CACustCurrentBudgetDflt"},
    {"AR_CORPS", "CACustLastBudgetDflt"},
    {"AR_CORPS", "CACustMaxOrderDflt"},
    {"AR_CORPS", "CorpAcctPassword"},
    {"AR_CUSTS", "CorpCurrentBudget"},
    {"AR_CUSTS", "CorpLastBudget"},
    {"AR_CUSTS", "CorpMaxOrderTotal"},
    {"AR_CPROD", "CorpCurrentBudgetQty"},
    {"AR_CPROD", "CorpLastBudgetQty"},
    {"AR_CPROD", "CorpMaxOrderQty"},
    {"OB_ORCTL", "Status Code"},
    {"OB_ORCTL", "Status"},
};

// The statement comments, system-wide, are edited by staff sessions only.
constexpr Editable kStaffEditable[] = {
    {"AR_OPTS", "Statement Comments 1"},
    {"AR_OPTS", "Statement Comments 2"},
    {"AR_OPTS", "Statement Comments 3"},
    {"AR_OPTS", "Statement Comments 4"},
};

// A null pointer from SQLite, as for an action with no table, becomes an empty string.
QString text(const char* p) { return p ? QString::fromUtf8(p) : QString(); }

bool isConfinementTrigger(const char* name)
{
    static const char* const kTriggers[] = {"davu_own_corps", "davu_own_custs", "davu_own_cprod", "davu_own_orctl"};
    for (const char* t : kTriggers)
        if (std::strcmp(name, t) == 0)
            return true;
    return false;
}

bool isHarmlessFunction(const QString& name)
{
    // Before sign-on these are the only functions allowed; case is ignored, so COUNT passes.
    static const char* const kNames[] = {"count", "coalesce", "ifnull", "trim", "rtrim", "ltrim", "upper", "lower"};
    for (const char* n : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}  // namespace

bool isWritableColumn(const QString& table, const QString& column)
{
    for (const auto& e : kEditable)
        if (table.compare(QLatin1String(e.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(e.column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isStaffWritableColumn(const QString& table, const QString& column)
{
    for (const auto& e : kStaffEditable)
        if (table.compare(QLatin1String(e.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(e.column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AccessPolicy::AccessPolicy(sqlite3* db) : db_(db)
{
    sqlite3_set_authorizer(db_, &AccessPolicy::callback, this);
}

AccessPolicy::~AccessPolicy()
{
    sqlite3_set_authorizer(db_, nullptr, nullptr);
}

int AccessPolicy::callback(void* self, int action, const char* a, const char* b, const char*, const char* trigger)
{
    // SQLite passes back the pointer given to sqlite3_set_authorizer; the database-name argument
    // is not used.
    return static_cast<AccessPolicy*>(self)->decide(action, a, b, trigger);
}

int AccessPolicy::deny(const QString& why)
{
    // Only the first denial while denial_ is empty is kept, so a statement refused for several
    // reasons reports the earliest.
    if (denial_.isEmpty())
        denial_ = why;
    return SQLITE_DENY;
}

int AccessPolicy::decide(int action, const char* a, const char* b, const char* trigger)
{
    // Internal mode skips every check.
    if (mode_ == AccessMode::Internal)
        return SQLITE_OK;
    // Statements of the server's own temporary triggers run with the server's rights.
    if (trigger && isConfinementTrigger(trigger))
        return SQLITE_OK;

    const QString table = text(a);
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        // Before sign-on nobody may make the server compute: the system master
        // query needs no function and no recursion.
        if (mode_ == AccessMode::PreSignOn && !(action == SQLITE_FUNCTION && isHarmlessFunction(text(b))))
            return deny(QStringLiteral("sign-on required"));
        return SQLITE_OK;
    case SQLITE_READ:
        // Before sign-on only SY_Mastr may be read; an empty table name is let through.
        if (mode_ == AccessMode::PreSignOn && table.compare(QLatin1String("SY_Mastr"), Qt::CaseInsensitive) != 0
            && !table.isEmpty())
            return deny(QStringLiteral("sign-on required"));
        // Hashes never leave the server, not even through an expression or a WHERE.
        return isPasswordColumn(text(b)) ? SQLITE_IGNORE : SQLITE_OK;
    case SQLITE_UPDATE: {
        if (mode_ == AccessMode::PreSignOn)
            return deny(QStringLiteral("sign-on required"));
        if (mode_ != AccessMode::Write)
            return deny(QStringLiteral("only SELECT statements may be run as queries"));
        const QString column = text(b);
        // A staff column passes only when staffWrites_ is set; a column in neither list refuses
        // the whole statement.
        if (!isWritableColumn(table, column) && !(staffWrites_ && isStaffWritableColumn(table, column)))
            return deny(QStringLiteral("column \"%1\" of table %2 may not be changed").arg(column, table));
        if (isPasswordColumn(column)) {
            // With keepPasswords_ the assignment gets SQLITE_IGNORE instead of a denial; otherwise
            // the column is recorded, lower-cased, in passwordWrites_.
            if (keepPasswords_)
                return SQLITE_IGNORE;
            passwordWrites_.insert(column.toLower());
        }
        return SQLITE_OK;
    }
    default:
        break;
    }
    // Before sign-on every action not handled above is refused with the same reason.
    if (mode_ == AccessMode::PreSignOn)
        return deny(QStringLiteral("sign-on required"));
    switch (action) {
    case SQLITE_INSERT: return deny(QStringLiteral("INSERT is not allowed"));
    case SQLITE_DELETE: return deny(QStringLiteral("DELETE is not allowed"));
    case SQLITE_PRAGMA: return deny(QStringLiteral("PRAGMA is not allowed"));
    case SQLITE_ATTACH:
    case SQLITE_DETACH: return deny(QStringLiteral("ATTACH and DETACH are not allowed"));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT: return deny(QStringLiteral("transaction control is the server's"));
    // Any other action code is denied.
    default: return deny(QStringLiteral("statement not allowed"));
    }
}

}  // namespace davu::server
