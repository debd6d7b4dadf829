/*
 * Prepares an UPDATE batch before it runs. It checks the batch's size limits, then checks each
 * statement's shape and finds the parameters it binds to password columns. Each non-empty new
 * password is replaced by its hash, and an empty or null one marks the statement to keep the
 * stored password.
 */
#include "server/backend/batch.h"

#include "core/errors.h"
#include "core/value.h"
#include "server/db/password.h"

#include <QHash>

namespace davu::server {

void checkBatchLimits(const proto::Execute& batch)
{
    // The parameter limit applies to the sum across all statements. Three statements of 4000
    // parameters each make 12000 and are refused, although each would fit alone.
    if (batch.statements.size() > kMaxBatchStatements)
        throw ServerError(QStringLiteral("a batch may hold at most %1 statements").arg(kMaxBatchStatements));
    std::size_t params = 0;
    for (const auto& s : batch.statements)
        params += s.params.size();
    if (params > kMaxBatchParams)
        throw ServerError(QStringLiteral("a batch may carry at most %1 parameters").arg(kMaxBatchParams));
}

std::vector<BatchStatement> hashBatchPasswords(const ShapeContext& shape, const proto::Execute& batch,
                                               const PasswordHasher& hash)
{
    std::vector<BatchStatement> out;
    // Because the cache is shared by every statement, the same password in several statements is
    // hashed once, and kMaxBatchPasswords counts distinct values rather than assignments.
    QHash<QString, QString> hashes;  // new password -> its hash, one hash per distinct value
    for (const proto::Statement& s : batch.statements) {
        const SqlTokens tokens = tokenizeSql(s.sql.toStdString());
        if (const std::string why = shapeRefusal(tokens, shape); !why.empty())
            throw ServerError(QString::fromStdString(why));
        const PasswordAssignments pw = passwordAssignments(tokens);
        if (!pw.error.empty())
            throw ServerError(QString::fromStdString(pw.error));
        BatchStatement p;
        p.params = s.params;
        for (const PasswordAssignment& a : pw.items) {
            const QString param = QString::fromStdString(a.param);
            for (auto& v : p.params) {
                // Every parameter with this name, in any case, is handled, not only the first.
                if (v.name.compare(param, Qt::CaseInsensitive) != 0)
                    continue;
                // The value is left unhashed and its column is not added to `hashed`, so that
                // column keeps its stored password.
                if (v.value.isNull() || v.value.toText().isEmpty()) {
                    p.keep = true;
                    continue;
                }
                const QString plain = v.value.toText();
                auto it = hashes.find(plain);
                if (it == hashes.end()) {
                    // Tested before the insert: the fourth distinct password is accepted (size 3),
                    // the fifth is refused (size 4).
                    if (std::size_t(hashes.size()) >= kMaxBatchPasswords)
                        throw ServerError(QStringLiteral("too many new passwords in one batch"));
                    // An empty PasswordHasher falls back to hashPassword.
                    it = hashes.insert(plain, hash ? hash(plain) : hashPassword(plain));
                }
                v.value = Value(*it);
                p.hashed.insert(QString::fromStdString(a.column));
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace davu::server
