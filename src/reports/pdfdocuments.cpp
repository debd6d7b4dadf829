#include "reports/pdfdocuments.h"

#include "core/errors.h"
#include "data/tdmsy.h"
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
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw Error(u"Cannot write %1."_qs.arg(QDir::toNativeSeparators(file)));
    }
}

}  // namespace

bool SaveInvoicePdf(TdmSY& sy, const QString& invcNum, const QString& file)
{
    TrmAR rm(sy);
    if (!rm.ARGetInvoiceInfo(invcNum))
        return false;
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
    renderInto(rm, rm.rbStatement, file);
    return true;
}

}  // namespace davu
