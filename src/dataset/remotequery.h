// RemoteQuery: a named query on the session connection. Its SQL is a list of lines
// with named parameters (":CustAcct"); opening it has the server run the SQL and
// copies every row into the query's own rows (it is a Table, so the cursor,
// filter, sort and locate work on it as on a local table). Declared fields, when
// set, fix the names, types and sizes into which arriving values are converted;
// otherwise the server's columns are taken.
//
// Updatable mode: with an update table and key fields, a posted row becomes an
// UPDATE of the changed fields ("quoted" names, bound parameters, IS NULL for null
// keys), sent at once or, with cached updates, kept until applyUpdates() sends all
// of them as one batch that the server runs in one transaction.
#pragma once

#include "dataset/table.h"
#include "protocol/messages.h"

#include <QStringList>
#include <functional>

namespace davu {

class Connection;

class RemoteQuery : public Table {
public:
    explicit RemoteQuery(QString name = {}, Connection* connection = nullptr);
    ~RemoteQuery() override;

    void setConnection(Connection* connection);
    Connection* connection() const;

    // SQL lines. Changing the SQL closes the query and rebuilds the parameter
    // list from the text (values are reset to null).
    const QStringList& sql() const;
    void setSql(const QStringList& lines);
    void setSqlLine(int index, const QString& line);  // throws DataError on a bad index
    QString sqlText() const;                          // lines joined by "\n"

    // Parameters named in the SQL (outside quoted text), in order of appearance.
    QStringList paramNames() const;
    void refreshParams();
    // Throws DataError for a name the SQL does not have.
    void setParam(QStringView name, const Value& v);
    Value param(QStringView name) const;

    // Declared fields; empty: take the server's columns on open.
    void setDeclaredFields(std::vector<FieldDef> fields);

    // Runs the SQL and fetches every row; the cursor ends on the first row.
    // Throws ConnectionError / ServerError / DataError; the query stays closed then.
    void open() override;

    // Called during open() after each chunk of rows with the count received so
    // far (for progress texts); empty: none. Must not touch the query.
    void setRowsReceived(std::function<void(qint64 rows)> hook);
    void close() override;

    // ---- updates -----------------------------------------------------------
    void setUpdateTable(const QString& table);
    void setKeyFields(const QStringList& fields);
    void setCachedUpdates(bool cached);
    bool cachedUpdates() const;
    // post(): not cached: sends the row's UPDATE at once; on failure the row gets
    // its old values back and the error is thrown. Cached: remembers the change.
    // A row appended to an updatable query is refused (DataError) and removed:
    // rows are never inserted on the server.
    void post() override;
    bool updatesPending() const;
    // Sends every remembered change as one batch (one transaction). A statement
    // that changed no row means the record was removed or its key changed on the
    // server: the batch is rolled back by the server and RecordGoneError thrown.
    void applyUpdates();
    // Drops remembered changes and restores the rows' values as read.
    void cancelUpdates();
    //
    // When a write's answer does not come (post() or applyUpdates()), the query
    // reads its rows again: if the server holds the rows as written, the write
    // counts as done; if not, ConnectionError says the change was not saved; if
    // the server does not answer that either, OutcomeUnknownError says that
    // nobody knows.

private:
    void sendChecked(const std::vector<proto::Statement>& batch, const std::vector<std::vector<Value>>& rows);
    bool serverHolds(const std::vector<std::vector<Value>>& rows);
    struct Impl;
    std::unique_ptr<Impl> q;
};

}  // namespace davu
