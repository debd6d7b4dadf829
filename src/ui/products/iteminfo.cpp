// The item window's behaviour: the item query, the fields on the pages, and the
// catalogue look-ups for the brochure, the safety data sheet and the picture,
// which run while the window is open and fill it in as the answers come.
#include "app/session.h"
#include "core/richtext.h"
#include "data/tdmsy.h"
#include "ui/kit/messages.h"
#include "ui/products/iteminfo.h"
#include "webcat/httpclient.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

namespace davu::ui {

namespace {

// Rows match by product only; openItem appends kSizeLine when a size code is given, so without one
// every size of the product can match.
const QStringList kItemSql = {
    QStringLiteral("SELECT T.\"Prod Code\", T.\"Size Code\", T.\"Item Description\","),
    QStringLiteral("T.\"Item Extended Description\",  T.\"Supplier\", T.\"Supplier Part #\","),
    QStringLiteral("T.\"Notes 1\", T.\"Notes 2\", T.\"Price List Notes\", T.\"Item Notes\","),
    QStringLiteral("T.\"MSDS Reqd?\", T.\"MSDS Code\""),
    QStringLiteral("FROM IC_ITEMS T"),
    QStringLiteral("WHERE T.\"Prod Code\" = :Prod"),
};
// The size goes to the server as a parameter, never as text in the SQL.
const QString kSizeLine = QStringLiteral("  and T.\"Size Code\" = :Size");

// field() looks these up by name, so each name must match a column of kItemSql.
std::vector<FieldDef> itemFields()
{
    auto s = [](const char* n, int size) { return FieldDef{QString::fromUtf8(n), FieldType::String, size}; };
    auto memo = [](const char* n) { return FieldDef{QString::fromUtf8(n), FieldType::Memo, 0}; };
    return {s("Prod Code", 8),         s("Size Code", 5),
            s("Item Description", 30), s("Item Extended Description", 30),
            s("Supplier", 8),          s("Supplier Part #", 20),
            s("Notes 1", 40),          s("Notes 2", 40),
            memo("Price List Notes"),  memo("Item Notes"),
            s("MSDS Reqd?", 1),        s("MSDS Code", 8)};
}

// Empty when the system master is not open, which leaves the catalogue settings empty and, since
// FormShow compares against "Y", hides the optional panels.
QString master(TdmSY& sy, const char16_t* name)
{
    return sy.qrecSyMaster.isOpen() ? sy.qrecSyMaster.value(QStringView(name)).toText() : QString();
}

}  // namespace

QString itemNotOnFileText(const QString& productCode, const QString& sizeCode)
{
    return QStringLiteral("Item ") + productCode + QLatin1Char(' ') + sizeCode + QStringLiteral(" is not on file!");
}

TfrmViewItemInfo::TfrmViewItemInfo(TdmSY& sy, const QString& productCode, const QString& sizeCode,
                                   const ItemInfoOptions& options, QWidget* parent)
    : QDialog(parent),
      qrecItem(QStringLiteral("qrecItem")),
      sy_(sy),
      productCode_(productCode),
      sizeCode_(sizeCode),
      options_(options),
      http_(std::make_unique<webcat::HttpClient>())
{
    // Defaults are filled in here so later code can call both functions without checking them;
    // tests supply their own.
    if (!options_.localAddress)
        options_.localAddress = &LocalIPv4Address;
    if (!options_.openUrl)
        options_.openUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    http_->setTimeout(options_.timeout);

    settings_.webCatSysFlag = master(sy, u"WebCatSysFlag");
    settings_.webCatLocalSysFlag = master(sy, u"WebCatLocalSysFlag");
    settings_.publicServer = master(sy, u"WebCat_Public_Server");
    settings_.intranetServer = master(sy, u"WebCat_Intranet_Server");
    settings_.serverLanAddress = master(sy, u"WebCatServerLANAddress");
    settings_.localIPNetworkMask = master(sy, u"LocalIPNetworkMask");
    // Computed once, from the settings and the workstation address; every candidate list is built
    // from these roots.
    roots_ = webcat::catalogueRoots(settings_, options_.localAddress());

    // The declared fields are in place before openItem runs the query.
    qrecItem.setDeclaredFields(itemFields());
    buildLayout();
    // Centres on the parent's top-level window; without a parent the window system chooses where
    // it goes.
    if (parent) {
        const QRect p = parent->window()->frameGeometry();
        move(p.center() - QPoint(width() / 2, height() / 2));
    }
}

TfrmViewItemInfo::~TfrmViewItemInfo()
{
    // The catalogue client is ended before the query closes, so no look-up callback, each of which
    // captures this, is left running against a closing query.
    http_.reset();
    qrecItem.close();
}

QWidget* TfrmViewItemInfo::control(const QString& name) const { return controls_.value(name); }

// Reports 0 once http_ has been reset in the destructor.
int TfrmViewItemInfo::lookupsPending() const { return http_ ? http_->pending() : 0; }

bool TfrmViewItemInfo::hasPicture() const { return !image_->pixmap().isNull(); }

bool TfrmViewItemInfo::openItem()
{
    qrecItem.setConnection(sy_.connection());
    // A fresh copy each time, so a second call cannot append kSizeLine twice.
    QStringList sql = kItemSql;
    if (!sizeCode_.isEmpty())
        sql << kSizeLine;
    qrecItem.setSql(sql);
    qrecItem.setParam(u"Prod", Value(productCode_));
    if (!sizeCode_.isEmpty())
        qrecItem.setParam(u"Size", Value(sizeCode_));
    qrecItem.open();
    return !qrecItem.isEmpty();
}

QString TfrmViewItemInfo::field(const char* name) const
{
    // Empty until openItem has opened the query, and again after it is closed.
    return qrecItem.isOpen() ? qrecItem.value(QString::fromUtf8(name)).toText() : QString();
}

void TfrmViewItemInfo::fillFields()
{
    control<QLabel>(QStringLiteral("lblItemDescription"))->setText(field("Item Description"));
    control<QLabel>(QStringLiteral("lblItemExtendedDescription"))->setText(field("Item Extended Description"));
    control<QLabel>(QStringLiteral("lblProdCode"))->setText(field("Prod Code"));
    control<QLabel>(QStringLiteral("lblSizeCode"))->setText(field("Size Code"));
    control<QLabel>(QStringLiteral("lblSupplierPart"))->setText(field("Supplier Part #"));
    control<QLabel>(QStringLiteral("lblNotes1"))->setText(field("Notes 1"));
    control<QLabel>(QStringLiteral("lblNotes2"))->setText(field("Notes 2"));
    // Both notes boxes go through NotesHtml; clicked links reach the anchor handler set up in
    // notesBox, not the browser itself.
    control<QTextBrowser>(QStringLiteral("memoMainNotes"))->setHtml(NotesHtml(field("Price List Notes")));
    control<QTextBrowser>(QStringLiteral("memoItemNotes"))->setHtml(NotesHtml(field("Item Notes")));
}

void TfrmViewItemInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; shown_ makes FormShow, and with it the catalogue look-ups,
    // happen only on the first.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TfrmViewItemInfo::FormShow()
{
    pages_->setCurrentIndex(0);
    fillFields();
    control(QStringLiteral("pnlComments"))->setVisible(master(sy_, u"WebCatShowItemComments") == u"Y");
    control(QStringLiteral("pnlVendorInfo"))->setVisible(master(sy_, u"WebCatShowItemVendorInfo") == u"Y");
    // Tab 1 is the Item Notes page, the second tab added in buildLayout.
    pages_->setTabVisible(1, master(sy_, u"WebCatShowItemNotes") == u"Y");

    auto* brochure = control<QPushButton>(QStringLiteral("btnViewBrochure"));
    // The three look-ups run independently and can finish in any order; the brochure button starts
    // disabled and the MSDS button hidden until their look-ups find a document.
    findDocument(brochureCandidates(), [this, brochure](const QString& url) {
        brochureUrl_ = url;
        brochure->setEnabled(!url.isEmpty());
    });
    auto* msds = control<QPushButton>(QStringLiteral("btnViewMSDS"));
    const QString msdsTry = msdsCandidateUrl();
    // MSDS has at most one candidate; an empty one gives an empty list, which findDocument answers
    // at once with an empty address.
    findDocument(msdsTry.isEmpty() ? QStringList() : QStringList{msdsTry}, [this, msds](const QString& url) {
        msdsUrl_ = url;
        msds->setVisible(!url.isEmpty());
    });
    // A found picture address starts a second request, a GET for the image itself.
    findDocument(pictureCandidates(), [this](const QString& url) {
        pictureUrl_ = url;
        if (!url.isEmpty())
            SetItemJPEGImage(url);
    });
}

QStringList TfrmViewItemInfo::brochureCandidates() const
{
    return webcat::documentCandidates(settings_, roots_, field("Supplier"), field("Supplier Part #"),
                                      QStringLiteral(".pdf"));
}

QStringList TfrmViewItemInfo::pictureCandidates() const
{
    return webcat::documentCandidates(settings_, roots_, field("Supplier"), field("Supplier Part #"),
                                      QStringLiteral(".jpg"));
}

QString TfrmViewItemInfo::msdsCandidateUrl() const
{
    return webcat::msdsCandidate(settings_, roots_, field("MSDS Reqd?"), field("MSDS Code"));
}

// Called after each request starts and after each answer is handled, so the busy cursor lasts
// while any look-up is pending.
void TfrmViewItemInfo::updateBusy()
{
    if (lookupsPending() > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Walks the list one HEAD at a time, recursing with what is left; for [a, b], a failed HEAD on a
// recurses with [b], and a failed b then calls done with an empty address.
void TfrmViewItemInfo::findDocument(QStringList candidates, std::function<void(const QString&)> done)
{
    // With no candidates, done runs synchronously, before findDocument returns.
    if (candidates.isEmpty()) {
        done(QString());
        updateBusy();
        return;
    }
    const QString url = candidates.takeFirst();
    // The remaining list and `done` are captured by copy, so each step of the chain owns its own
    // state.
    http_->head(url, [this, url, candidates, done](const webcat::Reply& reply) {
        // A reply that timed out or did not complete counts as not found and moves on to the next
        // candidate.
        if (reply.completed && webcat::documentExists(reply.statusLine))
            done(url);
        else
            findDocument(candidates, done);
        updateBusy();
    });
    // Updated right after queuing so the busy cursor appears as soon as the HEAD is pending.
    updateBusy();
}

void TfrmViewItemInfo::SetItemJPEGImage(const QString& url)
{
    http_->get(url, [this](const webcat::Reply& reply) {
        QImage picture;
        // Only a completed reply whose body decodes as JPEG is shown; otherwise the label stays
        // empty and hasPicture stays false.
        if (reply.completed && picture.loadFromData(reply.body, "JPEG")) {
            const QSize room = image_->size();
            QPixmap pixmap = QPixmap::fromImage(picture);
            // Pictures are only ever shrunk: one wider or taller than the label is scaled to fit
            // with its aspect ratio kept, while a smaller one keeps its natural size.
            if (pixmap.width() > room.width() || pixmap.height() > room.height())
                pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            image_->setPixmap(pixmap);
        }
        updateBusy();
    });
    updateBusy();
}

// Runs the look-up again rather than reusing brochureUrl_, and opens the result through
// options_.openUrl.
void TfrmViewItemInfo::btnViewBrochureClick()
{
    findDocument(brochureCandidates(), [this](const QString& url) {
        if (!url.isEmpty())
            options_.openUrl(QUrl(url));
    });
}

void TfrmViewItemInfo::btnViewMSDSClick()
{
    const QString msdsTry = msdsCandidateUrl();
    findDocument(msdsTry.isEmpty() ? QStringList() : QStringList{msdsTry}, [this](const QString& url) {
        if (!url.isEmpty())
            options_.openUrl(QUrl(url));
    });
}

void ShowItemInfo(QWidget* parent, TdmSY& sy, const QString& productCode, const QString& sizeCode,
                  const ItemInfoOptions& options)
{
    std::unique_ptr<TfrmViewItemInfo> window;
    bool found = false;
    {
        // The busy cursor lives only in this scope, so it is restored before the warning, before
        // exec, and before a query error reaches the caller.
        BusyCursor busy;
        window = std::make_unique<TfrmViewItemInfo>(sy, productCode, sizeCode, options, parent);
        found = window->openItem();
    }
    if (!found) {
        // The window is destroyed before the warning appears.
        window.reset();
        showWarning(parent, itemNotOnFileText(productCode, sizeCode));
        return;
    }
    // The first show inside exec triggers FormShow and the catalogue look-ups.
    window->exec();
}

}  // namespace davu::ui
