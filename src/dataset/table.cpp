/*
 * Implements Table over a TableImpl that holds the field list, a column store of rows addressed by
 * id, the order list of all row ids and, while a filter is active, a visible list of the ids that
 * pass it. Visible-row indexes are turned into row ids through view(), and the cursor, edit buffer
 * and touched flags sit on top of that. Changes end in a reset, rowChanged or currentChanged call
 * to the display links; while controls are disabled these become a single pending reset. Editing
 * runs append or edit, then setValue, then post or cancel; cursor moves, sorts and refilters post
 * a pending edit first.
 */
#include "dataset/table.h"

#include "dataset/tableimpl.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace davu {

using detail::Cell;
using detail::CellKind;
using detail::ColumnStore;

Table::Table(QString name) : d(std::make_unique<Impl>()) { d->name = std::move(name); }

Table::~Table() = default;

const QString& Table::name() const { return d->name; }

// ---- structure ---------------------------------------------------------------

void Table::setFields(std::vector<FieldDef> fields)
{
    if (d->open)
        throw DataError(QStringLiteral("Cannot change the fields of %1 while it is open").arg(d->name));
    // Rows are dropped before the field list changes, so no stored row outlives the fields it was
    // stored under.
    d->dropRows();
    d->fields = std::move(fields);
    d->store.setFields(d->fields);
    // The cached locate key and the compiled filter refer to the old fields, so both are cleared.
    d->lastLocateKey.clear();
    d->compiled = Filter();
    if (d->filtered && !d->filterText.trimmed().isEmpty()) {
        try {
            // On FilterError the new fields stay in place and filtering is switched off before the
            // error propagates.
            d->compiled = Filter::compile(d->filterText, d->fields, d->filterOptions);
        } catch (const FilterError&) {
            d->filtered = false;
            throw;
        }
    }
}

const std::vector<FieldDef>& Table::fields() const { return d->fields; }
int Table::fieldCount() const { return int(d->fields.size()); }
// Surrounding spaces are trimmed, so " Name " finds Name.
int Table::fieldIndex(QStringView name) const { return d->fieldIndex(name.trimmed()); }

int Table::requireField(QStringView name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return f;
}

void Table::open()
{
    d->dropRows();
    d->open = true;
    notifyReset();
}

void Table::close()
{
    d->dropRows();
    d->open = false;
    notifyReset();
}

bool Table::isOpen() const { return d->open; }

// ---- rows ----------------------------------------------------------------------

int Table::rowCount() const { return int(d->order.size()); }
int Table::visibleCount() const { return d->viewCount(); }

void Table::reserveRows(std::size_t rows)
{
    // Room is added on top of what is held: 1000 rows plus reserveRows(500) reserves 1500.
    d->store.reserve(d->store.rowCount() + rows);
    d->order.reserve(d->order.size() + rows);
}

void Table::append()
{
    if (!d->open)
        throw DataError(QStringLiteral("Cannot append to %1: the table is not open").arg(d->name));
    // An edit or insert in progress is posted first, so append never discards it.
    if (d->mode != Impl::Mode::Browse)
        post();
    d->mode = Impl::Mode::Insert;
    d->buffer.assign(d->fields.size(), Value());
    d->touched.assign(d->fields.size(), false);
}

void Table::edit()
{
    // A second edit() keeps the buffer, so earlier setValue calls are not lost.
    if (d->mode == Impl::Mode::Edit)
        return;
    // Posting an insert may move the cursor onto the new row; the checks below apply to that
    // cursor.
    if (d->mode == Impl::Mode::Insert)
        post();
    if (!d->open)
        throw DataError(QStringLiteral("Cannot edit %1: the table is not open").arg(d->name));
    if (d->cursor >= d->viewCount())
        throw DataError(QStringLiteral("Cannot edit %1: there is no current row").arg(d->name));
    // The row id is kept rather than the index, so post writes to the same stored row.
    d->editId = d->view()[std::size_t(d->cursor)];
    d->buffer = rowValues(d->cursor);
    d->touched.assign(d->fields.size(), false);
    d->mode = Impl::Mode::Edit;
}

void Table::post()
{
    if (d->mode == Impl::Mode::Browse)
        return;
    const auto mode = d->mode;
    d->mode = Impl::Mode::Browse;
    if (mode == Impl::Mode::Insert) {
        const std::uint32_t id = d->store.appendRow();
        for (std::size_t f = 0; f < d->fields.size(); ++f)
            if (!d->buffer[f].isNull())
                d->store.set(id, int(f), d->buffer[f]);
        detail::pushId(d->order, id);
        // Without a filter the new row is last and becomes current; with one it joins the view
        // only when it matches, otherwise the cursor is clamped, e.g. to 2 when 3 rows are
        // visible.
        if (!d->filterActive()) {
            d->enterAppended();
            d->cursor = int(d->order.size()) - 1;
        } else if (d->compiled.matches(d->store, id)) {
            detail::pushId(d->visible, id);
            d->enterAppended();
            d->cursor = int(d->visible.size()) - 1;
        } else {
            d->cursor = std::min(d->cursor, std::max(0, d->viewCount() - 1));
        }
        d->bof = false;
        notifyReset();
        return;
    }
    const std::uint32_t id = d->editId;
    bool any = false;
    for (std::size_t f = 0; f < d->fields.size(); ++f) {
        if (d->touched[f]) {
            d->store.set(id, int(f), d->buffer[f]);
            any = true;
        }
    }
    // An edit with no setValue call changes nothing and notifies no link.
    if (!any)
        return;
    // Indexes on the touched fields are dropped so a later locate cannot find stale values.
    d->dropIndexesOn(d->touched);
    // The filter is checked again only when it reads a touched field; changing other fields cannot
    // change whether the row passes.
    const bool filterReads = d->filterActive()
                             && std::any_of(d->compiled.fieldsUsed().begin(), d->compiled.fieldsUsed().end(),
                                            [&](int f) { return d->touched[std::size_t(f)]; });
    if (filterReads && !d->compiled.matches(d->store, id)) {
        // The row no longer passes the filter: it leaves the view and the cursor
        // stays at its index, as after a delete.
        d->visible.erase(d->visible.begin() + d->cursor);
        d->cursor = std::min(d->cursor, std::max(0, d->viewCount() - 1));
        d->dropIndexes();
        d->compactIfWorthIt();
        notifyReset();
        return;
    }
    d->compactIfWorthIt();  // replaced text may have left much dead space
    if (d->disabled) {
        d->pending = true;
        return;
    }
    // The links are copied first, so a link that adds or removes links during its call does not
    // disturb the loop.
    const auto links = d->links;
    for (DisplayLink* l : links)
        l->rowChanged(*this, d->cursor);
}

void Table::cancel()
{
    // For an insert no row was stored yet, so dropping the buffer undoes it completely.
    d->mode = Impl::Mode::Browse;
    d->buffer.clear();
    d->touched.clear();
}

bool Table::isEditing() const { return d->mode != Impl::Mode::Browse; }

void Table::deleteRow()
{
    // Deleting during an insert only abandons the unstored row.
    if (d->mode == Impl::Mode::Insert) {
        cancel();
        return;
    }
    // An edit in progress is cancelled, not posted, before its row goes.
    cancel();
    if (d->cursor >= d->viewCount())
        throw DataError(QStringLiteral("Cannot delete from %1: there is no current row").arg(d->name));
    const std::uint32_t id = d->view()[std::size_t(d->cursor)];
    // With a filter the id leaves both lists; its place in order differs from its visible index,
    // so order is searched.
    if (d->filterActive()) {
        d->visible.erase(d->visible.begin() + d->cursor);
        d->order.erase(std::find(d->order.begin(), d->order.end(), id));
    } else {
        d->order.erase(d->order.begin() + d->cursor);
    }
    // The store is not touched; the row is only counted dead, and compactIfWorthIt decides when
    // space is reclaimed.
    ++d->deadRows;
    d->dropIndexes();
    // Deleting the last of 5 visible rows at cursor 4 leaves the cursor at 3; deleting the only
    // row leaves 0, which is eof.
    d->cursor = std::min(d->cursor, std::max(0, d->viewCount() - 1));
    d->compactIfWorthIt();
    notifyReset();
}

void Table::removeAll()
{
    d->dropRows();
    notifyReset();
}

void Table::setValue(int field, const Value& v)
{
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("%1 has no field number %2").arg(d->name).arg(field));
    if (d->mode == Impl::Mode::Browse)
        throw DataError(QStringLiteral("Cannot set %1 of %2: the table is not being edited")
                            .arg(d->fields[std::size_t(field)].name, d->name));
    const FieldDef& def = d->fields[std::size_t(field)];
    // Buffer and touched flag are written only after conversion, so a throwing conversion leaves
    // both as they were.
    Value converted = convertToField(v, def);
    const CellKind kind = detail::cellKindOf(def.type);
    // Example: setting "" on a String field stores null, so the field reads back as null.
    if ((kind == CellKind::Text && converted.type() == ValueType::Text && converted.toText().isEmpty())
        || (kind == CellKind::Bytes && converted.type() == ValueType::Bytes && converted.toBytes().isEmpty()))
        converted = Value();  // an empty text is stored as null
    d->buffer[std::size_t(field)] = std::move(converted);
    d->touched[std::size_t(field)] = true;
}

void Table::setValue(QStringView field, const Value& v) { setValue(requireField(field), v); }

Value Table::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("%1 has no field number %2").arg(d->name).arg(field));
    // While editing the buffer is read, so unposted changes show through value().
    if (d->mode != Impl::Mode::Browse)
        return d->buffer[std::size_t(field)];
    return valueAt(d->cursor, field);
}

Value Table::value(QStringView field) const { return value(requireField(field)); }
bool Table::isNull(int field) const { return value(field).isNull(); }

Value Table::valueAt(int visibleRow, int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("%1 has no field number %2").arg(d->name).arg(field));
    // Rows out of range, including the eof position, read as null; only a bad field number throws.
    if (visibleRow < 0 || visibleRow >= d->viewCount())
        return Value();
    return d->store.get(d->view()[std::size_t(visibleRow)], field);
}

// ---- cursor ----------------------------------------------------------------------

void Table::moveTo(int row, bool bof)
{
    if (d->mode != Impl::Mode::Browse)
        post();
    // The clamp allows the eof position but nothing past it: next() at the last of 3 rows moves to
    // 3, and a further next() stays there.
    row = std::clamp(row, 0, d->viewCount());
    // bof is set even when the row does not change, so prior() at row 0 sets it without notifying
    // links.
    d->bof = bof || d->viewCount() == 0;
    if (row == d->cursor)
        return;
    d->cursor = row;
    if (d->disabled) {
        d->pending = true;
        return;
    }
    const auto links = d->links;
    for (DisplayLink* l : links)
        l->currentChanged(*this, row);
}

void Table::first() { moveTo(0, true); }
void Table::next() { moveTo(d->cursor + 1, false); }
// At row 0 the target clamps back to 0 and bof is set; from any later row bof is cleared.
void Table::prior() { moveTo(d->cursor - 1, d->cursor == 0); }
void Table::last() { moveTo(std::max(0, d->viewCount() - 1), false); }
bool Table::eof() const { return d->cursor >= d->viewCount(); }
bool Table::bof() const { return d->bof || d->viewCount() == 0; }
int Table::currentRow() const { return d->viewCount() == 0 ? -1 : d->cursor; }
void Table::setCurrentRow(int visibleRow) { moveTo(visibleRow, false); }

// ---- order -----------------------------------------------------------------------

void Table::sort(const std::vector<SortKey>& keys)
{
    if (d->mode != Impl::Mode::Browse)
        post();
    for (const SortKey& k : keys)
        if (k.field < 0 || k.field >= fieldCount())
            throw DataError(QStringLiteral("%1 has no field number %2 to sort on").arg(d->name).arg(k.field));
    // Sorting with no keys or one row leaves order and indexes alone; the cursor still goes to the
    // first row.
    if (!keys.empty() && d->order.size() > 1) {
        detail::sortRows(d->store, d->order, keys);
        // Visible is rebuilt in the new order without running the filter again: order 7, 3, 5 with
        // visible {5, 7} gives visible 7, 5.
        if (d->filterActive()) {
            std::vector<bool> shown(d->store.rowCount(), false);
            for (std::uint32_t id : d->visible)
                shown[id] = true;
            std::size_t n = 0;
            for (std::uint32_t id : d->order)
                if (shown[id])
                    d->visible[n++] = id;
        }
        d->dropIndexes();
    }
    d->cursor = 0;
    d->bof = true;
    notifyReset();
}

void Table::sort(QStringView fieldNames, const std::vector<bool>& descending)
{
    const std::vector<int> fs = d->fieldList(fieldNames);
    std::vector<SortKey> keys;
    for (std::size_t i = 0; i < fs.size(); ++i)
        keys.push_back({fs[i], i < descending.size() && descending[i]});
    sort(keys);
}

// ---- filter ----------------------------------------------------------------------

void Table::applyFilter(const QString& text, bool on)
{
    // Text set while filtering is off and stays off is only stored; it is compiled when filtering
    // is switched on.
    if (!on && !d->filtered) {
        d->filterText = text;  // nothing shown changes
        return;
    }
    if (d->mode != Impl::Mode::Browse)
        post();
    Filter compiled;
    // Compiling happens before any state changes, so a FilterError leaves text, flag and view
    // untouched.
    if (on && !text.trimmed().isEmpty())
        compiled = Filter::compile(text, d->fields, d->filterOptions);  // throws, nothing changed
    d->filterText = text;
    d->filtered = on;
    d->compiled = std::move(compiled);
    d->rebuildVisible();
    d->dropIndexes();
    d->cursor = 0;
    d->bof = true;
    notifyReset();
}

void Table::setFilter(const QString& expression) { applyFilter(expression, d->filtered); }
QString Table::filter() const { return d->filterText; }
void Table::setFiltered(bool on) { applyFilter(d->filterText, on); }
bool Table::filtered() const { return d->filtered; }

void Table::setDateFormat(const QString& format)
{
    const FilterOptions old = d->filterOptions;
    d->filterOptions.dateFormat = format;
    if (d->filtered) {
        try {
            // Applying again compiles the filter with the new format; on failure the old options
            // come back and applyFilter has changed nothing. Unfiltered tables only store the
            // format.
            applyFilter(d->filterText, true);
        } catch (const FilterError&) {
            d->filterOptions = old;
            throw;
        }
    }
}

QString Table::dateFormat() const { return d->filterOptions.dateFormat; }

// ---- display links -----------------------------------------------------------------

void Table::addLink(DisplayLink* link)
{
    // Null and duplicate links are ignored, so each link hears each change once.
    if (link && std::find(d->links.begin(), d->links.end(), link) == d->links.end())
        d->links.push_back(link);
}

void Table::removeLink(DisplayLink* link) { std::erase(d->links, link); }

void Table::disableControls() { ++d->disabled; }

void Table::enableControls()
{
    // An unmatched enable is ignored, so the counter never wraps below zero.
    if (d->disabled == 0)
        return;
    // Only the outermost enable notifies, and only when something changed meanwhile; many deferred
    // changes collapse into one reset.
    if (--d->disabled > 0 || !d->pending)
        return;
    d->pending = false;
    const auto links = d->links;
    for (DisplayLink* l : links)
        l->reset(*this);
}

bool Table::controlsDisabled() const { return d->disabled > 0; }

void Table::notifyReset()
{
    if (d->disabled) {
        d->pending = true;
        return;
    }
    const auto links = d->links;
    for (DisplayLink* l : links)
        l->reset(*this);
}

std::size_t Table::memoryUsage() const
{
    // Capacity is counted rather than size, since reserved room is memory held.
    return d->store.memoryUsage() + d->order.capacity() * sizeof(std::uint32_t)
           + d->visible.capacity() * sizeof(std::uint32_t);
}

// ---- for subclasses and bulk loading -------------------------------------------------

std::vector<Value> Table::rowValues(int visibleRow) const
{
    // The result always has one entry per field; a row outside the view gives all nulls.
    std::vector<Value> out(d->fields.size());
    if (visibleRow < 0 || visibleRow >= d->viewCount())
        return out;
    const std::uint32_t id = d->view()[std::size_t(visibleRow)];
    for (std::size_t f = 0; f < out.size(); ++f)
        out[f] = d->store.get(id, int(f));
    return out;
}

void Table::setRowValues(int visibleRow, const std::vector<Value>& values)
{
    if (visibleRow < 0 || visibleRow >= d->viewCount())
        throw DataError(QStringLiteral("%1 has no visible row %2").arg(d->name).arg(visibleRow));
    const std::uint32_t id = d->view()[std::size_t(visibleRow)];
    // Extra values are ignored, and fields without a value keep what they held.
    for (std::size_t f = 0; f < d->fields.size() && f < values.size(); ++f)
        d->store.set(id, int(f), values[f]);
    // All indexes are dropped, since any field may have changed.
    d->dropIndexes();
    if (d->filterActive() && !d->compiled.matches(d->store, id)) {
        d->visible.erase(d->visible.begin() + visibleRow);
        d->cursor = std::min(d->cursor, std::max(0, d->viewCount() - 1));
        notifyReset();
        return;
    }
    if (d->disabled) {
        d->pending = true;
        return;
    }
    const auto links = d->links;
    for (DisplayLink* l : links)
        l->rowChanged(*this, visibleRow);
}

void Table::appendRaw(const std::vector<Value>& values)
{
    // Unlike post, this has no open check, edit protocol or cursor move; null values are skipped
    // as in post.
    const std::uint32_t id = d->store.appendRow();
    for (std::size_t f = 0; f < d->fields.size() && f < values.size(); ++f)
        if (!values[f].isNull())
            d->store.set(id, int(f), values[f]);
    detail::pushId(d->order, id);
    d->dropIndexes();
    // Without an active filter, being in order is enough to be visible.
    if (d->filterActive() && d->compiled.matches(d->store, id))
        detail::pushId(d->visible, id);
    notifyReset();
}

}  // namespace davu

namespace davu {

namespace {
Table::RawCell storedCell(const detail::ColumnStore& store, std::uint32_t id, int field)
{
    Table::RawCell cell;
    // A null cell returns the default RawCell, with null set and zero values.
    if (store.isNull(id, field))
        return cell;
    cell.null = false;
    switch (store.kind(field)) {
    case CellKind::Text:
    case CellKind::Bytes: cell.bytes = store.bytes(id, field); break;
    // Real cells keep the double's bit pattern in the integer slot, so bit_cast gives back the
    // exact value.
    case CellKind::Real: cell.real = std::bit_cast<double>(store.num(id, field)); break;
    default: cell.num = store.num(id, field); break;
    }
    return cell;
}
}  // namespace

Table::RawCell Table::rawAt(int visibleRow, int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("%1 has no field number %2").arg(d->name).arg(field));
    if (visibleRow < 0 || visibleRow >= d->viewCount())
        return RawCell();
    return storedCell(d->store, d->view()[std::size_t(visibleRow)], field);
}

void Table::rawRow(int visibleRow, RawCell* out) const
{
    const int n = fieldCount();
    if (visibleRow < 0 || visibleRow >= d->viewCount()) {
        // out must hold fieldCount() cells; for a row outside the view every cell is null.
        std::fill(out, out + n, RawCell());
        return;
    }
    const std::uint32_t id = d->view()[std::size_t(visibleRow)];
    for (int f = 0; f < n; ++f)
        out[f] = storedCell(d->store, id, f);
}

void Table::prefetchAhead(int visibleRow) const
{
    constexpr int kAhead = 16;
    // Rows outside the view are skipped, so calls near the end do nothing.
    const auto prefetch = [this](int row, bool text) {
        if (row >= 0 && row < d->viewCount())
            d->store.prefetch(d->view()[std::size_t(row)], text);
    };
    // At row 100 this loads the cells of row 116 and the text of row 108.
    prefetch(visibleRow + kAhead, false);
    prefetch(visibleRow + kAhead / 2, true);
}

void Table::appendRawCells(const RawCell* cells) { appendRawCells(cells, nullptr); }

// An empty cell's place of text is no row's place either.
static_assert(Table::kNoRow == detail::ColumnStore::kNullOffset);

std::uint32_t Table::storedText(std::uint32_t place, int field) const { return d->store.textOffset(place, field); }

std::uint32_t Table::appendRawCells(const RawCell* cells, const std::uint32_t* textFrom, const std::uint32_t* textAt)
{
    if (!d->open)
        throw DataError(QStringLiteral("Cannot append to %1: the table is not open").arg(d->name));
    // Every textFrom place is checked before the row is appended, so a bad place throws with the
    // table unchanged.
    for (std::size_t f = 0; textFrom && f < d->fields.size(); ++f)
        if (textFrom[f] != kNoRow && textFrom[f] >= d->store.rowCount())
            throw DataError(QStringLiteral("%1 has no row %2 to share a text with").arg(d->name).arg(textFrom[f]));
    const std::uint32_t id = d->store.appendRow();
    for (std::size_t f = 0; f < d->fields.size(); ++f) {
        const RawCell& c = cells[f];
        if (c.null)
            continue;
        const FieldDef& def = d->fields[f];
        const CellKind kind = d->store.kind(int(f));
        const bool textKind = kind == CellKind::Text || kind == CellKind::Bytes;
        // textAt is tried first; when sharing returns false the cell falls back to textFrom and
        // then to copying the bytes.
        if (textKind && textAt && textAt[f] != kNoRow && d->store.shareStoredText(id, int(f), textAt[f]))
            continue;
        if (textKind && textFrom && textFrom[f] != kNoRow && d->store.shareText(id, int(f), textFrom[f]))
            continue;
        switch (kind) {
        case CellKind::Text:
            // Sizes count characters; bytes never undercount them, so only a
            // long text needs the character count.
            if (def.type == FieldType::String && def.size > 0 && c.bytes.size() > std::size_t(def.size)) {
                const QByteArray cut =
                    QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())).left(def.size).toUtf8();
                d->store.setText(id, int(f), std::string_view(cut.constData(), std::size_t(cut.size())));
            } else {
                d->store.setText(id, int(f), c.bytes);
            }
            break;
        case CellKind::Bytes: d->store.setText(id, int(f), c.bytes); break;
        case CellKind::Real: d->store.setStored(id, int(f), false, std::bit_cast<std::int64_t>(c.real)); break;
        default: d->store.setStored(id, int(f), false, c.num); break;
        }
    }
    detail::pushId(d->order, id);
    d->dropIndexes();
    if (d->filterActive() && d->compiled.matches(d->store, id))
        detail::pushId(d->visible, id);
    notifyReset();
    // The returned id is the row's place, usable as a later textFrom value.
    return id;
}

}  // namespace davu
