/*
 * Implements the mail relay and the logo download over the system data module's connection. Both
 * mail entry points go through relay(), which builds the coded-message parameters and makes one
 * blocking request. The logo download makes a request for the server-side path, checks the reply
 * with invoiceLogoFromReply and replaces the local file whole. A Progress object shows a status
 * text for the length of the download.
 */
#include "messaging/mailservices.h"

#include "core/errors.h"
#include "data/tdmsy.h"
#include "data/windowport.h"
#include "messaging/mailtext.h"
#include "net/connection.h"
#include "protocol/codes.h"

#include <QFile>
#include <QSaveFile>
#include <vector>

namespace davu {

namespace {

// Throws ConnectionError when the data module holds no connection, before any request is built.
Connection& connectionOf(TdmSY& sy)
{
    Connection* c = sy.connection();
    if (!c)
        throw ConnectionError(QStringLiteral("There is no connection to the server."));
    return *c;
}

// Shows a progress text in status panel 1 and clears it however the step ends.
class Progress {
public:
    Progress(WindowPort* port, const QString& text) : port_(port) { show(text); }
    ~Progress() { show({}); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

private:
    void show(const QString& text)
    {
        // Without a window port, as in headless runs, the progress text is skipped.
        if (!port_)
            return;
        port_->setStatusPanel(1, text);
        // Repainting now makes the text visible even though the request that follows blocks the
        // event loop to user input.
        port_->repaintNow();
    }
    WindowPort* port_;
};

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The attachment %1 cannot be read: %2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    // readAll can fail after a successful open, so the device error is checked as well; both cases
    // throw an Error naming the path.
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("The attachment %1 cannot be read: %2").arg(path, f.errorString()));
    return bytes;
}

bool relay(TdmSY& sy, const QString& subject, const QString& fromAddress, const QString& toAddress, const QString& body,
           const QStringList& attachments)
{
    // The parameter layout is [0] the mail text, [1] the attachment count, then one byte array per
    // file in the order given. For example, two files give four parameters.
    std::vector<Value> params;
    params.reserve(2 + size_t(attachments.size()));
    params.emplace_back(relayedMailText(subject, toAddress, fromAddress, body, attachments));
    params.emplace_back(std::int64_t(attachments.size()));
    for (const QString& path : attachments)
        params.emplace_back(readWhole(path));
    // The reply is discarded. The function returns true whenever the request returns, and any
    // error propagates as an exception.
    connectionOf(sy).request(proto::kRelayMail, params);
    return true;
}

}  // namespace

bool OvZSendMailMsg(TdmSY& sy, const QString& subject, const QString& fromAddress, const QString& toAddress,
                    const QString& body)
{
    return relay(sy, subject, fromAddress, toAddress, body, {});
}

bool OvZSendMailMsgWithAtts(TdmSY& sy, const QString& subject, const QString& fromAddress, const QString& toAddress,
                            const QString& body, const QStringList& attachments)
{
    return relay(sy, subject, fromAddress, toAddress, body, attachments);
}

bool OvZGetInvoiceLogo(TdmSY& sy)
{
    // Progress's destructor clears the status panel when the function returns or throws.
    Progress progress(sy.windowPort(), QStringLiteral("Downloading Company Logo..."));
    const std::vector<Value> reply =
        connectionOf(sy).request(proto::kGetFile, {Value(QString::fromUtf16(kInvoiceLogoServerPath))});
    const std::optional<QByteArray> logo = invoiceLogoFromReply(reply);
    // Any status other than text "OK" returns false before the file is touched.
    if (!logo)
        return false;
    const QByteArray& bytes = *logo;
    QSaveFile file(QString::fromUtf16(kInvoiceLogoFile));
    // A short write counts as a failure. Without a commit the previous file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("The company logo cannot be written to %1: %2")
                        .arg(QString::fromUtf16(kInvoiceLogoFile), file.errorString()));
    return true;
}

void EnsureInvoiceLogo(TdmSY& sy)
{
    // Only the file's existence is checked, so a logo already present is never fetched again.
    if (!QFile::exists(QString::fromUtf16(kInvoiceLogoFile)))
        OvZGetInvoiceLogo(sy);
}

}  // namespace davu
