/*
 * Builds the three budget dialogs on a shared base that places labels, edit boxes and buttons at
 * fixed pixel positions. The base keeps one FieldBox per edit box, holding the field name, its
 * type and the text first shown. On OK the base parses every changed box, runs the subclass's
 * checkMore, writes only the values that differ from the record, then calls writeMore and closes;
 * any refusal returns before the record is touched. The account dialog adds a hidden password
 * panel and a start-month check, while the location and product dialogs only lay out their boxes
 * and move the buttons into a right-hand column.
 */
#include "ui/main/budgetdialogs.h"

#include "corp/budget.h"
#include "ui/kit/messages.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davu::ui {

namespace {
QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}
}  // namespace

// The locale is taken from the parent once, so every box shows and reads amounts the same way for
// the dialog's whole life.
BudgetDialog::BudgetDialog(Table& record, QSize client, QWidget* parent)
    : QDialog(parent), record_(record), locale_(parent ? parent->locale() : QLocale())
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont(font()));
    setFixedSize(client);
    // Centres the fixed client size on the frame of the parent's top-level window; without a
    // parent the window system places it.
    if (parent) {
        const QRect p = parent->window()->frameGeometry();
        move(p.center() - QPoint(client.width() / 2, client.height() / 2));
    }
}

// Searches linearly in the order the boxes were added and answers nullptr when no box is bound to
// the field; the constructors call setFocus on the result directly, so the field names they pass
// must match ones given to addBox.
QLineEdit* BudgetDialog::box(const QString& field) const
{
    for (const FieldBox& b : boxes_) {
        if (b.field == field)
            return b.box;
    }
    return nullptr;
}

QLineEdit* BudgetDialog::addBox(QWidget* parent, const QString& field, FieldType type, const QRect& geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("dbe") + field);
    e->setGeometry(geometry);
    // The shown text is kept with the box, and changed compares against it, so what boxText
    // produces here is the baseline for detecting an edit.
    const QString shown = boxText(record_.value(field), type, locale_);
    e->setText(shown);
    // Numbers and amounts align right, text aligns left.
    if (type != FieldType::String)
        e->setAlignment(Qt::AlignRight);
    boxes_.push_back({e, field, type, shown});
    return e;
}

QLabel* BudgetDialog::addLabel(QWidget* parent, const QString& text, const QRect& geometry, bool isBold)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (isBold)
        l->setFont(bold(l->font()));
    return l;
}

void BudgetDialog::addButtons(int y)
{
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    ok_->setFont(bold(ok_->font()));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel never becomes the default, so Enter in any box presses OK.
    cancel->setAutoDefault(false);
    const int w = width();
    // Both buttons are 75 wide and anchored to the right edge: in a 344-wide dialog OK sits at x
    // 180 and Cancel at x 261, leaving 8 pixels to the edge.
    ok_->setGeometry(w - 164, y, 75, 23);
    cancel->setGeometry(w - 83, y, 75, 23);
    connect(ok_, &QPushButton::clicked, this, &BudgetDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BudgetDialog::refuse(QLineEdit* box, const QString& warning)
{
    // showWarning beeps and waits for OK before the focus comes back; selecting all lets the next
    // keystroke replace the refused text.
    showWarning(this, warning);
    box->setFocus();
    box->selectAll();
}

bool BudgetDialog::changed(const QLineEdit* box) const
{
    // Both sides are trimmed, so adding or removing spaces around the value does not count as a
    // change; a box that is not in boxes_ counts as unchanged.
    for (const FieldBox& b : boxes_)
        if (b.box == box)
            return b.box->text().trimmed() != b.shown.trimmed();
    return false;
}

void BudgetDialog::accept()
{
    // The value being typed reaches the record before the dialog closes.
    if (ok_)
        ok_->setFocus();
    // Only what the user changed is read and written: a box still showing the
    // stored value leaves the field as it is, to the last decimal.
    std::vector<std::pair<const FieldBox*, Value>> typed;
    // Every changed box is parsed before anything is written, in the order the boxes were added;
    // the first one that fails is refused and no value reaches the record.
    for (const FieldBox& b : boxes_) {
        if (!changed(b.box))
            continue;
        QString warning;
        auto v = parseBox(b.box->text(), b.type, locale_, &warning);
        if (!v) {
            refuse(b.box, warning);
            return;
        }
        typed.emplace_back(&b, *v);
    }
    if (!checkMore())
        return;
    for (const auto& [b, value] : typed) {
        // Compared with the record again, so text that parses back to the stored value writes
        // nothing.
        if (!(record_.value(b->field) == value))
            record_.setValue(b->field, value);
    }
    // Runs after the bound values, so the subclass writes last; QDialog::accept then ends exec
    // with Accepted.
    writeMore();
    QDialog::accept();
}

// ---- account ----

TfrmModAcctInfo::TfrmModAcctInfo(Table& record, QWidget* parent) : BudgetDialog(record, QSize(344, 243), parent)
{
    setObjectName(QStringLiteral("frmModAcctInfo"));
    // The title names the account type as stored in the record.
    setWindowTitle(QStringLiteral("Modify ") + record.value(u"CorpAcctType").toText() + QStringLiteral(" System Info"));
    addLabel(this, QStringLiteral("Login Name:"), QRect(8, 9, 70, 17));
    QLabel* code = addLabel(this, record.value(u"CorpAcctCode").toText(), QRect(80, 9, 110, 17), true);
    code->setObjectName(QStringLiteral("lblCorpAcctCode"));
    auto* change = new QPushButton(QStringLiteral("Change Login &Password"), this);
    change->setObjectName(QStringLiteral("btnChangeLoginPassword"));
    change->setGeometry(196, 5, 140, 23);
    // Click focus only, so Tab skips this button; with autoDefault off, Enter still presses OK.
    change->setFocusPolicy(Qt::ClickFocus);
    change->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, &TfrmModAcctInfo::showPasswordPanel);

    auto* totals = new QGroupBox(QStringLiteral("Total Budgets"), this);
    totals->setGeometry(8, 32, 328, 78);
    addLabel(totals, QStringLiteral("Total Current Year Budget:"), QRect(10, 18, 160, 17));
    addBox(totals, QStringLiteral("CACurrentBudget"), FieldType::Currency, QRect(176, 16, 100, 19));
    addLabel(totals, QStringLiteral("Total Last Year Budget:"), QRect(10, 38, 160, 17));
    addBox(totals, QStringLiteral("CALastBudget"), FieldType::Currency, QRect(176, 36, 100, 19));
    addLabel(totals, QStringLiteral("Budget Start Month (1-12):"), QRect(10, 58, 160, 17));
    addBox(totals, QStringLiteral("CABudgetStartMonth"), FieldType::SmallInt, QRect(176, 56, 32, 19));

    auto* defaults = new QGroupBox(QStringLiteral("Location Budget Defaults"), this);
    defaults->setGeometry(8, 114, 328, 98);
    addLabel(defaults, QStringLiteral("Current Year Budget Default:"), QRect(10, 18, 160, 17));
    addBox(defaults, QStringLiteral("CACustCurrentBudgetDflt"), FieldType::Currency, QRect(176, 16, 100, 19));
    addLabel(defaults, QStringLiteral("Last Year Budget Default:"), QRect(10, 38, 160, 17));
    addBox(defaults, QStringLiteral("CACustLastBudgetDflt"), FieldType::Currency, QRect(176, 36, 100, 19));
    addLabel(defaults, QStringLiteral("Max Order Total Default:"), QRect(10, 58, 160, 17));
    addBox(defaults, QStringLiteral("CACustMaxOrderDflt"), FieldType::Currency, QRect(176, 56, 100, 19));
    QLabel* note =
        addLabel(defaults, QStringLiteral("(Note: These default values will be used if the Location value is zero)."),
                 QRect(10, 77, 312, 17));
    // The note is made smaller than the 8-point window font so that it fits its single line.
    QFont small = note->font();
    small.setPointSizeF(7.0);
    note->setFont(small);

    passwordPanel_ = new QWidget(this);
    passwordPanel_->setObjectName(QStringLiteral("pnlLoginPassword"));
    passwordPanel_->setGeometry(8, 216, 168, 23);
    addLabel(passwordPanel_, QStringLiteral("Login Password:"), QRect(0, 3, 80, 17));
    // The current password is never shown: the box starts empty, and only a
    // password typed here is sent (the server stores its hash).
    password_ = new QLineEdit(passwordPanel_);
    password_->setObjectName(QStringLiteral("dbeLoginPassword"));
    password_->setGeometry(82, 1, 84, 20);
    password_->setMaxLength(16);
    password_->setFocusPolicy(Qt::ClickFocus);
    // textEdited fires only for user edits and not for setText, so upper-casing here does not run
    // the handler again; the cursor is put back because setText moves it to the end.
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = password_->cursorPosition();
        password_->setText(text.toUpper());
        password_->setCursorPosition(at);
    });
    // Hidden until Change Login Password is clicked; the panel shares its row, y 216, with the OK
    // and Cancel buttons.
    passwordPanel_->hide();
    addButtons(216);
    box(QStringLiteral("CACurrentBudget"))->setFocus();
}

void TfrmModAcctInfo::showPasswordPanel()
{
    passwordPanel_->show();
    password_->setFocus();
}

bool TfrmModAcctInfo::checkMore()
{
    QLineEdit* month = box(QStringLiteral("CABudgetStartMonth"));
    // A month stored out of range is the calculation's to warn about; the
    // dialog refuses only one that is typed.
    if (!changed(month))
        return true;
    // A refusal here comes after every box was parsed but before any value is written, so the
    // record stays as it was.
    const auto v = parseBox(month->text(), FieldType::SmallInt, locale_);
    if (!v || !isValidStartMonth(int(v->toInt()))) {
        refuse(month, startMonthText());
        return false;
    }
    return true;
}

void TfrmModAcctInfo::writeMore()
{
    // An empty or all-space box leaves the stored password unchanged; a typed one is written
    // upper-cased, matching what the box showed.
    const QString typed = password_->text().trimmed();
    if (!typed.isEmpty())
        record_.setValue(u"CorpAcctPassword", Value(typed.toUpper()));
}

// ---- location ----

TfrmModLocInfo::TfrmModLocInfo(Table& record, const QString& locationName, QWidget* parent)
    : BudgetDialog(record, QSize(344, 141), parent)
{
    setObjectName(QStringLiteral("frmModLocInfo"));
    setWindowTitle(QStringLiteral("Modify Location Budget Info"));
    addLabel(this, QStringLiteral("Location Name:"), QRect(8, 8, 80, 17));
    addLabel(this, locationName, QRect(90, 8, 246, 17), true)->setObjectName(QStringLiteral("lblLocationName"));
    auto* group = new QGroupBox(QStringLiteral("Location Information"), this);
    group->setGeometry(8, 28, 246, 108);
    addLabel(group, QStringLiteral("Current Year Budget:"), QRect(10, 18, 120, 17));
    addBox(group, QStringLiteral("CorpCurrentBudget"), FieldType::Currency, QRect(134, 16, 100, 19));
    addLabel(group, QStringLiteral("Last Year Budget:"), QRect(10, 38, 120, 17));
    addBox(group, QStringLiteral("CorpLastBudget"), FieldType::Currency, QRect(134, 36, 100, 19));
    addLabel(group, QStringLiteral("Max Order Total:"), QRect(10, 58, 120, 17));
    addBox(group, QStringLiteral("CorpMaxOrderTotal"), FieldType::Currency, QRect(134, 56, 100, 19));
    QLabel* note = addLabel(group,
                            QStringLiteral("Note: If you set a Location value to Zero (or Blank), the Location "
                                           "default value will be used."),
                            QRect(10, 77, 228, 28));
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(7.0);
    note->setFont(small);
    // The buttons are placed at y 0 only to create them; they are then moved into a column to the
    // right of the group box, Cancel being found again by its object name.
    addButtons(0);
    okButton()->move(262, 36);
    findChild<QPushButton*>(QStringLiteral("btnCancel"))->move(262, 66);
    box(QStringLiteral("CorpCurrentBudget"))->setFocus();
}

// ---- product ----

TfrmModCPInfo::TfrmModCPInfo(Table& record, const QString& locationName, const QString& description,
                             const QString& productCode, const QString& sizeCode, QWidget* parent)
    : BudgetDialog(record, QSize(344, 169), parent)
{
    setObjectName(QStringLiteral("frmModCPInfo"));
    setWindowTitle(QStringLiteral("Modify Product Budget Info"));
    addLabel(this, QStringLiteral("Location Name:"), QRect(8, 6, 80, 17));
    addLabel(this, locationName, QRect(90, 6, 246, 17), true)->setObjectName(QStringLiteral("lblLocationName"));
    addLabel(this, QStringLiteral("Product:"), QRect(8, 24, 80, 17));
    addLabel(this, description, QRect(90, 24, 246, 17), true)->setObjectName(QStringLiteral("lblDescription"));
    addLabel(this, productCode, QRect(90, 42, 80, 17))->setObjectName(QStringLiteral("lblProductCode"));
    addLabel(this, sizeCode, QRect(176, 42, 60, 17))->setObjectName(QStringLiteral("lblSizeCode"));
    auto* group = new QGroupBox(QStringLiteral("Product Information"), this);
    group->setGeometry(8, 62, 246, 100);
    addLabel(group, QStringLiteral("Current Year Budget Qty:"), QRect(10, 22, 140, 17));
    addBox(group, QStringLiteral("CorpCurrentBudgetQty"), FieldType::SmallInt, QRect(156, 20, 70, 19));
    addLabel(group, QStringLiteral("Last Year Budget Qty:"), QRect(10, 46, 140, 17));
    addBox(group, QStringLiteral("CorpLastBudgetQty"), FieldType::SmallInt, QRect(156, 44, 70, 19));
    addLabel(group, QStringLiteral("Max Order Qty:"), QRect(10, 70, 140, 17));
    addBox(group, QStringLiteral("CorpMaxOrderQty"), FieldType::SmallInt, QRect(156, 68, 70, 19));
    addButtons(0);
    // As in the location dialog, the buttons move to the right-hand column, here lower down to
    // line up with the quantity boxes.
    okButton()->move(262, 70);
    findChild<QPushButton*>(QStringLiteral("btnCancel"))->move(262, 100);
    box(QStringLiteral("CorpCurrentBudgetQty"))->setFocus();
}

}  // namespace davu::ui
