// The sign-on prompt: user name and password with OK and Cancel. The focus starts
// in the user name, Tab moves to the password and Enter signs on. Cancel asks for
// confirmation; confirmed, the prompt answers false and the caller ends the
// program. The password box never echoes what is typed.
#pragma once

#include <QDialog>

class QLineEdit;

namespace davu::ui {

class SignOnDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignOnDialog(QWidget* parent = nullptr);

    QString userName() const;
    QString password() const;
    void setUserName(const QString& name);

    static QString cancelQuestion() { return QStringLiteral("Cancel the sign-on and end the program?"); }

    void reject() override;  // asks first

private:
    QLineEdit* user_;
    QLineEdit* password_;
};

// Runs the prompt modally; false when the user cancelled and confirmed.
bool promptSignOn(QWidget* parent, QString& user, QString& password);

}  // namespace davu::ui
