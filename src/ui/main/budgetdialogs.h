// The three budget dialogs: the account dialog (TfrmModAcctInfo), the location
// dialog (TfrmModLocInfo) and the product dialog (TfrmModCPInfo). Each shows one
// record's values in edit boxes and, on OK, checks what was typed and writes it
// into the record (a Table in edit mode); sending the change to the server is the
// caller's (budgetedits.h). Boxes show and read amounts in the locale of the
// parent window. Only boxes whose text the user changed are read and written, so
// OK without typing changes nothing. A changed box whose text its field cannot
// take, or a typed budget start month outside 1 to 12, keeps the dialog open:
// beep, a warning with one OK button, and the focus back in that box.
#pragma once

#include "dataset/table.h"
#include "ui/kit/fieldbox.h"

#include <QDialog>
#include <QLocale>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace davu::ui {

class BudgetDialog : public QDialog {
    Q_OBJECT
public:
    BudgetDialog(Table& record, QSize client, QWidget* parent);

    QLineEdit* box(const QString& field) const;
    QPushButton* okButton() const { return ok_; }

    // Checks every box; on success writes the values into the record (which is
    // in edit mode) and closes with OK.
    void accept() override;

protected:
    // A box at the given place, bound to `field`, showing its current value.
    QLineEdit* addBox(QWidget* parent, const QString& field, FieldType type, const QRect& geometry);
    QLabel* addLabel(QWidget* parent, const QString& text, const QRect& geometry, bool bold = false);
    void addButtons(int y);
    // More checks before the values are written; false keeps the dialog open.
    virtual bool checkMore() { return true; }
    // Writes what is not a plain bound box (the password).
    virtual void writeMore() {}
    void refuse(QLineEdit* box, const QString& warning);
    // True when the box no longer shows the text it started with.
    bool changed(const QLineEdit* box) const;

    Table& record_;
    std::vector<FieldBox> boxes_;
    QPushButton* ok_ = nullptr;
    QLocale locale_;
};

class TfrmModAcctInfo : public BudgetDialog {
    Q_OBJECT
public:
    // `record` is the corporate-account record.
    TfrmModAcctInfo(Table& record, QWidget* parent);

    QLineEdit* passwordBox() const { return password_; }
    QWidget* passwordPanel() const { return passwordPanel_; }
    void showPasswordPanel();

    static QString startMonthText() { return QStringLiteral("The Budget Start Month must be from 1 to 12."); }

protected:
    bool checkMore() override;
    void writeMore() override;

private:
    QWidget* passwordPanel_;
    QLineEdit* password_;
};

class TfrmModLocInfo : public BudgetDialog {
    Q_OBJECT
public:
    // `record` is the location's AR_CUSTS row; `locationName` as the grid shows it.
    TfrmModLocInfo(Table& record, const QString& locationName, QWidget* parent);
};

class TfrmModCPInfo : public BudgetDialog {
    Q_OBJECT
public:
    TfrmModCPInfo(Table& record, const QString& locationName, const QString& description, const QString& productCode,
                  const QString& sizeCode, QWidget* parent);
};

}  // namespace davu::ui
