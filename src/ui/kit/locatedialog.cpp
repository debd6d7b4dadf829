/*
 * A modal dialog that finds a value in one field of a TableModel and moves the table's cursor to
 * the matching row. setTarget loads the model's field names and preselects one. First searches
 * from row 0, and Next searches from the row after the cursor. Both store the dialog's settings in
 * last_ and lastField_, so findNext, which the window also calls for F3 without opening the
 * dialog, repeats that search. findRow matches against the grid's cell text.
 */
#include "ui/kit/locatedialog.h"

#include "ui/kit/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace davu::ui {

LocateDialog::LocateDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgZoom"));
    setWindowTitle(QStringLiteral("Search in Current Column"));
    setFont(windowFont(font()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("editValue"));
    fields_ = new QComboBox(this);
    fields_->setObjectName(QStringLiteral("cbxFields"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Field &Value:"), value_);
    form->addRow(QStringLiteral("&Search Field:"), fields_);

    auto* typeBox = new QGroupBox(QStringLiteral("Search Type"), this);
    exact_ = new QRadioButton(QStringLiteral("E&xact Match"), typeBox);
    beginning_ = new QRadioButton(QStringLiteral("Partial Match at &Beginning"), typeBox);
    anywhere_ = new QRadioButton(QStringLiteral("Partial Match &Anywhere"), typeBox);
    // A partial match anywhere is the default search type.
    anywhere_->setChecked(true);
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(exact_);
    typeLayout->addWidget(beginning_);
    typeLayout->addWidget(anywhere_);

    caseSensitive_ = new QCheckBox(QStringLiteral("&Case Sensitive"), this);
    caseSensitive_->setObjectName(QStringLiteral("chkCaseSensitive"));

    first_ = new QPushButton(QStringLiteral("&First"), this);
    first_->setObjectName(QStringLiteral("btnFirst"));
    // First is the default button, so Enter runs a search from the top; Next and Close are never
    // default.
    first_->setDefault(true);
    next_ = new QPushButton(QStringLiteral("&Next"), this);
    next_->setObjectName(QStringLiteral("btnNext"));
    next_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(first_);
    buttons->addWidget(next_);
    buttons->addWidget(close);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(typeBox);
    top->addWidget(caseSensitive_);
    top->addLayout(buttons);
    // The dialog keeps a fixed size of at least 340 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));

    connect(first_, &QPushButton::clicked, this, &LocateDialog::findFirstClicked);
    connect(next_, &QPushButton::clicked, this, &LocateDialog::findNextClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void LocateDialog::setTarget(TableModel* model, const QString& field)
{
    model_ = model;
    fields_->clear();
    if (!model)
        return;
    QStringList names;
    // Several columns can show the same field, so each name is listed once and then sorted
    // case-insensitively.
    for (const GridColumn& c : model->columns()) {
        if (!names.contains(c.field))
            names << c.field;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    fields_->addItems(names);
    // A field that is not in the list gives index -1, which falls back to the first entry.
    fields_->setCurrentIndex(std::max(0, int(names.indexOf(field))));
    value_->setFocus();
    // The old value is selected, so typing replaces it.
    value_->selectAll();
}

QString LocateDialog::fieldName() const { return fields_->currentText(); }

SearchSpec LocateDialog::spec() const
{
    SearchSpec s;
    s.value = value_->text();
    s.match = exact_->isChecked()       ? MatchType::Exact
              : beginning_->isChecked() ? MatchType::Beginning
                                        : MatchType::Anywhere;
    s.caseSensitive = caseSensitive_->isChecked();
    return s;
}

int LocateDialog::columnOfField(const QString& field) const
{
    if (!model_)
        return -1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (model_->column(c).field == field)
            return c;
    }
    return -1;
}

bool LocateDialog::search(int from)
{
    // The column is looked up by field name on every search, taking the first column with that
    // field; -1 when there is none or no model.
    const int column = columnOfField(lastField_);
    if (column < 0)
        return false;
    TableModel* m = model_;
    Table& t = m->table();
    // findRow matches the displayed cell text of the visible rows, starting at `from`, so a search
    // finds what the grid shows.
    const int row = findRow(
        t.visibleCount(), from, [&](int r) { return m->cellText(r, column); }, last_);
    if (row < 0)
        return false;
    t.setCurrentRow(row);
    return true;
}

void LocateDialog::findFirstClicked()
{
    last_ = spec();
    lastField_ = fieldName();
    searched_ = true;
    // A match closes the dialog with accept; a miss leaves it open with a message.
    if (search(0)) {
        accept();
    } else {
        showInformation(this, noMatchText());
    }
}

void LocateDialog::findNextClicked()
{
    last_ = spec();
    lastField_ = fieldName();
    searched_ = true;
    // No message is shown here on a miss, because findNext shows its own.
    if (findNext())
        accept();
}

bool LocateDialog::findNext()
{
    // Before any search, or without a model, there is nothing to repeat, so only the message is
    // shown.
    if (!searched_ || !model_) {
        showInformation(parentWidget(), noFurtherMatchText());
        return false;
    }
    // A table with no current row (-1) starts the search at row 0.
    const int from = model_->table().currentRow() + 1;
    if (search(from))
        return true;
    // The message belongs to the dialog when it is open, and to the window when F3 runs without
    // it.
    showInformation(isVisible() ? static_cast<QWidget*>(this) : parentWidget(), noFurtherMatchText());
    return false;
}

}  // namespace davu::ui
