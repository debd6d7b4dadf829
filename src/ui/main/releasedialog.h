// The "Release Order" dialog: before a held order is released, it shows what
// the release does to the order's location (YTD purchases with and without
// the order against the budget to date and the annual budget, the maximum
// order total) and every limit the order would pass, then lets the buyer
// release or cancel. It decides nothing itself; the caller releases.
#pragma once

#include "corp/insight.h"

#include <QDialog>
#include <QLocale>

namespace davu::ui {

class TfrmReleaseOrder : public QDialog {
public:
    TfrmReleaseOrder(const QString& orderNum, const ReleaseImpact& impact, const QLocale& locale,
                     QWidget* parent = nullptr);
};

// "Over ..." lines of the dialog, one per limit passed, in the locale's money form.
QStringList releaseOverTexts(const ReleaseImpact& impact, const QLocale& locale);

// Shows the dialog; true when the buyer chose "Release".
bool ConfirmRelease(QWidget* parent, const QString& orderNum, const ReleaseImpact& impact, const QLocale& locale);

}  // namespace davu::ui
