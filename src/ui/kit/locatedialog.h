// LocateDialog: the column locate dialog "Search in Current Column". It is
// pointed at a grid's model, preset to one field, and moves the table's cursor to
// the first row (or the next row after the current one) whose shown text matches.
// It remembers its last search so that "find next" can repeat it without opening.
#pragma once

#include "ui/kit/columnsearch.h"
#include "ui/kit/tablemodel.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace davu::ui {

class LocateDialog : public QDialog {
    Q_OBJECT
public:
    explicit LocateDialog(QWidget* parent = nullptr);

    // The grid's fields, sorted by field name, preset to `field`.
    void setTarget(TableModel* model, const QString& field);
    TableModel* target() const { return model_; }

    QString fieldName() const;
    SearchSpec spec() const;

    // Repeat the last search from the row after the table's current row. False
    // (and the "no further match" message) when nothing more matches, or when no
    // search was made yet.
    bool findNext();

    static QString noMatchText() { return QStringLiteral("No match found."); }
    static QString noFurtherMatchText() { return QStringLiteral("No further match found."); }

private:
    void findFirstClicked();
    void findNextClicked();
    bool search(int from);
    int columnOfField(const QString& field) const;

    QPointer<TableModel> model_;
    QLineEdit* value_;
    QComboBox* fields_;
    QRadioButton* exact_;
    QRadioButton* beginning_;
    QRadioButton* anywhere_;
    QCheckBox* caseSensitive_;
    QPushButton* first_;
    QPushButton* next_;
    bool searched_ = false;
    SearchSpec last_;
    QString lastField_;
};

}  // namespace davu::ui
