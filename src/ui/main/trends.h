// The Trends window: for the whole account or one location, the monthly
// purchases of this budget year and the last, the cumulative purchases against
// the budget's straight line, and the run-rate forecast of the year's end with
// the day the budget would be reached. Opened from the main window; modal,
// created for one call. The figures come from TdmCA::CATrends.
#pragma once

#include "corp/insight.h"

#include <QDialog>
#include <QLocale>

class QChartView;
class QComboBox;
class QLabel;

namespace davu {
class TdmCA;
}

namespace davu::ui {

class TfrmTrends : public QDialog {
public:
    // `custAcct`: the location offered beside the whole account (empty: the
    // whole account only); `locationName` its caption. Starts on the location
    // when one is given.
    TfrmTrends(TdmCA& ca, const QString& custAcct, const QString& locationName, const QLocale& locale,
               QWidget* parent = nullptr);

    // Shows the whole account (index 0) or the location (index 1).
    void showChoice(int index);

private:
    TdmCA& ca_;
    QString custAcct_;
    QLocale locale_;
    QComboBox* choice_ = nullptr;
    QChartView* view_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> figures_;
};

void ShowTrends(QWidget* parent, TdmCA& ca, const QString& custAcct, const QString& locationName,
                const QLocale& locale);

}  // namespace davu::ui
