/*
 * Builds the sign-on dialog and runs it through promptSignOn, which drops any hourglass, presets
 * the user name and copies both entries back only when the dialog was accepted. Cancel, Escape and
 * closing the window all go through the overridden reject, which closes only after the user
 * confirms; otherwise the dialog stays open.
 */
#include "ui/kit/signonprompt.h"

#include "ui/kit/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace davu::ui {

SignOnDialog::SignOnDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSignOn"));
    setWindowTitle(QStringLiteral("Sign On"));
    setFont(windowFont(font()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("editUserName"));
    user_->setMaxLength(16);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("editPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(64);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&User Name:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignOnDialog::reject);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
    setTabOrder(user_, password_);
    setTabOrder(password_, ok);
    setTabOrder(ok, cancel);
    // The width is fixed at 300 and the height follows the layout, so the window cannot be
    // resized.
    setFixedSize(QSize(300, sizeHint().height()));
    user_->setFocus();
}

// Spaces around the user name are dropped; the password is returned exactly as typed.
QString SignOnDialog::userName() const { return user_->text().trimmed(); }
QString SignOnDialog::password() const { return password_->text(); }
void SignOnDialog::setUserName(const QString& name) { user_->setText(name); }

void SignOnDialog::reject()
{
    // A No answer returns without closing, so exec keeps running.
    if (confirm(this, cancelQuestion()))
        QDialog::reject();
}

bool promptSignOn(QWidget* parent, QString& user, QString& password)
{
    clearBusyCursor();
    SignOnDialog dlg(parent);
    dlg.setUserName(user);
    // On cancel the caller's user and password are left as they were.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    user = dlg.userName();
    password = dlg.password();
    return true;
}

}  // namespace davu::ui
