// The SQL texts that remote queries work with: finding the named parameters of a
// query's text, and building the UPDATE that writes a posted row back. Pure text
// work, no connection: values always travel as bound parameters, never inside
// the SQL text.
#pragma once

#include "core/value.h"
#include "protocol/messages.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace davu {

// Names of the ":Name" parameters in `sql`, in order of first appearance, without
// the colon. Text in single or double quotes, "--" line comments and /* */
// comments are skipped, and so is "::" (a cast, not a parameter). A name is a
// letter or "_" followed by letters, digits or "_".
QStringList sqlParamNames(QStringView sql);

// A field or table name in double quotes, inner quotes doubled.
QString quoteSqlName(QStringView name);

// The UPDATE that turns a row's values as read (`before`) into its values now
// (`after`): `UPDATE "T" SET "F" = :p1, ... WHERE "K" = :k1 and "L" IS NULL`.
// Only changed fields are set; the row is found by the key fields' values as
// read. Returns nothing when no field changed. Throws DataError when a key field
// is missing or no key field is given.
std::optional<proto::Statement> buildRowUpdate(const QString& table, const std::vector<FieldDef>& fields,
                                               const QStringList& keyFields, const std::vector<Value>& before,
                                               const std::vector<Value>& after);

}  // namespace davu
