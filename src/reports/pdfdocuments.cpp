#include "reports/pdfdocuments.h"

#include "core/errors.h"
#include "data/tdmsy.h"
#include "messaging/mailservices.h"
#include "reports/trmar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace davu {

namespace {

// Renders into a temporary file beside the target and moves it into place, so
// that a failure leaves neither a partial file nor a clobbered old one.
void renderInto(TrmAR& rm, TppReport& report, const QString& file)
{
    const QString part = file + u".part"_qs;
    QFile::remove(part);
    {
        // The renderer only knows that its device did not start; the file
        // system says why (a missing folder, no permission, a full disk).
        QFile probe(part);
        if (!probe.open(QIODevice::WriteOnly))
            throw Error(u"Cannot write %1: %2."_qs.arg(QDir::toNativeSeparators(file), probe.errorString()));
        probe.close();
        probe.remove();
    }
    report.device = TppReport::Device::PDFFile;
    report.textFileName = part;
    report.showPrintDialog = false;
    report.showCancelDialog = false;
    try {
        rm.print(report);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!QFileInfo::exists(part))
        throw Error(u"Cannot write %1."_qs.arg(QDir::toNativeSeparators(file)));
    QFile::remove(file);
    QFile written(part);
    if (!written.rename(file)) {
        const QString reason = written.errorString();
        QFile::remove(part);
        throw Error(u"Cannot write %1: %2."_qs.arg(QDir::toNativeSeparators(file), reason));
    }
}

}  // namespace

bool SaveInvoicePdf(TdmSY& sy, const QString& invcNum, const QString& file)
{
    TrmAR rm(sy);
    if (!rm.ARGetInvoiceInfo(invcNum))
        return false;
    EnsureInvoiceLogo(sy);  // the saved document is the printed one
    renderInto(rm, rm.rbInvoice, file);
    return true;
}

bool SaveStatementPdf(TdmSY& sy, const QString& custAcct, const QString& file, QDate printDate)
{
    if (!sy.OvGetCustInfo(custAcct))
        return false;
    sy.qrecArOpts.close();
    sy.qrecArOpts.open();
    TrmAR rm(sy);
    rm.setPrintDate(printDate);
    rm.ARGetCustOpenInvoices(custAcct);
    EnsureInvoiceLogo(sy);
    renderInto(rm, rm.rbStatement, file);
    return true;
}

}  // namespace davu
