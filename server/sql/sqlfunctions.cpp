#include "server/sql/sqlfunctions.h"

namespace davu::server {

namespace {
// Before sign-on: what the system master query and a keep-alive need, nothing
// that allocates or loops.
constexpr std::string_view kPreSignOnFunctions[] = {"count", "coalesce", "ifnull", "trim",
                                                    "rtrim", "ltrim",    "upper",  "lower"};
// After sign-on: what the client's queries and a reasonable staff query use.
// Left out on purpose: functions that only make large or random values
// (zeroblob, randomblob), reach outside the database (load_extension,
// fts3_tokenizer), tell about the schema or the library (sqlite_*), and the
// JSON, full-text and math extensions. Every value stays bounded by the
// connection's length limit (a frame) and the statement deadline.
constexpr std::string_view kFunctions[] = {
    "abs", "avg",    "char",   "coalesce", "count",     "date",    "datetime", "format",   "glob",   "group_concat",
    "hex", "ifnull", "iif",    "instr",    "julianday", "length",  "like",     "lower",    "ltrim",  "max",
    "min", "nullif", "printf", "quote",    "replace",   "round",   "rtrim",    "strftime", "substr", "substring",
    "sum", "time",   "total",  "trim",     "typeof",    "unicode", "upper"};

bool sameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name)
{
    for (std::string_view n : names)
        if (sameAscii(name, n))
            return true;
    return false;
}
}  // namespace

std::span<const std::string_view> allowedSqlFunctions() { return kFunctions; }

bool isAllowedSqlFunction(std::string_view name, bool preSignOn)
{
    return preSignOn ? listed(kPreSignOnFunctions, name) : listed(kFunctions, name);
}

}  // namespace davu::server
