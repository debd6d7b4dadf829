// The frame that the order view and the invoice view share: a top bar with
// the bold number label, the header pages at the left (417 x 143), the totals
// panel at the right (156 wide), an empty bar and the lines grid (570 x 204),
// in a fixed client area of 572 x 398 under a File menu with Exit (Esc).
#pragma once

#include "ui/receivables/recordlabels.h"

#include <QString>
#include <initializer_list>

class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QWidget;

namespace davu::ui {

class DataGrid;

struct DocumentFrame {
    QMenu* fileMenu = nullptr;
    QLabel* numberLabel = nullptr;
    QTabWidget* pages = nullptr;
    QWidget* totals = nullptr;
    DataGrid* grid = nullptr;
};

// Builds the frame into `dialog` (which gets the window font and fixed size).
DocumentFrame buildDocumentFrame(QDialog* dialog, const QString& numberLabelName);

// A header page of the frame; rows are 18 pixels apart.
QWidget* addHeaderPage(DocumentFrame& frame, const QString& name, const QString& caption);

// The six name-and-address fields of a header page, top left: name, two address
// lines, then city, state and zip on one line.
void addAddressBlock(RecordLabels& values, QWidget* page, const char* const (&fields)[6]);

// One caption-and-value pair per row, 16 pixels apart from `top`: the caption
// at `captionX` (`captionWidth` wide), the value at `valueX` (`valueWidth` wide).
struct CaptionedField {
    const char* caption;
    const char* field;
};
void addCaptionedFields(RecordLabels& values, QWidget* page, std::initializer_list<CaptionedField> rows, int top,
                        int captionX, int captionWidth, int valueX, int valueWidth, int rowHeight);

// Fills one totals row: caption (right-aligned) and a money value, at row `row`.
// An empty caption text with `captionField` set shows that field's value as
// the caption (the misc-charge line).
void addTotalsRow(DocumentFrame& frame, RecordLabels& values, int row, const QString& caption, const char* field,
                  bool bold = false, const char* captionField = nullptr);
// The tax line: the rate right-aligned before "% Tax:", then the tax amount. The
// rate shows in `rateFormat`: the invoice's "##0.00" (Fixed2), the order's plain
// form (Number: 4.7).
void addTaxRow(DocumentFrame& frame, RecordLabels& values, int row, CellFormat rateFormat);

// The lines grid's columns with the given widths of the first six columns
// (Description, Ordered, Shipped, B/O, Price, Amount).
std::vector<SizedColumn> lineColumns(const int (&widths)[6]);

}  // namespace davu::ui
