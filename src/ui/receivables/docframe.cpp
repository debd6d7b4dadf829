/*
 * Builds the fixed-size document window that the order and invoice views share, then places
 * field-bound labels onto it. buildDocumentFrame has to run first. It lays a menu bar and a fixed
 * body into the dialog and returns a DocumentFrame whose pages, totals panel and grid the other
 * helpers fill. Header pages become tabs, and address rows and captioned rows become RecordLabels
 * bound to field names. Totals and tax rows go into the totals panel in 17-pixel steps, and
 * lineColumns supplies the detail grid's column list.
 */
#include "ui/receivables/docframe.h"

#include "ui/kit/datagrid.h"
#include "ui/kit/messages.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davu::ui {

namespace {
constexpr int kClientWidth = 572;
constexpr int kClientHeight = 398;
constexpr int kTopBarHeight = 25;
constexpr int kTotalsRowHeight = 17;
}  // namespace

DocumentFrame buildDocumentFrame(QDialog* dialog, const QString& numberLabelName)
{
    DocumentFrame f;
    dialog->setFont(windowFont(dialog->font()));
    // The fixed-size hint and the lack of minimize or maximize hints keep the dialog at the size
    // set at the end of this function.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(dialog);
    layout->setMenuBar(bar);
    f.fileMenu = bar->addMenu(QStringLiteral("&File"));
    f.fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction* exit = f.fileMenu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // Esc triggers Exit, which accepts the dialog rather than rejecting it.
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(exit, &QAction::triggered, dialog, &QDialog::accept);

    auto* body = new QWidget;
    body->setFixedSize(kClientWidth, kClientHeight);
    layout->addWidget(body);
    f.numberLabel = caption(body, QString(), QRect(6, 4, 400, 17), Qt::AlignLeft, true);
    f.numberLabel->setObjectName(numberLabelName);
    f.pages = new QTabWidget(body);
    f.pages->setObjectName(QStringLiteral("pageHeaderInfo"));
    // The pages span x 0 to 416, just below the 25-pixel top bar.
    f.pages->setGeometry(0, kTopBarHeight, 417, 143);
    f.totals = new QWidget(body);
    f.totals->setObjectName(QStringLiteral("pnlTotals"));
    // The totals panel starts at 572 - 156 = 416 and runs to the body's right edge.
    f.totals->setGeometry(kClientWidth - 156, kTopBarHeight, 156, 143);
    // An empty bar of 25 pixels under both, then the grid.
    f.grid = new DataGrid(body);
    f.grid->setObjectName(QStringLiteral("dbgDetail"));
    // The grid's top is y = 398 - 204 - 1 = 193, so it ends one pixel above the body's bottom, and
    // the band from 168 (the bottom of pages and totals) to 193 stays empty.
    f.grid->setGeometry(1, kClientHeight - 204 - 1, 570, 204);
    // The layout puts the menu bar above the body, so the dialog's height is the 398-pixel body
    // plus the bar's hinted height.
    dialog->setFixedSize(kClientWidth, kClientHeight + bar->sizeHint().height());
    return f;
}

void addAddressBlock(RecordLabels& values, QWidget* page, const char* const (&fields)[6])
{
    // The name and the two address lines stack 15 pixels apart, and city, state and zip share y =
    // 47 at x 6, 128 and 152.
    static const QRect kPlaces[6] = {QRect(6, 2, 200, 15),  QRect(6, 17, 200, 15),  QRect(6, 32, 200, 15),
                                     QRect(6, 47, 120, 15), QRect(128, 47, 22, 15), QRect(152, 47, 60, 15)};
    for (int i = 0; i < 6; ++i)
        values.add(page, QString::fromUtf8(fields[i]), kPlaces[i]);
}

void addCaptionedFields(RecordLabels& values, QWidget* page, std::initializer_list<CaptionedField> rows, int top,
                        int captionX, int captionWidth, int valueX, int valueWidth, int rowHeight)
{
    // Rows advance 16 pixels whatever rowHeight is, so top 2 puts the rows at y 2, 18, 34 and so
    // on.
    int y = top;
    for (const CaptionedField& r : rows) {
        caption(page, QString::fromUtf8(r.caption), QRect(captionX, y, captionWidth, rowHeight));
        values.add(page, QString::fromUtf8(r.field), QRect(valueX, y, valueWidth, rowHeight));
        y += 16;
    }
}

QWidget* addHeaderPage(DocumentFrame& frame, const QString& name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    frame.pages->addTab(page, caption);
    return page;
}

void addTotalsRow(DocumentFrame& frame, RecordLabels& values, int row, const QString& text, const char* field,
                  bool bold, const char* captionField)
{
    // Row 0 sits at y = 4, and row 2 at 4 + 2 * 17 = 38.
    const int y = 4 + row * kTotalsRowHeight;
    // When captionField is set, the caption cell is a plain, non-bold value label of that field
    // and `text` is not used.
    if (captionField) {
        values.add(frame.totals, QString::fromUtf8(captionField), QRect(2, y, 76, 15), Qt::AlignRight, CellFormat::Text,
                   false);
    } else {
        caption(frame.totals, text, QRect(2, y, 76, 15), Qt::AlignRight, bold);
    }
    values.add(frame.totals, QString::fromUtf8(field), QRect(80, y, 72, 15), Qt::AlignRight, CellFormat::Money, bold);
}

void addTaxRow(DocumentFrame& frame, RecordLabels& values, int row, CellFormat rateFormat)
{
    const int y = 4 + row * kTotalsRowHeight;
    // The rate takes x 2 to 38, the "% Tax:" caption 38 to 78, and the amount uses the same 80 to
    // 152 column as the other totals rows.
    values.add(frame.totals, QStringLiteral("Sales Tax Rate"), QRect(2, y, 36, 15), Qt::AlignRight, rateFormat, false);
    caption(frame.totals, QStringLiteral("% Tax:"), QRect(38, y, 40, 15));
    values.add(frame.totals, QStringLiteral("Sales Tax"), QRect(80, y, 72, 15), Qt::AlignRight, CellFormat::Money,
               false);
}

std::vector<SizedColumn> lineColumns(const int (&w)[6])
{
    const Qt::Alignment centre = Qt::AlignCenter;
    // Only the first six columns take their widths from w. Prod Code is 70 wide, and the last four
    // pass 0, which makeGridColumns leaves at whatever width the grid gives them.
    return {field("Description", w[0]),
            titled("## Ordered", "Ordered", w[1]),
            titled("## Shipped", "Shipped", w[2]),
            titled("## B/O", "B/O", w[3]),
            field("Price", w[4], {}, CellFormat::Fixed2),
            field("Amount", w[5]),
            titled("Prod Code", "Product Code", 70, centre),
            field("Size Code", 0, centre),
            titled("Price Unit", "PriceUnit", 0, centre),
            field("Tax?", 0, centre),
            titled("Bid Order?", "Bid?", 0, centre)};
}

}  // namespace davu::ui
