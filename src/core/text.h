// Text helpers shared by every module: splitting at a delimiter, a trailing "/",
// the code cleaner, unique temporary file names, the local-address test of the
// sign-on and quoting of SQL text literals. None keeps state beyond the random
// generator of MakeTempFileName, and none needs a connection.
#pragma once

#include <QString>

namespace davu {

// Splits `text` at the first occurrence of `delimiter`. When found, `before` gets
// what precedes it and `after` what follows it, and the result is true. When not
// found (or the delimiter is empty) the result is false and both outputs are left
// untouched, so a caller may pass its input as `before` to keep the whole text.
bool SplitAt(const QString& text, const QString& delimiter, QString& before, QString& after);

// The text with "/" appended, unless it is empty or already ends with "/".
QString AddTrailingSlash(const QString& text);

// Upper-cases a to z and keeps only A-Z, 0-9, "#", "$", "-" and "_", in order;
// everything else (spaces, dots, slashes, accented letters) is dropped.
QString CleanCode(const QString& text);

// A file name that does not exist yet: folder (given a trailing path separator
// when it has none and is not empty) + at most three characters of `prefix` +
// a random number below 65000 + "." + `extension` (no dot when it is empty).
// Only chooses the name; creates nothing. The generator is seeded once per run.
// Throws Error only when every one of the 65000 names is taken.
QString MakeTempFileName(const QString& folder, const QString& prefix, const QString& extension);

// True when `address` does not begin with `prefix` (compared as text, not as
// network bits) and is not "127.0.0.1". An empty prefix makes every address local.
bool IsRemoteAddress(const QString& address, const QString& prefix);

// An SQL text literal: the text in single quotes, each quote inside doubled
// (O'Brien gives 'O''Brien').
QString QuoteSqlText(const QString& text);

}  // namespace davu
