// The item window's controls: the File menu, the main page (descriptions, codes,
// vendor and comment panels, the two document buttons, the price-list notes and
// the picture on the right) and the item-notes page.
#include "ui/kit/messages.h"
#include "ui/products/iteminfo.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace davu::ui {

namespace {
// Works on its own copy of the font and returns it with bold set.
QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}
}  // namespace

// Each control that other code finds by name is registered in controls_ under its objectName;
// control() returns null for any name that was not registered, so names here must match those used
// in fillFields and FormShow.
void TfrmViewItemInfo::buildLayout()
{
    setObjectName(QStringLiteral("frmViewItemInfo"));
    setWindowTitle(QStringLiteral("Item Information"));
    // The window gets only a title, a system menu and a close button: no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(windowFont(font()));
    resize(620, 452);

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    // Escape triggers Exit, which accepts the dialog.
    exit->setShortcut(Qt::Key_Escape);
    connect(exit, &QAction::triggered, this, &QDialog::accept);

    // Main is tab 0 and Item Notes tab 1; FormShow relies on those indexes.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pageItemInfo"));
    pages_->addTab(buildMainPage(), QStringLiteral("&Main"));
    auto* notesPage = new QWidget;
    notesPage->setObjectName(QStringLiteral("tabItemNotes"));
    auto* notesLayout = new QVBoxLayout(notesPage);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(notesBox(notesPage, QStringLiteral("memoItemNotes")));
    pages_->addTab(notesPage, QStringLiteral("&Item Notes"));
    controls_.insert(pages_->objectName(), pages_);
    controls_.insert(notesPage->objectName(), notesPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Set as the layout's menu bar so it sits above the tabs, outside the tab area.
    layout->setMenuBar(menu);
    layout->addWidget(pages_);
}

QTextBrowser* TfrmViewItemInfo::notesBox(QWidget* parent, const QString& name)
{
    auto* box = new QTextBrowser(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    // With link opening off, a click does not navigate inside the box; it only emits
    // anchorClicked, which hands the address to options_.openUrl.
    box->setOpenLinks(false);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(box, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (options_.openUrl)
            options_.openUrl(url);
    });
    controls_.insert(name, box);
    return box;
}

QWidget* TfrmViewItemInfo::buildMainPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabMain"));
    controls_.insert(page->objectName(), page);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);

    auto* left = new QWidget(page);
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // Labels made by this helper are selectable with the mouse and registered under their names.
    auto label = [this, left](const char* name, bool isBold) {
        auto* l = new QLabel(left);
        l->setObjectName(QString::fromLatin1(name));
        if (isBold)
            l->setFont(bold(l->font()));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        controls_.insert(l->objectName(), l);
        return l;
    };
    col->addWidget(label("lblItemDescription", true));
    col->addWidget(label("lblItemExtendedDescription", true));
    // The "Item Code:" caption is not registered; only the product and size labels are.
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("Item Code:"), left));
    codeRow->addWidget(label("lblProdCode", false));
    codeRow->addWidget(label("lblSizeCode", false));
    codeRow->addStretch(1);
    col->addLayout(codeRow);

    // A container, so FormShow can hide the caption and the part number together with one call.
    auto* vendor = new QWidget(left);
    vendor->setObjectName(QStringLiteral("pnlVendorInfo"));
    controls_.insert(vendor->objectName(), vendor);
    auto* vendorRow = new QHBoxLayout(vendor);
    vendorRow->setContentsMargins(0, 0, 0, 0);
    vendorRow->addWidget(new QLabel(QStringLiteral("Vendor Part #:"), vendor));
    auto* part = new QLabel(vendor);
    part->setObjectName(QStringLiteral("lblSupplierPart"));
    controls_.insert(part->objectName(), part);
    vendorRow->addWidget(part, 1);
    col->addWidget(vendor);

    // Both note labels live in this one panel, so FormShow can hide them together.
    auto* comments = new QWidget(left);
    comments->setObjectName(QStringLiteral("pnlComments"));
    controls_.insert(comments->objectName(), comments);
    auto* commentRows = new QVBoxLayout(comments);
    commentRows->setContentsMargins(0, 0, 0, 0);
    commentRows->setSpacing(2);
    for (const char* name : {"lblNotes1", "lblNotes2"}) {
        auto* l = new QLabel(comments);
        l->setObjectName(QString::fromLatin1(name));
        controls_.insert(l->objectName(), l);
        commentRows->addWidget(l);
    }
    col->addWidget(comments);

    auto* brochure = new QPushButton(QStringLiteral("View/Print Product &Brochure"), left);
    brochure->setObjectName(QStringLiteral("btnViewBrochure"));
    // autoDefault is off so Enter does not press either document button; the brochure button
    // starts disabled and the MSDS button hidden until FormShow's look-ups find a document.
    brochure->setAutoDefault(false);
    brochure->setEnabled(false);
    auto* msds = new QPushButton(QStringLiteral("View/Print MSDS &Sheet"), left);
    msds->setObjectName(QStringLiteral("btnViewMSDS"));
    msds->setAutoDefault(false);
    msds->hide();
    controls_.insert(brochure->objectName(), brochure);
    controls_.insert(msds->objectName(), msds);
    connect(brochure, &QPushButton::clicked, this, &TfrmViewItemInfo::btnViewBrochureClick);
    connect(msds, &QPushButton::clicked, this, &TfrmViewItemInfo::btnViewMSDSClick);
    col->addWidget(brochure);
    col->addWidget(msds);
    // Stretch 1 gives the price-list notes whatever height the column has left.
    col->addWidget(notesBox(left, QStringLiteral("memoMainNotes")), 1);

    image_ = new QLabel(page);
    image_->setObjectName(QStringLiteral("imageItem"));
    // SetItemJPEGImage scales pictures to this label's size, so this fixed width caps the
    // picture's width.
    image_->setFixedWidth(290);
    image_->setAlignment(Qt::AlignCenter);
    controls_.insert(image_->objectName(), image_);

    // The left column takes all spare width; the picture keeps its fixed width.
    row->addWidget(left, 1);
    row->addWidget(image_);
    return page;
}

}  // namespace davu::ui
