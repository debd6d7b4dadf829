/*
 * Exports tables to an .xlsx workbook through libxlsxwriter. tableSheet wraps a Table's visible
 * rows as a WorkbookSheet whose cell callback reads the table lazily. writeWorkbook writes each
 * sheet with a bold, frozen header row, an autofilter, and column widths estimated from the text
 * it writes. Currency and date cells use number formats built from the locale by moneyNumberFormat
 * and dateNumberFormat. The workbook is written to a temporary file beside the target and moved
 * onto the target only after libxlsxwriter closes it without error.
 */
#include "dataset/workbook.h"

#include "core/currency.h"
#include "core/errors.h"
#include "dataset/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace davu {

namespace {

QString quotedLiteral(const QString& text)
{
    QString t = text;
    // Wraps the text in double quotes and doubles any quote inside, so a format code treats the
    // text literally: kr becomes "kr".
    return u'"' + t.replace(u'"', u"\"\""_qs) + u'"';
}

// Closes an unfinished workbook (and removes its file) when writing fails.
struct OpenWorkbook {
    lxw_workbook* wb = nullptr;
    QString path;
    ~OpenWorkbook()
    {
        if (wb) {
            workbook_close(wb);
            QFile::remove(path);
        }
    }
};

// Widths in characters, as Excel measures them roughly.
constexpr double kMinWidth = 6, kMaxWidth = 60;

}  // namespace

WorkbookSheet tableSheet(const QString& name, Table& table)
{
    WorkbookSheet s;
    s.name = name;
    for (const FieldDef& f : table.fields())
        s.titles << f.name;
    s.rows = table.visibleCount();
    // The callback holds the table by reference, so the sheet must not outlive the table. Its row
    // numbers are visible positions.
    s.cell = [&table](int row, int column) { return table.valueAt(row, column); };
    return s;
}

QString moneyNumberFormat(const QLocale& locale)
{
    const int decimals = currencyDecimals(locale);
    // Two decimals give "#,##0.00"; zero decimals give "#,##0".
    const QString number = decimals > 0 ? u"#,##0."_qs + QString(decimals, u'0') : u"#,##0"_qs;
    // The locale's own texts for 1 and -1 say what stands before and after the
    // number: "$1" and "-$1", "1 €" and "-1 €", "(1 kr)".
    const QString symbol = locale.currencySymbol();
    const QString digit = locale.toString(1);
    const auto form = [&](double amount) {
        // Formatting with zero decimals makes the digit appear once, so the text splits into what
        // stands before it and what stands after it.
        const QString text = locale.toCurrencyString(amount, symbol, 0);
        const qsizetype at = text.indexOf(digit);
        const QString before = text.left(at), after = text.mid(at + digit.size());
        return (before.isEmpty() ? QString() : quotedLiteral(before)) + number
               + (after.isEmpty() ? QString() : quotedLiteral(after));
    };
    // Joins the positive and negative sections, e.g. "$"#,##0.00;"-$"#,##0.00 when the locale
    // writes $1 and -$1.
    return form(1.0) + u';' + form(-1.0);
}

QString dateNumberFormat(const QLocale& locale)
{
    // Lowercasing gives the letters the spreadsheet's format codes use: dd.MM.yy becomes dd.mm.yy,
    // and then dd.mm.yyyy below.
    QString f = locale.dateFormat(QLocale::ShortFormat).toLower();
    if (!f.contains(u"yyyy"))
        f.replace(u"yy"_qs, u"yyyy"_qs);
    return f;
}

void writeWorkbook(const QString& path, const std::vector<WorkbookSheet>& sheets, const QLocale& locale)
{
    // Every sheet is checked before any file is created.
    for (const WorkbookSheet& s : sheets)
        if (s.rows > kMaxSheetRows)
            throw Error(u"Cannot write %1: the sheet %2 has %3 rows, more than a workbook sheet holds (%4)"_qs.arg(
                QDir::toNativeSeparators(path), s.name, QString::number(s.rows), QString::number(kMaxSheetRows)));

    // The new workbook is written under a temporary name beside the final one.
    QString temp;
    {
        // The temporary file lies in the target's own directory, so the final rename stays on one
        // file system.
        QTemporaryFile t(QFileInfo(path).absoluteDir().filePath(u".export-XXXXXX.xlsx"_qs));
        if (!t.open())
            throw Error(u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), t.errorString()));
        temp = t.fileName();
        // The file is kept when t leaves scope, so its name stays reserved for the workbook to
        // write.
        t.setAutoRemove(false);
    }
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: tables of millions of rows
    OpenWorkbook open{workbook_new_opt(tempName.constData(), &options), temp};
    if (!open.wb) {
        QFile::remove(temp);
        throw Error(u"Cannot write %1"_qs.arg(QDir::toNativeSeparators(path)));
    }
    lxw_format* header = workbook_add_format(open.wb);
    format_set_bold(header);
    lxw_format* money = workbook_add_format(open.wb);
    format_set_num_format(money, moneyNumberFormat(locale).toUtf8().constData());
    lxw_format* date = workbook_add_format(open.wb);
    format_set_num_format(date, dateNumberFormat(locale).toUtf8().constData());

    // The width of a date cell is the length of its format, e.g. 10 for dd.mm.yyyy.
    const int dateWidth = dateNumberFormat(locale).size();
    for (const WorkbookSheet& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(open.wb, s.name.toUtf8().constData());
        if (!ws)
            throw Error(u"Cannot write %1: no sheet named \"%2\""_qs.arg(QDir::toNativeSeparators(path), s.name));
        const int columns = int(s.titles.size());
        std::vector<double> widths(std::size_t(columns), kMinWidth);
        const auto widen = [&](int c, qsizetype chars) {
            // Widths only grow, with two characters of padding, up to kMaxWidth: a 20-character
            // value gives 22.
            widths[std::size_t(c)] = std::clamp(double(chars) + 2, widths[std::size_t(c)], kMaxWidth);
        };
        for (int c = 0; c < columns; ++c) {
            worksheet_write_string(ws, 0, lxw_col_t(c), s.titles[c].toUtf8().constData(), header);
            widen(c, s.titles[c].size() + 2);  // room for the filter button
        }
        for (int r = 0; r < s.rows; ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < columns; ++c) {
                const Value v = s.cell(r, c);
                const lxw_col_t col = lxw_col_t(c);
                switch (v.type()) {
                // Null cells are left blank.
                case ValueType::Null: break;
                case ValueType::Currency:
                    worksheet_write_number(ws, row, col, v.toCurrency().toDouble(), money);
                    widen(c, v.toCurrency().toMoney(locale).size());
                    break;
                case ValueType::Int:
                case ValueType::Double:
                case ValueType::Bool:
                    worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                    widen(c, v.toText().size());
                    break;
                case ValueType::Date: {
                    const QDate d = v.toDate();
                    // Only the date is written, with its time set to zero; DateTime values fall to
                    // the text branch.
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, row, col, &dt, date);
                    widen(c, dateWidth);
                    break;
                }
                default: {
                    const QString text = v.toText();
                    worksheet_write_string(ws, row, col, text.toUtf8().constData(), nullptr);
                    widen(c, text.size());
                    break;
                }
                }
            }
        }
        for (int c = 0; c < columns; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[std::size_t(c)], nullptr);
        worksheet_freeze_panes(ws, 1, 0);
        if (columns > 0)
            worksheet_autofilter(ws, 0, 0, lxw_row_t(s.rows), lxw_col_t(columns - 1));
    }
    const lxw_error closed = workbook_close(open.wb);
    // Cleared before the result is checked, so OpenWorkbook does not close the workbook a second
    // time.
    open.wb = nullptr;
    if (closed != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw Error(
            u"Cannot write %1: %2"_qs.arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(closed))));
    }
    // The target is removed first because QFile::rename fails when the new name already exists.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw Error(u"Cannot write %1"_qs.arg(QDir::toNativeSeparators(path)));
    }
}

}  // namespace davu
