// The pieces of the zsql console that need no connection: reading its command
// line, typed parameter values, and writing values as tab-separated text. The
// program itself (zsql.cpp) joins them to a Connection.
#pragma once

#include "core/errors.h"
#include "core/value.h"
#include "protocol/messages.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <vector>

namespace davu::zsql {

// A command line that zsql cannot run; the text says what is wrong.
class UsageError : public Error {
    using Error::Error;
};

struct Options {
    QString host;
    int port = 0;
    QString caFile;
    QString user;
    QString app = QStringLiteral("ZCorpAcct");
    std::chrono::milliseconds timeout{120000};
    // Exactly one of the two requests:
    QString sql;                                    // -c
    std::vector<std::pair<QString, Value>> params;  // --param NAME=VALUE
    bool coded = false;                             // --coded
    std::int32_t code = 0;
    std::vector<Value> codedParams;  // --text / --int, in order
    bool help = false;               // --help: print helpText() and nothing else
};

// Throws UsageError. --help, wherever it stands, gives Options::help and nothing
// else. The password is never an argument: --password-stdin must be given, and
// any other way of passing it is refused.
Options parseArgs(const QStringList& args);

// "date:YYYY-MM-DD", "int:N", "num:X" give typed values; anything else is text
// (as it stands, prefix included). Throws UsageError for a typed value that does
// not read as its type.
Value parseParamValue(const QString& text);

// Appends `v` as one tab-separated field: null as nothing, dates ISO, currency
// with four decimals, numbers in their shortest exact form, bytes as \x and hex
// digits. Backslash, tab, newline and carriage return in text are written as
// \\, \t, \n and \r so that every row stays one line.
void appendField(QByteArray& out, const Value& v);

// appendField for a cell as it lies in a received rows chunk: the same bytes as
// appendField(out, v.toValue()), without making a Value (or a QString per text).
void appendRawField(QByteArray& out, const proto::RawValue& v);

// The usage lines printed after a bad command line, and what --help prints.
QString usageText();
QString helpText();

}  // namespace davu::zsql
