// TfrmViewOrder: one pending order in full, read-only: bill-to and ship-to
// pages, the totals panel and the lines grid. Modal, made for one ShowOrder
// call and destroyed when it closes.
#pragma once

#include "corp/arqueries.h"
#include "ui/receivables/arsession.h"
#include "ui/receivables/docframe.h"

#include <QDialog>

namespace davu::ui {

class TfrmViewOrder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewOrder(const ArSession& session, QWidget* parent = nullptr);
    ~TfrmViewOrder() override;

    // Steps 2 to 7 of ShowOrder; true when the order's header was found.
    // Query errors rise to the caller.
    bool prepare(const QString& orderNum);

    OrderQueries& queries() { return q_; }
    const DocumentFrame& frame() const { return frame_; }

protected:
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    void buildBillTo();
    void buildShipTo();
    void buildTotals();

    ArSession session_;
    OrderQueries q_;
    DocumentFrame frame_;
    RecordLabels values_;
};

// Shows the order modally, or warns "Pending Order <number> is not on file!".
void ShowOrder(QWidget* parent, const ArSession& session, const QString& orderNum);

}  // namespace davu::ui
