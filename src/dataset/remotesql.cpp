/*
 * Scans SQL text for named parameters and builds parameterized UPDATE statements that write a
 * changed row back. sqlParamNames walks the text once and skips quoted literals and comments, so a
 * colon inside them never counts as a parameter. buildRowUpdate quotes every name through
 * quoteSqlName and puts every value into the Statement's params list. Changed values are named p1,
 * p2, ... and non-null key values k1, k2, ....
 */
#include "dataset/remotesql.h"

#include "core/errors.h"

namespace davu {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

QStringList sqlParamNames(QStringView sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside is an escaped quote; the scan simply
            // leaves the literal and re-enters it.
            const qsizetype close = sql.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the text, so nothing after it is scanned for
            // parameters.
            i = close < 0 ? n : close + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i + 2);
            // A line comment with no newline after it ends the scan.
            i = eol < 0 ? n : eol + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            // "::" is skipped as a pair so its second colon is not taken as a parameter start; in
            // ":::x" the third colon then starts x.
            if (i + 1 < n && sql[i + 1] == u':') {
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            // A colon not followed by a name start, as in ":1" or ": x", is no parameter; j stays
            // at i + 1 and the scan moves past the colon.
            if (j < n && isNameStart(sql[j])) {
                while (j < n && isNameChar(sql[j]))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1).toString();
                // Duplicates compare case-insensitively, so ":Id" then ":ID" yields only "Id", the
                // first spelling seen.
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            }
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

QString quoteSqlName(QStringView name)
{
    QString s = name.toString();
    // Example: a"b becomes "a""b".
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

std::optional<proto::Statement> buildRowUpdate(const QString& table, const std::vector<FieldDef>& fields,
                                               const QStringList& keyFields, const std::vector<Value>& before,
                                               const std::vector<Value>& after)
{
    // Checked before anything else, so a table without keys throws even when no field changed.
    if (keyFields.isEmpty())
        throw DataError(QStringLiteral("Updates of %1 need key fields").arg(table));
    auto indexOf = [&](const QString& name) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        // Throwing from the lambda stops before any SQL is built; names match case-insensitively.
        throw DataError(QStringLiteral("Key field '%1' not found").arg(name));
    };
    std::vector<int> keys;
    for (const auto& k : keyFields)
        keys.push_back(indexOf(k));

    proto::Statement st;
    QString set;
    // Fields beyond the shortest of the three vectors are ignored.
    for (std::size_t i = 0; i < fields.size() && i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i])
            continue;
        // Numbers follow the params added so far, and keys are added only afterwards, so changed
        // fields 2 and 5 become p1 and p2.
        const QString p = QStringLiteral("p%1").arg(st.params.size() + 1);
        if (!set.isEmpty())
            set += QLatin1String(", ");
        set += quoteSqlName(fields[i].name) + QLatin1String(" = :") + p;
        st.params.push_back({p, after[i]});
    }
    // Key lookup has already run, so an unknown key field still throws even when nothing changed.
    if (set.isEmpty())
        return std::nullopt;

    QString where;
    int k = 0;
    for (int f : keys) {
        if (!where.isEmpty())
            where += QLatin1String(" and ");
        const Value& v = before[std::size_t(f)];
        // A null key is matched with IS NULL and takes no parameter, so k numbers count only
        // non-null keys: keys A (null) and B (5) give "A" IS NULL and "B" = :k1.
        if (v.isNull()) {
            where += quoteSqlName(fields[std::size_t(f)].name) + QLatin1String(" IS NULL");
        } else {
            const QString p = QStringLiteral("k%1").arg(++k);
            where += quoteSqlName(fields[std::size_t(f)].name) + QLatin1String(" = :") + p;
            st.params.push_back({p, v});
        }
    }
    st.sql = QLatin1String("UPDATE ") + quoteSqlName(table) + QLatin1String(" SET ") + set + QLatin1String(" WHERE ")
             + where;
    return st;
}

}  // namespace davu
