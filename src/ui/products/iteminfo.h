// TfrmViewItemInfo: one item of the distributor's item master (IC_ITEMS) with its
// descriptions, codes, vendor part number, notes, and from the web catalogue its
// picture, product brochure and safety data sheet. The catalogue is asked while
// the window is open (webcat/httpclient.h): the window shows at once, and the
// picture and the two buttons follow as the catalogue answers, each look-up
// ending within the time-out. Modal, one window per call.
//
// Layout in iteminfolayout.cpp; the query and the catalogue look-ups in
// iteminfo.cpp; the catalogue's paths and rules in webcat/catalogue.h.
#pragma once

#include "dataset/remotequery.h"
#include "webcat/catalogue.h"

#include <QDialog>
#include <QHash>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace davu {
class TdmSY;
namespace webcat {
class HttpClient;
}
}  // namespace davu

namespace davu::ui {

// What the window takes from its surroundings; tests replace them.
struct ItemInfoOptions {
    // The workstation's dotted IPv4 address (default: the first of its host name).
    std::function<QString()> localAddress;
    // Per catalogue request.
    std::chrono::milliseconds timeout{15000};
    // Opens brochures, safety data sheets and links in notes (default: the desktop's
    // default application).
    std::function<void(const QUrl&)> openUrl;
};

class TfrmViewItemInfo : public QDialog {
    Q_OBJECT
public:
    // Reads the catalogue settings from the system master; binds qrecItem to its
    // connection. Nothing is fetched yet.
    TfrmViewItemInfo(TdmSY& sy, const QString& productCode, const QString& sizeCode, const ItemInfoOptions& options,
                     QWidget* parent = nullptr);
    ~TfrmViewItemInfo() override;

    RemoteQuery qrecItem;

    // Runs the item query (the size, when given, as a parameter); true when it
    // found a row. Throws what the query throws.
    bool openItem();

    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }
    const webcat::Roots& roots() const { return roots_; }
    // Catalogue requests still running.
    int lookupsPending() const;
    // The addresses the look-ups found (empty: none).
    QString brochureUrl() const { return brochureUrl_; }
    QString msdsUrl() const { return msdsUrl_; }
    QString pictureUrl() const { return pictureUrl_; }
    bool hasPicture() const;

    // Handlers.
    void btnViewBrochureClick();
    void btnViewMSDSClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    QWidget* buildMainPage();
    QTextBrowser* notesBox(QWidget* parent, const QString& name);
    void FormShow();
    void fillFields();
    // HEAD requests for the candidates in order; `done` gets the first address
    // whose answer says the document exists, or an empty one.
    void findDocument(QStringList candidates, std::function<void(const QString&)> done);
    QStringList brochureCandidates() const;
    QStringList pictureCandidates() const;
    QString msdsCandidateUrl() const;
    void SetItemJPEGImage(const QString& url);
    void updateBusy();
    QString field(const char* name) const;

    TdmSY& sy_;
    QString productCode_;
    QString sizeCode_;
    ItemInfoOptions options_;
    webcat::Settings settings_;
    webcat::Roots roots_;
    QString brochureUrl_, msdsUrl_, pictureUrl_;
    bool shown_ = false;
    QHash<QString, QWidget*> controls_;
    QTabWidget* pages_ = nullptr;
    QLabel* image_ = nullptr;
    // Last: destroyed first, so no answer arrives for a window being torn down.
    std::unique_ptr<webcat::HttpClient> http_;
};

// "Item " + product code + " " + size code + " is not on file!"
QString itemNotOnFileText(const QString& productCode, const QString& sizeCode);

// Opens the window for the item, or warns that it is not on file. Errors of the
// query rise to the caller after the window is gone and the cursor restored.
void ShowItemInfo(QWidget* parent, TdmSY& sy, const QString& productCode, const QString& sizeCode,
                  const ItemInfoOptions& options = {});

}  // namespace davu::ui
