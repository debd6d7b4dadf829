// The PostgreSQL translation on any text. It never crashes; a text it accepts
// comes out as one complete statement without a NUL, whose parameters are
// exactly $1..$n for the n names it lists; and a text it refuses has no output.
#include "server/backend/postgres/pgtranslate.h"
#include "server/sql/sqltokens.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace davu::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const PgCatalog catalog{{"AR_CUSTS", "AR_CORPS", "OB_INHST"},
                                   {"Cust Acct", "City", "State", "Zip", "CorpAcctPassword", "CorpAcctLogin",
                                    "P.O. Number", "Ship State", "Group", "Description"}};
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    for (const bool drop : {false, true}) {
        PgTranslateOptions options;
        options.preSignOn = size % 2 == 1;
        if (drop)
            options.dropAssignments = {"corpacctpassword", "city"};
        const PgTranslation t = translateForPostgres(sql, catalog, options);
        if (!t.error.empty()) {
            if (!t.sql.empty() || !t.params.empty())
                std::abort();
            continue;
        }
        if (t.sql.empty() || t.sql.find('\0') != std::string::npos)
            std::abort();
        const SqlTokens out = tokenizeSql(t.sql);
        if (!out.complete)
            std::abort();
        std::size_t highest = 0;
        for (const SqlToken& k : out.tokens) {
            if (k.kind != SqlTokenKind::Parameter)
                continue;
            if (k.text[0] != '$' || k.text.size() < 2 || k.text.size() > 10)
                std::abort();
            const std::size_t n = std::stoul(k.text.substr(1));
            if (n == 0 || n > t.params.size())
                std::abort();
            highest = n > highest ? n : highest;
        }
        if (highest != t.params.size())
            std::abort();
    }
    return 0;
}
