// TfrmModStatementComments: the four comment lines that every customer
// statement prints, kept in the one row of AR_OPTS. Save sends the changed
// lines as one cached update keyed on the first line as it was read; an update
// that the server refuses, or that changes no row because someone changed the
// first line meanwhile, shows "The Statement Comments could NOT be Updated!
// Try Again." and closes the dialog with Cancel. A Save whose answer never came
// is checked on the server (RemoteQuery): a stored change counts as saved, and
// when the server cannot be asked either, the warning says the outcome is not
// known (CommentsOutcomeUnknown) instead of claiming a failure.
#pragma once

#include "dataset/remotequery.h"
#include "ui/receivables/arsession.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace davu::ui {

class TfrmModStatementComments : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModStatementComments(const ArSession& session, QWidget* parent = nullptr);

    // Binds qrecComments to the system master's connection, opens it and puts
    // the lines into the boxes. Query errors rise to the caller.
    void prepare();

    RemoteQuery qrecComments;
    QLineEdit* editComments[4] = {};
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnSaveClick();
    void btnCancelClick();

private:
    ArSession session_;
};

// The warning for a Save whose outcome could not be found out.
QString CommentsOutcomeUnknown(const QString& reason);

// Runs the dialog modally; returns when it closes.
void ModifyStatementComments(QWidget* parent, const ArSession& session);

}  // namespace davu::ui
