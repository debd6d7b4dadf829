// Table: an in-memory dataset with declared fields in a fixed order, rows kept
// compactly, a cursor over the rows that pass the active filter, a stable in-place
// sort, locate, a filter expression language (see dataset/filter.h) and display
// links that bound grids register to learn of changes.
//
// Local tables (db...) are Tables; remote queries (dataset/remotequery.h) are
// Tables filled from the server. Not thread-safe: one thread (the UI thread).
//
// Row addressing: "visible rows" are the rows that pass the filter (all rows when
// filtering is off), in the table's current order, numbered from 0. The cursor is
// a visible-row index; eof() is true past the last visible row (and on an empty
// view).
#pragma once

#include "core/errors.h"
#include "core/value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace davu {

class Table;
namespace detail {
struct TableImpl;
}

// Implemented by whatever shows a table (grid models). All calls come after the
// change has happened. While controls are disabled, no call is made; enabling
// them again makes exactly one reset() call if anything changed meanwhile.
class DisplayLink {
public:
    virtual ~DisplayLink() = default;
    // Rows, order, filter or fields changed: re-read everything.
    virtual void reset(Table& table) = 0;
    // One visible row's values changed (edit posted).
    virtual void rowChanged(Table& table, int visibleRow)
    {
        (void)visibleRow;
        reset(table);
    }
    // The cursor moved.
    virtual void currentChanged(Table& table, int visibleRow)
    {
        (void)table;
        (void)visibleRow;
    }
};

struct SortKey {
    int field = 0;
    bool descending = false;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields: the row value begins with the given text
};

class Table {
public:
    explicit Table(QString name = {});
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& name() const;

    // ---- structure -------------------------------------------------------
    // REQUIRES: the table is closed (DataError otherwise). A filter that is on is
    // compiled again for the new fields; when it no longer fits them, the fields
    // are set, filtering is switched off and FilterError is thrown.
    void setFields(std::vector<FieldDef> fields);
    const std::vector<FieldDef>& fields() const;
    int fieldCount() const;
    // Field names compare without regard to case; -1 when there is none.
    int fieldIndex(QStringView name) const;
    // As fieldIndex, but throws DataError("Field 'X' not found") when missing.
    int requireField(QStringView name) const;
    int fieldIndex(const QString& name) const { return fieldIndex(QStringView(name)); }
    int requireField(const QString& name) const { return requireField(QStringView(name)); }

    // Opens the table empty (rows are dropped); close() drops rows too.
    virtual void open();
    virtual void close();
    bool isOpen() const;

    // ---- rows --------------------------------------------------------------
    int rowCount() const;      // all rows, whatever the filter
    int visibleCount() const;  // rows that pass the filter
    bool isEmpty() const { return visibleCount() == 0; }

    // Editing: append() or edit() starts a row edit, setValue() changes the edit
    // buffer, post() stores it (an appended row goes to the end of the order),
    // cancel() drops it. Values are converted to the field's type (DataError);
    // an empty text is stored as null, so `is null` finds it and it sorts first.
    void append();
    void edit();  // REQUIRES: a current row
    virtual void post();
    virtual void cancel();
    bool isEditing() const;
    void deleteRow();  // the current row; the cursor stays at the same index
    void removeAll();

    void setValue(int field, const Value& v);
    void setValue(QStringView field, const Value& v);
    // Current row (or the edit buffer while editing). Null past the end.
    Value value(int field) const;
    Value value(QStringView field) const;
    bool isNull(int field) const;
    // Any visible row, without moving the cursor.
    Value valueAt(int visibleRow, int field) const;
    // The same by name, for names written as literals ("OrderTotal") or QStrings.
    void setValue(const QString& field, const Value& v) { setValue(QStringView(field), v); }
    Value value(const QString& field) const { return value(QStringView(field)); }

    // ---- cursor ------------------------------------------------------------
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    // Visible index; -1 when the view is empty; visibleCount() when past the end.
    int currentRow() const;
    void setCurrentRow(int visibleRow);

    // Moves to the first visible row, in the current order, whose fields (names
    // separated by ";") equal the values; returns false and leaves the cursor
    // alone when none does. Exact locates use a hash index built on demand and
    // find the same row that a scan would.
    bool locate(QStringView fieldNames, const std::vector<Value>& values, LocateOptions opts = {});
    // The visible row that locate() would move to, or -1; the cursor stays. Posts
    // a pending edit first, as every cursor movement does.
    int findRow(QStringView fieldNames, const std::vector<Value>& values, LocateOptions opts = {});
    bool locate(const QString& fieldNames, const std::vector<Value>& values, LocateOptions opts = {})
    {
        return locate(QStringView(fieldNames), values, opts);
    }
    int findRow(const QString& fieldNames, const std::vector<Value>& values, LocateOptions opts = {})
    {
        return findRow(QStringView(fieldNames), values, opts);
    }

    // ---- order -------------------------------------------------------------
    // Stable in-place sort; rows that compare equal keep their order. Nulls and
    // empty values sort first in ascending order; text compares without regard
    // to case. The cursor goes to the first row.
    void sort(const std::vector<SortKey>& keys);
    // Convenience: "A;B" with one descending flag per field (missing flags: false).
    void sort(QStringView fieldNames, const std::vector<bool>& descending = {});
    void sort(const QString& fieldNames, const std::vector<bool>& descending = {})
    {
        sort(QStringView(fieldNames), descending);
    }

    // ---- filter ------------------------------------------------------------
    // The expression is parsed when filtering is (or is switched) on; a text that
    // cannot be parsed, names an unknown field or compares mismatched types throws
    // FilterError and leaves the previous filter state in force.
    void setFilter(const QString& expression);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;
    // The short date format in which filter expressions write dates (the
    // system's); yyyy-MM-dd is read as well. Default "M/d/yyyy".
    void setDateFormat(const QString& format);
    QString dateFormat() const;

    // ---- display links -----------------------------------------------------
    void addLink(DisplayLink* link);
    void removeLink(DisplayLink* link);
    // Nested: links are silent until every disable has been matched by an enable.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // Bytes held for rows (for memory measurements).
    std::size_t memoryUsage() const;

    // ---- bulk --------------------------------------------------------------
    // Room for this many more rows, so that a bulk load does not grow in steps.
    void reserveRows(std::size_t rows);
    // Appends a copy of every visible row of `source`, from its first, field by
    // position: source field i into field i here, converted to its type (a null
    // stays null; further fields of this table stay empty). Stops with DataError
    // at the first row that cannot be converted; the rows before it stay. Neither
    // cursor moves; display links hear one reset(). REQUIRES: this table is open.
    void appendRowsOf(const Table& source);

    // A cell as the table holds it, for readers of many rows (exports, joins):
    // no Value and no text conversion. `num` is the number of SmallInt, Integer
    // and Boolean cells, the ten-thousandths of Currency, the Julian day of Date
    // and milliseconds since 1970-01-01 UTC of DateTime; `real` is a Float's
    // value; `bytes` the UTF-8 of String and Memo or the bytes of Binary, valid
    // until the table next changes. Null cells (and empty text) have null set.
    struct RawCell {
        bool null = true;
        std::int64_t num = 0;
        double real = 0;
        std::string_view bytes;
    };
    RawCell rawAt(int visibleRow, int field) const;
    // Every field of a visible row at once, into out[0 .. fieldCount()).
    void rawRow(int visibleRow, RawCell* out) const;
    // A hint for a reader that visits the visible rows in turn, out of storage
    // order: called at each row, it starts loading the cells of a row some rows
    // ahead and the text bytes of one half as far ahead (whose places the
    // earlier calls loaded), so that the reader does not wait on memory at every
    // cell. Rows past the end are ignored.
    void prefetchAhead(int visibleRow) const;
    // Appends a row given as one stored cell per field, in the form rawAt gives
    // (text bytes must be valid UTF-8 within the field's size; they are copied),
    // without the edit protocol: for joins that build large tables. The cursor
    // stays; display links hear one reset(). REQUIRES: this table is open.
    void appendRawCells(const RawCell* cells);
    // As appendRawCells(cells), returning the new row's place in storage. A text
    // field f whose textFrom[f] names an earlier row's place (not kNoRow) takes
    // that row's stored text, which the caller knows to equal cells[f], without
    // the text being looked up again: for joins that repeat texts over millions
    // of rows. Places stay valid while rows are only appended.
    // With textAt, a text field f whose textAt[f] is not kNoRow takes the text
    // stored there instead (storedText() of an earlier row, which the caller
    // knows to equal cells[f]): a join that keeps where its repeated texts lie
    // does not read the earlier row again, which may lie anywhere in storage.
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
    std::uint32_t appendRawCells(const RawCell* cells, const std::uint32_t* textFrom,
                                 const std::uint32_t* textAt = nullptr);
    // Where the text of a text field's cell lies in storage, kNoRow when the
    // cell is empty: for appendRawCells' textAt. Stays valid while rows are
    // only appended. REQUIRES: `place` a row's place, `field` a text field.
    std::uint32_t storedText(std::uint32_t place, int field) const;

protected:
    // For subclasses that keep the pre-edit values of a row (remote queries).
    // Values of visible row `visibleRow`, all fields.
    std::vector<Value> rowValues(int visibleRow) const;
    void setRowValues(int visibleRow, const std::vector<Value>& values);
    // Appends a whole row without the edit protocol (bulk loading); values are
    // already converted to the field types.
    void appendRaw(const std::vector<Value>& values);
    void notifyReset();

private:
    void moveTo(int visibleRow, bool bof);
    void applyFilter(const QString& text, bool on);

    using Impl = detail::TableImpl;
    std::unique_ptr<Impl> d;
};

}  // namespace davu
