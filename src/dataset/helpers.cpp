#include "dataset/helpers.h"

#include "core/text.h"

namespace davu {

namespace {
// Suspends a table's display links for a scope and resumes them on the way out,
// also when the work in between throws.
class LinksSuspended {
public:
    explicit LinksSuspended(Table& t) : t_(t) { t_.disableControls(); }
    ~LinksSuspended() { t_.enableControls(); }
    LinksSuspended(const LinksSuspended&) = delete;
    LinksSuspended& operator=(const LinksSuspended&) = delete;

private:
    Table& t_;
};
}  // namespace

int FindWhereLine(const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].left(5).toUpper() == QLatin1String("WHERE"))
            return int(i);
    return -1;
}

QString BuildCorpWhere(const QString& corpAcctCode, const QString& corpDeptCode)
{
    QString line = QStringLiteral("Where CorpAcctCode = ") + QuoteSqlText(corpAcctCode);
    if (!corpDeptCode.isEmpty())
        line += QStringLiteral(" and CorpDeptCode = ") + QuoteSqlText(corpDeptCode);
    return line;
}

QString BuildItemWhere(const QString& productCode, const QString& sizeCode)
{
    QString line = QStringLiteral("Where T.\"Prod Code\" = ") + QuoteSqlText(productCode);
    if (sizeCode.isEmpty())
        line += QStringLiteral(" and T.\"Size Code\" IS NULL");
    else
        line += QStringLiteral(" and T.\"Size Code\" = ") + QuoteSqlText(sizeCode);
    return line;
}

void CopyDataSetRows(Table& source, Table& destination)
{
    // Declared in this order so that the destination resumes before the source.
    LinksSuspended sourceLinks(source);
    LinksSuspended destinationLinks(destination);
    struct FirstRowAfter {
        Table& t;
        ~FirstRowAfter()
        {
            try {
                t.first();
            } catch (...) {
                // A pending edit that cannot be posted stays pending; the copy's
                // own error (if any) is the one the caller hears.
            }
        }
    } destinationFirst{destination};
    source.first();
    destination.appendRowsOf(source);
    source.setCurrentRow(source.visibleCount());
}

int CountRecords(Table& table)
{
    LinksSuspended links(table);
    table.first();
    return table.visibleCount();
}

Currency SumCurrencyField(Table& table, QStringView field)
{
    LinksSuspended links(table);
    table.first();
    Currency sum;
    if (table.eof())
        return sum;
    const int f = table.requireField(field);
    const int rows = table.visibleCount();
    for (int r = 0; r < rows; ++r)
        sum += table.valueAt(r, f).toCurrency();
    table.first();
    return sum;
}

}  // namespace davu
