/*
 * Builds the release confirmation. releaseOverTexts turns each overage in a ReleaseImpact into one
 * sentence, and TfrmReleaseOrder lays out a bold heading, six budget figures, those sentences and
 * the Release and Cancel buttons. ConfirmRelease clears the busy cursor, runs the dialog modally
 * on the stack and reports whether it was accepted. Money is shown in the caller's locale;
 * quantities go through plainQty.
 */
#include "ui/main/releasedialog.h"

#include "ui/kit/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace davu::ui {

QStringList releaseOverTexts(const ReleaseImpact& r, const QLocale& locale)
{
    QStringList out;
    for (const ReleaseOverage& o : r.over) {
        // The product code alone when there is no size code, otherwise code and size with one
        // space, such as "A100 XL"; only the two product cases use it.
        const QString item = o.sizeCode.isEmpty() ? o.productCode : o.productCode + u' ' + o.sizeCode;
        // Lines follow the order of r.over. The switch has no default, so a ReleaseLimit value
        // outside these five adds no line.
        switch (o.limit) {
        case ReleaseLimit::MaxOrderTotal:
            out << u"Order total %1 is over the maximum order total %2"_qs.arg(o.value.toMoney(locale),
                                                                               o.bound.toMoney(locale));
            break;
        case ReleaseLimit::YtdBudget:
            out << u"YTD purchases after release %1 are over the YTD budget %2"_qs.arg(o.value.toMoney(locale),
                                                                                       o.bound.toMoney(locale));
            break;
        case ReleaseLimit::AnnualBudget:
            out << u"YTD purchases after release %1 are over the annual budget %2"_qs.arg(o.value.toMoney(locale),
                                                                                          o.bound.toMoney(locale));
            break;
        case ReleaseLimit::ProductMaxOrderQty:
            out << u"%1: ordered quantity %2 is over the maximum order quantity %3"_qs.arg(item, plainQty(o.value),
                                                                                           plainQty(o.bound));
            break;
        case ReleaseLimit::ProductYtdBudgetQty:
            out << u"%1: YTD quantity after release %2 is over the YTD budget quantity %3"_qs.arg(
                item, plainQty(o.value), plainQty(o.bound));
            break;
        }
    }
    return out;
}

TfrmReleaseOrder::TfrmReleaseOrder(const QString& orderNum, const ReleaseImpact& r, const QLocale& locale,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmReleaseOrder"_qs);
    setWindowTitle(u"Release Order"_qs);
    setFont(windowFont(font()));
    auto* layout = new QVBoxLayout(this);

    // With order 1234 at location "Main St", account C01, this reads "Release order 1234 of Main
    // St (C01)?".
    auto* heading = new QLabel(u"Release order %1 of %2 (%3)?"_qs.arg(orderNum, r.location.name, r.location.custAcct));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* figures = new QGroupBox(u"Budget Impact"_qs);
    auto* form = new QFormLayout(figures);
    // Each value label carries an object name, so its figure can be found by name after the dialog
    // is built.
    const auto row = [&](const char* name, const QString& caption, Currency amount) {
        auto* value = new QLabel(amount.toMoney(locale));
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addRow(caption, value);
    };
    row("lblYTDPurchases", u"YTD Purchases:"_qs, r.location.ytdPurchases);
    row("lblOrderTotal", u"Order Total:"_qs, r.orderTotal);
    row("lblYTDAfter", u"YTD Purchases After Release:"_qs, r.ytdAfter);
    row("lblYTDBudget", u"YTD Budget:"_qs, r.location.ytdBudget);
    row("lblAnnualBudget", u"Annual Budget:"_qs, r.location.annualBudget);
    row("lblMaxOrderTotal", u"Maximum Order Total:"_qs, r.location.maxOrderTotal);
    layout->addWidget(figures);

    const QStringList over = releaseOverTexts(r, locale);
    // Two overages give "Over:", then each line on its own row, indented and bulleted.
    auto* limits = new QLabel(over.isEmpty() ? u"The order stays within every limit."_qs
                                             : u"Over:\n"_qs + u"  \u2022 "_qs + over.join(u"\n  \u2022 "_qs));
    limits->setObjectName(u"lblOverLimits"_qs);
    if (!over.isEmpty()) {
        QPalette warn = limits->palette();
        // The dark red colour is applied only when at least one limit is passed.
        warn.setColor(QPalette::WindowText, QColor(0xa0, 0x10, 0x10));
        limits->setPalette(warn);
    }
    layout->addWidget(limits);

    auto* buttons = new QDialogButtonBox;
    QPushButton* release = buttons->addButton(u"&Release"_qs, QDialogButtonBox::AcceptRole);
    release->setObjectName(u"btnRelease"_qs);
    QPushButton* cancel = buttons->addButton(u"&Cancel"_qs, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"btnCancel"_qs);
    // Nothing is released by pressing Enter: the buyer chooses.
    release->setAutoDefault(false);
    cancel->setDefault(true);
    cancel->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized, so it grows with the number of
    // over lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ConfirmRelease(QWidget* parent, const QString& orderNum, const ReleaseImpact& impact, const QLocale& locale)
{
    clearBusyCursor();
    // The dialog lives on the stack and is destroyed on return; exec() runs its own event loop
    // until Release, Cancel or closing, and closing rejects.
    TfrmReleaseOrder dialog(orderNum, impact, locale, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace davu::ui
