// A batch of UPDATEs as either engine receives it: its limits, checked before
// anything runs, and its new passwords, hashed before the transaction begins (an
// empty new password leaves the stored one as it is).
#pragma once

#include "protocol/messages.h"
#include "server/sql/sqlrules.h"

#include <QSet>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

namespace davu::server {

// Limits of one UPDATE batch, checked before anything runs.
constexpr std::size_t kMaxBatchStatements = 1000;
constexpr std::size_t kMaxBatchParams = 10000;
constexpr std::size_t kMaxBatchPasswords = 4;  // distinct new passwords (one Argon2id hash each)

// Refuses a batch over kMaxBatchStatements or kMaxBatchParams (davu::ServerError).
void checkBatchLimits(const proto::Execute& batch);

// One statement of a batch as it will run: its parameters with new passwords
// replaced by their hashes, and whether an empty new password keeps the old one.
struct BatchStatement {
    proto::Params params;
    bool keep = false;
    QSet<QString> hashed;  // password columns (lower case) assigned a hash
};
// Makes the stored hash of one new password. A session's hasher waits for a
// password-check slot first, so that password changes queue with the sign-ons
// instead of running side by side, 64 MiB each; it throws davu::ServerError when
// the session is given up on while it waits.
using PasswordHasher = std::function<QString(const QString&)>;

// Checks the shape of every statement of the batch and hashes its new
// passwords (one Argon2id hash per distinct value, at most kMaxBatchPasswords)
// with `hash` (hashPassword when empty). Throws davu::ServerError.
std::vector<BatchStatement> hashBatchPasswords(const ShapeContext& shape, const proto::Execute& batch,
                                               const PasswordHasher& hash = {});

}  // namespace davu::server
