#include "dataset/remotequery.h"

#include "dataset/remotesql.h"
#include "net/connection.h"

#include <functional>
#include <limits>

namespace davu {

namespace {

// True when `v` may be stored in field `f` as it is; otherwise it goes through
// convertToField. Saves a conversion per value on large results, whose values
// almost always arrive in their column's type already.
bool fitsAsIs(const Value& v, const FieldDef& f)
{
    switch (v.type()) {
    case ValueType::Null: return true;
    case ValueType::Int: {
        const auto i = std::get<std::int64_t>(v.storage());
        if (f.type == FieldType::Integer)
            return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max();
        if (f.type == FieldType::SmallInt)
            return i >= std::numeric_limits<std::int16_t>::min() && i <= std::numeric_limits<std::int16_t>::max();
        return false;
    }
    case ValueType::Double: return f.type == FieldType::Float;
    case ValueType::Currency: return f.type == FieldType::Currency;
    case ValueType::Date: return f.type == FieldType::Date;
    case ValueType::DateTime: return f.type == FieldType::DateTime;
    case ValueType::Text:
        return f.type == FieldType::Memo
               || (f.type == FieldType::String && (f.size <= 0 || std::get<QString>(v.storage()).size() <= f.size));
    case ValueType::Bytes: return f.type == FieldType::Binary;
    case ValueType::Bool: return f.type == FieldType::Boolean;
    }
    return false;
}

struct ParamSlot {
    QString name;
    Value value;
};

// A posted change not yet written (cached updates): the row's values as read
// and as they are now, and where the row was when it was posted.
struct Change {
    int row = -1;
    std::vector<Value> before;
    std::vector<Value> after;
};

}  // namespace

struct RemoteQuery::Impl {
    Connection* connection = nullptr;
    QStringList sql;
    std::vector<ParamSlot> params;
    std::vector<FieldDef> declared;
    QString updateTable;
    QStringList keyFields;
    bool cached = false;
    std::vector<Change> changes;
    std::function<void(qint64)> rowsReceived;

    void rebuildParams(const QString& text, bool keepValues)
    {
        std::vector<ParamSlot> next;
        for (const auto& name : sqlParamNames(text)) {
            ParamSlot slot{name, {}};
            if (keepValues)
                for (const auto& old : params)
                    if (old.name.compare(name, Qt::CaseInsensitive) == 0)
                        slot.value = old.value;
            next.push_back(std::move(slot));
        }
        params = std::move(next);
    }

    ParamSlot* findParam(QStringView name)
    {
        for (auto& p : params)
            if (QStringView(p.name).compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }

    // Streams the server's rows straight into the query's own rows.
    class Loader : public RowSink {
    public:
        Loader(RemoteQuery& query, bool declaredFields) : q_(query), declared_(declaredFields) {}

        void begin(const std::vector<proto::Column>& columns) override
        {
            if (!declared_) {
                std::vector<FieldDef> fields;
                fields.reserve(columns.size());
                for (const auto& c : columns)
                    fields.push_back({c.name, c.type, c.size});
                q_.setFields(std::move(fields));
            }
            q_.Table::open();
            columns_ = columns.size();
            mapped_ = std::min<std::size_t>(columns_, std::size_t(q_.fieldCount()));
            row_.assign(std::size_t(q_.fieldCount()), Value());
            cells_.assign(std::size_t(q_.fieldCount()), Table::RawCell());
        }

        void rawRows(const proto::RawValue* cells, std::uint32_t rows, std::size_t) override
        {
            const auto& fields = q_.fields();
            for (std::uint32_t r = 0; r < rows; ++r) {
                const proto::RawValue* src = cells + std::size_t(r) * columns_;
                if (storedAsSent(src, fields)) {
                    q_.appendRawCells(cells_.data());
                    continue;
                }
                for (std::size_t i = 0; i < mapped_; ++i) {
                    Value v = src[i].toValue();
                    row_[i] = fitsAsIs(v, fields[i]) ? std::move(v) : convertToField(v, fields[i]);
                }
                q_.appendRaw(row_);
            }
            received_ += rows;
            if (q_.q->rowsReceived)
                q_.q->rowsReceived(received_);
        }

    private:
        // Fills cells_ with the row's cells when each can be stored as it was sent
        // (the common case: values arrive in their column's type, codes as ASCII);
        // false when one needs a conversion.
        bool storedAsSent(const proto::RawValue* src, const std::vector<FieldDef>& fields)
        {
            for (std::size_t i = 0; i < mapped_; ++i) {
                const proto::RawValue& v = src[i];
                const FieldDef& f = fields[i];
                Table::RawCell& c = cells_[i];
                c = Table::RawCell();
                switch (v.type) {
                case ValueType::Null: continue;
                case ValueType::Int:
                    if (!(f.type == FieldType::Integer && v.num >= std::numeric_limits<std::int32_t>::min()
                          && v.num <= std::numeric_limits<std::int32_t>::max())
                        && !(f.type == FieldType::SmallInt && v.num >= std::numeric_limits<std::int16_t>::min()
                             && v.num <= std::numeric_limits<std::int16_t>::max()))
                        return false;
                    c.num = v.num;
                    break;
                case ValueType::Double:
                    if (f.type != FieldType::Float)
                        return false;
                    c.real = v.real;
                    break;
                case ValueType::Currency:
                case ValueType::Date:
                    if (f.type != (v.type == ValueType::Currency ? FieldType::Currency : FieldType::Date))
                        return false;
                    c.num = v.num;
                    break;
                case ValueType::Text:
                    // ASCII: one character per byte, so the size is its length.
                    if (!(f.type == FieldType::Memo
                          || (f.type == FieldType::String && (f.size <= 0 || v.bytes.size() <= std::size_t(f.size))))
                        || !v.isAsciiText())
                        return false;
                    c.bytes = v.bytes;
                    break;
                default: return false;
                }
                c.null = false;
            }
            return true;
        }

        RemoteQuery& q_;
        bool declared_;
        std::size_t columns_ = 0;
        std::size_t mapped_ = 0;
        qint64 received_ = 0;
        std::vector<Value> row_;
        std::vector<Table::RawCell> cells_;
    };
};

RemoteQuery::RemoteQuery(QString name, Connection* connection) : Table(std::move(name)), q(std::make_unique<Impl>())
{
    q->connection = connection;
}

RemoteQuery::~RemoteQuery() = default;

void RemoteQuery::setConnection(Connection* connection) { q->connection = connection; }
void RemoteQuery::setRowsReceived(std::function<void(qint64 rows)> hook) { q->rowsReceived = std::move(hook); }
Connection* RemoteQuery::connection() const { return q->connection; }

const QStringList& RemoteQuery::sql() const { return q->sql; }

void RemoteQuery::setSql(const QStringList& lines)
{
    close();
    q->sql = lines;
    q->rebuildParams(sqlText(), false);
}

void RemoteQuery::setSqlLine(int index, const QString& line)
{
    if (index < 0 || index >= q->sql.size())
        throw DataError(QStringLiteral("List index out of bounds (%1) in the SQL of %2").arg(index).arg(name()));
    close();
    q->sql[index] = line;
    q->rebuildParams(sqlText(), false);
}

QString RemoteQuery::sqlText() const { return q->sql.join(u'\n'); }

QStringList RemoteQuery::paramNames() const
{
    QStringList names;
    for (const auto& p : q->params)
        names << p.name;
    return names;
}

// Keeps the values of parameters that the text still names.
void RemoteQuery::refreshParams() { q->rebuildParams(sqlText(), true); }

void RemoteQuery::setParam(QStringView name, const Value& v)
{
    ParamSlot* p = q->findParam(name);
    if (!p)
        throw DataError(QStringLiteral("Parameter '%1' not found in %2").arg(name.toString(), this->name()));
    p->value = v;
}

Value RemoteQuery::param(QStringView name) const
{
    ParamSlot* p = q->findParam(name);
    if (!p)
        throw DataError(QStringLiteral("Parameter '%1' not found in %2").arg(name.toString(), this->name()));
    return p->value;
}

void RemoteQuery::setDeclaredFields(std::vector<FieldDef> fields)
{
    close();
    q->declared = std::move(fields);
}

void RemoteQuery::open()
{
    if (!q->connection)
        throw ConnectionError(QStringLiteral("Query %1 has no connection").arg(name()));
    close();
    if (!q->declared.empty())
        setFields(q->declared);

    proto::Params params;
    params.reserve(q->params.size());
    for (const auto& p : q->params)
        params.push_back({p.name, p.value});

    // Grids see one reset when the rows are in, not one per row.
    disableControls();
    try {
        Impl::Loader loader(*this, !q->declared.empty());
        q->connection->query(sqlText(), params, loader);
        if (!isOpen())
            Table::open();  // an answer without columns
        first();
        notifyReset();
    } catch (...) {
        Table::close();
        enableControls();
        throw;
    }
    enableControls();
}

void RemoteQuery::close()
{
    q->changes.clear();
    Table::close();
}

// ---- updates ---------------------------------------------------------------

void RemoteQuery::setUpdateTable(const QString& table) { q->updateTable = table; }
void RemoteQuery::setKeyFields(const QStringList& fields) { q->keyFields = fields; }
void RemoteQuery::setCachedUpdates(bool cached) { q->cached = cached; }
bool RemoteQuery::cachedUpdates() const { return q->cached; }
bool RemoteQuery::updatesPending() const { return !q->changes.empty(); }

namespace {

// The visible row that holds `values`, looking at `hint` first (the row may
// have moved since it was posted when the order or the filter changed).
int rowHolding(const std::vector<Value>& values, int hint, int count,
               const std::function<std::vector<Value>(int)>& rowAt)
{
    if (hint >= 0 && hint < count && rowAt(hint) == values)
        return hint;
    for (int r = 0; r < count; ++r)
        if (rowAt(r) == values)
            return r;
    return -1;
}

}  // namespace

void RemoteQuery::post()
{
    if (q->updateTable.isEmpty() || !isEditing()) {
        Table::post();
        return;
    }
    const int rowsBefore = rowCount();
    const int row = currentRow();
    std::vector<Value> after(static_cast<std::size_t>(fieldCount()));
    for (int i = 0; i < fieldCount(); ++i)
        after[std::size_t(i)] = value(i);
    std::vector<Value> before = row >= 0 ? rowValues(row) : std::vector<Value>{};

    Table::post();
    if (rowCount() != rowsBefore) {
        // A new row has nothing on the server to update, and rows are never
        // inserted through a query: it would exist here alone.
        deleteRow();
        throw DataError(QStringLiteral("Rows cannot be added to %1 on the server").arg(name()));
    }
    const auto rowAt = [this](int r) { return rowValues(r); };
    const int posted = rowHolding(after, row, visibleCount(), rowAt);

    if (!q->cached) {
        try {
            const auto st = buildRowUpdate(q->updateTable, fields(), q->keyFields, before, after);
            if (!st)
                return;
            if (!q->connection)
                throw ConnectionError(QStringLiteral("Query %1 has no connection").arg(name()));
            sendChecked({*st}, {after});
        } catch (...) {
            const int r = rowHolding(after, posted, visibleCount(), rowAt);
            if (r >= 0)
                setRowValues(r, before);
            throw;
        }
        return;
    }

    // Cached: a row posted again keeps its values as first read. It is known
    // by its values as last posted, preferably at the same place.
    auto pendingFor = [&]() -> std::vector<Change>::iterator {
        for (auto it = q->changes.begin(); it != q->changes.end(); ++it)
            if (it->row == row && it->after == before)
                return it;
        for (auto it = q->changes.begin(); it != q->changes.end(); ++it)
            if (it->after == before)
                return it;
        return q->changes.end();
    };
    if (auto it = pendingFor(); it != q->changes.end()) {
        it->after = std::move(after);
        it->row = posted;
        if (it->after == it->before)
            q->changes.erase(it);
    } else if (before != after) {
        q->changes.push_back({posted, std::move(before), std::move(after)});
    }
}

void RemoteQuery::applyUpdates()
{
    if (isEditing())
        post();
    std::vector<proto::Statement> batch;
    for (const auto& c : q->changes)
        if (auto st = buildRowUpdate(q->updateTable, fields(), q->keyFields, c.before, c.after))
            batch.push_back(std::move(*st));
    if (batch.empty()) {
        q->changes.clear();
        return;
    }
    if (!q->connection)
        throw ConnectionError(QStringLiteral("Query %1 has no connection").arg(name()));
    // On failure the server has rolled the whole batch back; the changes stay
    // pending so that they can be applied again or cancelled.
    std::vector<std::vector<Value>> afters;
    for (const auto& c : q->changes)
        afters.push_back(c.after);
    sendChecked(batch, afters);
    q->changes.clear();
}

void RemoteQuery::sendChecked(const std::vector<proto::Statement>& batch, const std::vector<std::vector<Value>>& rows)
{
    try {
        q->connection->execute(batch, true);
    } catch (const OutcomeUnknownError& e) {
        // A slow server may have committed the batch after the wait gave up; a
        // failure must not be reported for a write that happened. The session
        // answers in order, so once the rows read back, the batch has ended.
        bool held = false;
        try {
            held = serverHolds(rows);
        } catch (const Error&) {
            throw OutcomeUnknownError(
                QStringLiteral("%1. Whether the change was saved is not known: the server did not answer when "
                               "asked again.")
                    .arg(e.text()));
        }
        if (!held)
            throw ConnectionError(QStringLiteral("%1. The change was not saved.").arg(e.text()));
    }
}

bool RemoteQuery::serverHolds(const std::vector<std::vector<Value>>& rows)
{
    RemoteQuery probe(name(), q->connection);
    probe.q->sql = q->sql;
    probe.q->params = q->params;
    probe.q->declared = fields();
    probe.open();
    const int count = probe.visibleCount();
    for (const auto& row : rows) {
        bool found = false;
        for (int r = 0; r < count && !found; ++r)
            found = probe.rowValues(r) == row;
        if (!found)
            return false;
    }
    return true;
}

void RemoteQuery::cancelUpdates()
{
    if (isEditing())
        cancel();
    const auto rowAt = [this](int r) { return rowValues(r); };
    for (auto it = q->changes.rbegin(); it != q->changes.rend(); ++it) {
        const int r = rowHolding(it->after, it->row, visibleCount(), rowAt);
        if (r >= 0)
            setRowValues(r, it->before);
    }
    q->changes.clear();
}

}  // namespace davu
