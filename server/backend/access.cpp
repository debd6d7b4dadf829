/*
 * Holds the fixed lists behind the access rules: tables every signed-on session reads as stored,
 * tables read only through confinement, and the (table, column) pairs a client or a staff session
 * may UPDATE. Every lookup is a linear scan comparing names without regard to case. The list
 * functions return the same entries, in the spelling and order written here, for code that builds
 * grants from them.
 */
#include "server/backend/access.h"

namespace davu::server {

namespace {
// sharedTables() and confinedTables() return these names in this order.
constexpr const char* kShared[] = {"SY_Mastr", "OB_CBOPT", "AR_OPTS", "IC_WHOUS", "IC_ITEMS"};
constexpr const char* kConfined[] = {"AR_CORPS", "AR_CUSTS", "AR_CBILL", "AR_CPROD", "AR_INCTL",
                                     "OB_INHST", "OB_LNHST", "OB_ORCTL", "OB_ORCUS", "OB_ORDET",
                                     "OB_SIGNS", "GL_ACHST", "EM_USERS", "SY_USERS"};
// Walks every entry; "sy_mastr" matches "SY_Mastr". No entry is empty, so an empty name is never
// listed.
template <std::size_t N>
bool listed(const char* const (&names)[N], const QString& name)
{
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Names are compared as written, spaces included: a caller must pass "Status Code" without any SQL
// quoting around it.
struct Editable {
    const char* table;
    const char* column;
};

// The columns the budget and account dialogs edit, and the order status that
// releasing a held order writes. Nothing else is ever written by a client.
constexpr Editable kEditable[] = {
    {"AR_CORPS", "CACurrentBudget"},         {"AR_CORPS", "CALastBudget"},         {"AR_CORPS", "CABudgetStartMonth"},
    {"AR_CORPS", "CACustCurrentBudgetDflt"}, {"AR_CORPS", "CACustLastBudgetDflt"}, {"AR_CORPS", "CACustMaxOrderDflt"},
    {"AR_CORPS", "CorpAcctPassword"},        {"AR_CUSTS", "CorpCurrentBudget"},    {"AR_CUSTS", "CorpLastBudget"},
    {"AR_CUSTS", "CorpMaxOrderTotal"},       {"AR_CPROD", "CorpCurrentBudgetQty"}, {"AR_CPROD", "CorpLastBudgetQty"},
    {"AR_CPROD", "CorpMaxOrderQty"},         {"OB_ORCTL", "Status Code"},          {"OB_ORCTL", "Status"},
};

// The statement comments, system-wide, are edited by staff sessions only.
constexpr Editable kStaffEditable[] = {
    {"AR_OPTS", "Statement Comments 1"},
    {"AR_OPTS", "Statement Comments 2"},
    {"AR_OPTS", "Statement Comments 3"},
    {"AR_OPTS", "Statement Comments 4"},
};

template <std::size_t N>
QStringList names(const char* const (&list)[N])
{
    QStringList out;
    for (const char* n : list)
        out << QLatin1String(n);
    return out;
}

// Table and column must match within the same entry. ("ar_custs", "CorpLastBudget") is true, but
// ("AR_CORPS", "CorpLastBudget") is false, because that column is listed only under AR_CUSTS.
template <std::size_t N>
bool listedColumn(const Editable (&list)[N], const QString& table, const QString& column)
{
    for (const auto& e : list)
        if (table.compare(QLatin1String(e.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(e.column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One ColumnName per entry, in list order, with nothing merged or sorted.
template <std::size_t N>
QList<ColumnName> columns(const Editable (&list)[N])
{
    QList<ColumnName> out;
    for (const auto& e : list)
        out.append({QLatin1String(e.table), QLatin1String(e.column)});
    return out;
}

}  // namespace

bool isSharedTable(const QString& table) { return listed(kShared, table); }
bool isConfinedTable(const QString& table) { return listed(kConfined, table); }

QStringList sharedTables() { return names(kShared); }
QStringList confinedTables() { return names(kConfined); }

// Does not consult the staff list, so a staff session's rights need both checks.
bool isWritableColumn(const QString& table, const QString& column) { return listedColumn(kEditable, table, column); }
bool isStaffWritableColumn(const QString& table, const QString& column)
{
    return listedColumn(kStaffEditable, table, column);
}

QList<ColumnName> writableColumns() { return columns(kEditable); }
QList<ColumnName> staffWritableColumns() { return columns(kStaffEditable); }

}  // namespace davu::server
