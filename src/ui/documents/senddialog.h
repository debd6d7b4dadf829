// TfrmSendDlg: the dialog in which the user confirms how a document is sent (by
// e-mail, by fax through the relay, or on a printer) and edits the send record
// the caller filled. It shows only the group of fields of the chosen way of
// sending, checks the fields that way needs, and hands the record back on OK.
// It keeps nothing between calls. The rules it applies (which radio buttons can
// be chosen, captions and heights, the fax-number mend, the checks, which
// subject box counts) are values in messaging/sendinfo.h; this file only lays
// out the controls and wires them.
//
// Callers: the product compliance window (e-mail only) and the invoice and
// statement delivery (fax and print).
#pragma once

#include "messaging/sendinfo.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace davu {
class TdmSY;
}

namespace davu::ui {

class TfrmSendDlg : public QDialog {
    Q_OBJECT
public:
    TfrmSendDlg(const QString& title, const send::RadioEnabling& enabled, const TOvSendInfo& info,
                QWidget* parent = nullptr);

    // The record as the dialog holds it: the caller's copy with SendOption
    // following the radio buttons; the other fields are read from the controls
    // on OK only.
    const TOvSendInfo& sendInfo() const { return info_; }
    // The controls as they stand, hidden ones included.
    send::Controls controls() const;

    // A control by its component name (radbtnFax, editMailToAddress, gboxFaxInfo,
    // memoComments, btnOK, ...); null when unknown.
    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }

    // Handlers, public so that tests drive them as the controls do.
    void gboxSendOptionClick(int option);
    void btnOKClick();
    // Controls to record, hidden controls included (run on OK).
    void SaveSendDlgValues();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout(const QString& title);
    QGroupBox* buildEmailBox();
    QGroupBox* buildFaxBox();
    QGroupBox* buildCommentsBox();
    QLineEdit* addBox(QWidget* parent, const QString& name, const QString& caption, int y, int labelWidth, int boxWidth,
                      int maxLength);
    void InitSendDlgValues();
    void applyLayout(int option);
    bool OvVfyEmailInfo();
    bool OvVfyFaxInfo();
    bool refuse(const std::vector<send::Problem>& problems);

    TOvSendInfo info_;
    QLabel* lblDocTitle_ = nullptr;
    QGroupBox* gboxSendOption_ = nullptr;
    QRadioButton* radios_[3] = {};
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QGroupBox* gboxEmailInfo_ = nullptr;
    QGroupBox* gboxFaxInfo_ = nullptr;
    QGroupBox* gboxComments_ = nullptr;
    QLineEdit* editMailToAddress_ = nullptr;
    QLineEdit* editMailFromAddress_ = nullptr;
    QLineEdit* editMailSubject_ = nullptr;
    QLineEdit* editFaxNumber_ = nullptr;
    QLineEdit* editFaxToName_ = nullptr;
    QLineEdit* editFaxFromName_ = nullptr;
    QLineEdit* editFaxSubject_ = nullptr;
    QCheckBox* cboxConfirmFax_ = nullptr;
    QCheckBox* cboxSendCoverPage_ = nullptr;
    QGroupBox* radgrpCoverPageOption_ = nullptr;
    QButtonGroup* coverPageItems_ = nullptr;
    QPlainTextEdit* memoComments_ = nullptr;
};

// Runs the dialog for one send. `faxCtrl` is the system master's "Fax Ctrl": fax
// can be chosen only when the caller allows it and that reads exactly "RELAY".
// True when the user confirmed with OK; `sendInfo` then holds the edited record.
// On Cancel, Esc or closing the window it returns false and `sendInfo` is left
// exactly as it was.
bool ExecuteSendDialog(QWidget* parent, const QString& faxCtrl, const QString& title, bool allowEmail, bool allowFax,
                       bool allowPrint, TOvSendInfo& sendInfo);

// The same with "Fax Ctrl" read from the system master record of `sy` (empty
// when the record is not open).
bool ExecuteSendDialog(QWidget* parent, const TdmSY& sy, const QString& title, bool allowEmail, bool allowFax,
                       bool allowPrint, TOvSendInfo& sendInfo);

}  // namespace davu::ui
