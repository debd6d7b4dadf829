// A prepared SQLite statement for the server's own bulk writers (schema set-up,
// demo data): bind by position, run, reset for the next row. Errors become
// davu::Error naming the statement's purpose. Not for client SQL.
#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace davu::server {

// Runs the server's own SQL text (several statements allowed); a failure throws
// davu::Error "<what> failed: <SQLite's message>".
inline void execSql(sqlite3* db, const char* sql, const char* what)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QStringLiteral("%1 failed: %2")
                                 .arg(QLatin1String(what), QString::fromUtf8(message ? message : sqlite3_errmsg(db)));
        sqlite3_free(message);
        throw Error(text);
    }
}

class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql, const char* purpose) : db_(db), purpose_(purpose)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail("preparing");
    }
    ~SqlStatement() { sqlite3_finalize(stmt_); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Binds the next parameter; an unset optional binds NULL.
    SqlStatement& null()
    {
        check(sqlite3_bind_null(stmt_, ++index_));
        return *this;
    }
    SqlStatement& integer(std::int64_t v)
    {
        check(sqlite3_bind_int64(stmt_, ++index_, v));
        return *this;
    }
    SqlStatement& real(double v)
    {
        check(sqlite3_bind_double(stmt_, ++index_, v));
        return *this;
    }
    // Money in cents, stored as REAL with two decimals.
    SqlStatement& cents(std::int64_t v) { return real(static_cast<double>(v) / 100.0); }
    SqlStatement& text(const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        check(sqlite3_bind_text(stmt_, ++index_, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    SqlStatement& text(const char* v)
    {
        check(sqlite3_bind_text(stmt_, ++index_, v, -1, SQLITE_TRANSIENT));
        return *this;
    }
    SqlStatement& optText(const std::optional<QString>& v) { return v ? text(*v) : null(); }
    SqlStatement& blob(const QByteArray& v)
    {
        check(sqlite3_bind_blob(stmt_, ++index_, v.constData(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }

    // Runs the statement with the values bound so far and makes it ready for the next row.
    void run()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail("running");
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        index_ = 0;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail("binding a value of");
    }
    [[noreturn]] void fail(const char* step)
    {
        throw Error(QStringLiteral("%1 %2 failed: %3")
                        .arg(QLatin1String(step), QLatin1String(purpose_), QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    sqlite3* db_;
    const char* purpose_;
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

}  // namespace davu::server
