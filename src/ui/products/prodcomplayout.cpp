// The compliance window's controls: the top panel with the item and two buttons,
// the grid, the bottom panel with the refresh and mail buttons, the filter
// options and boxes, the hint and the count; the File and Search menus.
#include "ui/kit/datagrid.h"
#include "ui/kit/gridtools.h"
#include "ui/kit/messages.h"
#include "ui/products/prodcomp.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace davu::ui {

namespace {
// Takes the font by value, so the caller's font is untouched and only the returned copy is bold.
QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}
}  // namespace

// Builds the whole window: the menu bar, the grid over dbProdComp, then the two panels. The grid
// and every named control go into controls_, which is where control() lookups by component name
// are served from.
void TfrmProdComp::buildLayout()
{
    setObjectName(QStringLiteral("frmProdComp"));
    setWindowTitle(QStringLiteral("Product Compliance"));
    // A plain resizable window with maximise and close buttons but no minimise button, unlike a
    // default dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont(font()));
    resize(637, 404);

    // The grid tools are made first because the menu bar takes their Search menu and the grid is
    // registered with them once it exists.
    tools_ = new GridTools(this);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    // Escape runs Exit, which accepts the dialog, so Escape ends the modal loop with Accepted
    // rather than QDialog's usual reject.
    exit->setShortcut(Qt::Key_Escape);
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    tools_->addSearchMenu(menu);

    grid_ = new DataGrid;
    grid_->setObjectName(QStringLiteral("dbgProdComp"));
    // One column per field of dbProdComp in display order; YTDQty is given its right alignment
    // explicitly and LastOrderDate is centred.
    std::vector<GridColumn> columns = {
        col("LocationName"),      GridColumn{"YTDQty", {}, Qt::AlignRight | Qt::AlignVCenter},
        col("YTDBudgetQty"),      col("YTDNumOrders"),
        centred("LastOrderDate"), col("LastOrderQty"),
        col("CurrentPrice"),      col("AnnualBudgetQty"),
        col("CorpDeptCode"),      col("LastYearBudgetQty"),
        col("LastYTDQty"),        col("LastYTDBudgetQty"),
        col("LastYTDNumOrders"),  col("MaxOrderQty"),
        col("CustAcct")};
    // The model is parented to the grid, so it is destroyed with it.
    grid_->setTableModel(new TableModel(dbProdComp, std::move(columns), locale_, grid_));
    tools_->addGrid(grid_);
    controls_.insert(grid_->objectName(), grid_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(buildTopPanel());
    // Stretch 1 gives the grid all the height left over by the fixed top (25) and bottom (74)
    // panels.
    layout->addWidget(grid_, 1);
    layout->addWidget(buildBottomPanel());
}

QWidget* TfrmProdComp::buildTopPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedHeight(25);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 1, 6, 1);
    auto* desc = new QLabel(item_.description, panel);
    desc->setObjectName(QStringLiteral("lblProdDesc"));
    desc->setFont(bold(desc->font()));
    // Product and size codes joined by one space, for example "A12" and "6OZ" give "A12 6OZ".
    auto* size = new QLabel(item_.productCode + QLatin1Char(' ') + item_.sizeCode, panel);
    size->setObjectName(QStringLiteral("lblProdSize"));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* info = new QPushButton(QStringLiteral("View Item Info"), panel);
    info->setObjectName(QStringLiteral("btnViewItemInfo"));
    // Not auto-default, so Enter does not click it; Enter goes to the refresh button, which is the
    // dialog's default.
    info->setAutoDefault(false);
    auto* exit = new QPushButton(QStringLiteral("Exit"), panel);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setFont(bold(exit->font()));
    exit->setAutoDefault(false);
    // The description takes all free width, pushing the size label and the two buttons to the
    // right edge.
    row->addWidget(desc, 1);
    row->addWidget(size);
    row->addSpacing(12);
    row->addWidget(info);
    row->addWidget(exit);
    for (QWidget* w : std::initializer_list<QWidget*>{desc, size, info, exit})
        controls_.insert(w->objectName(), w);
    return panel;
}

QWidget* TfrmProdComp::buildBottomPanel()
{
    auto* panel = new QWidget(this);
    // Children are placed at fixed coordinates with no layout, so they keep their places when the
    // window is widened or maximised.
    panel->setFixedHeight(74);
    auto* refresh = new QPushButton(QStringLiteral("Refresh Display"), panel);
    refresh->setObjectName(QStringLiteral("brnRefreshProdPurchs"));
    refresh->setFont(bold(refresh->font()));
    // As the default button, Enter in the day box or filter box clicks Refresh Display.
    refresh->setDefault(true);
    refresh->setGeometry(8, 8, 118, 25);
    auto* mail = new QPushButton(QStringLiteral("Email (Filtered) List"), panel);
    mail->setObjectName(QStringLiteral("btnEmailComplianceList"));
    mail->setAutoDefault(false);
    mail->setGeometry(8, 40, 118, 25);

    auto* group = new QGroupBox(QStringLiteral("Filter Options"), panel);
    group->setObjectName(QStringLiteral("radgrpProdFilter"));
    group->setGeometry(132, 2, 206, 68);
    // Each radio's id equals its index in items, so id 0 is no filter, 1 the day filter, 2 the
    // user expression.
    options_ = new QButtonGroup(group);
    const QStringList items = {QStringLiteral("No Filter (List All Locations)"),
                               QStringLiteral("No Purchases in Last xx Days -->"),
                               QStringLiteral("User Defined Filter Expression -->")};
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], group);
        radio->setObjectName(QStringLiteral("radgrpProdFilter") + QString::number(i));
        // Rows 16 px apart inside the 68-high box: y = 16, 32 and 48.
        radio->setGeometry(6, 16 + i * 16, 196, 16);
        options_->addButton(radio, i);
    }
    // The window opens with no filter chosen.
    options_->button(0)->setChecked(true);

    auto* hint = new QLabel(QStringLiteral("To Sort/Search, Right-click on the column."), panel);
    // The hint as wide as its text in this font; the count takes the rest of the
    // row up to the filter box's right edge, so neither cuts the other.
    const int hintWidth = hint->sizeHint().width();
    hint->setGeometry(346, 6, hintWidth, 16);
    auto* count = new QLabel(QStringLiteral("."), panel);
    count->setObjectName(QStringLiteral("lblNumCustProds"));
    count->setFont(bold(count->font()));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The count starts 4 px after the hint but no further right than 529, and always ends at 629,
    // the filter box's right edge (346 + 283). A 150 px hint gives 346 + 150 + 4 = 500 and a 129
    // px count; a 200 px hint gives 550, capped to 529, and a 100 px count.
    const int countLeft = qMin(529, 346 + hintWidth + 4);
    count->setGeometry(countLeft, 6, 629 - countLeft, 16);
    auto* days = new QLineEdit(panel);
    days->setObjectName(QStringLiteral("editPurchDays"));
    days->setGeometry(346, 27, 40, 19);
    auto* daysLabel = new QLabel(QStringLiteral("Non-Compliance Days"), panel);
    daysLabel->setGeometry(392, 29, 140, 16);
    // Ties the label to the day box, so the label's focus passes to the box.
    daysLabel->setBuddy(days);
    auto* filter = new QLineEdit(panel);
    filter->setObjectName(QStringLiteral("editProdFilter"));
    filter->setGeometry(346, 49, 283, 19);

    for (QWidget* w : std::initializer_list<QWidget*>{refresh, mail, group, count, days, filter})
        controls_.insert(w->objectName(), w);
    return panel;
}

void TfrmProdComp::connectActions()
{
    // Exit accepts directly and is not wrapped in guarded, since it runs no query.
    connect(control<QPushButton>(QStringLiteral("btnExit")), &QPushButton::clicked, this, &QDialog::accept);
    connect(control<QPushButton>(QStringLiteral("btnViewItemInfo")), &QPushButton::clicked, this,
            [this] { guarded([this] { btnViewItemInfoClick(); }); });
    connect(control<QPushButton>(QStringLiteral("brnRefreshProdPurchs")), &QPushButton::clicked, this,
            [this] { guarded([this] { brnRefreshProdPurchsClick(); }); });
    connect(control<QPushButton>(QStringLiteral("btnEmailComplianceList")), &QPushButton::clicked, this,
            [this] { guarded([this] { btnEmailComplianceListClick(); }); });
    // idClicked fires only when a button is clicked, not when setChecked is called from code, so
    // checking an option programmatically does not re-filter.
    connect(options_, &QButtonGroup::idClicked, this, [this] { radgrpProdFilterClick(); });
    // textChanged fires on every keystroke and also on text set by code, so each change to the day
    // count re-applies the filter at once.
    connect(control<QLineEdit>(QStringLiteral("editPurchDays")), &QLineEdit::textChanged, this,
            [this] { radgrpProdFilterClick(); });
}

}  // namespace davu::ui
