/*
 * Builds and runs the send dialog. The constructor creates every control at fixed pixel positions
 * and enables the radio buttons as told. It fills the fields from the record through
 * send::controlsFor, then applyLayout shows only the groups the chosen option needs and sizes the
 * dialog. A radio click changes info_.SendOption and lays the dialog out again. OK runs the e-mail
 * checks, then the fax checks, and accepts only when both pass. ExecuteSendDialog then rebuilds
 * the record from all controls.
 */
#include "ui/documents/senddialog.h"

#include "data/tdmsy.h"
#include "ui/kit/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

namespace davu::ui {

namespace {

// The frame a dialog's outer height includes (title bar and borders): the
// client area is the outer height less this.
constexpr int kFrameHeight = send::kHeightMargin;

// A typing limit that binds the user only: text the program put in may be
// longer, and can then be shortened but not lengthened by the user. (QLineEdit's
// maximum length cuts what the program sets, and a validator is also asked about
// text set by the program.) Any change of the user's (a keystroke, Ctrl+V, the
// context menu's Paste, a drop, a middle click, an input method) that would make
// the text longer than the limit, and longer than it was, is undone whole. A
// change is the user's when it leaves the box marked modified; setText() clears
// the mark.
class TypingLimit : public QObject {
public:
    TypingLimit(int max, QLineEdit* box) : QObject(box), max_(max), box_(box), last_(box->text())
    {
        connect(box, &QLineEdit::textChanged, this, &TypingLimit::changed);
    }

private:
    void changed(const QString& text)
    {
        // A change is accepted when the program made it, when it stays within the limit, or when
        // it does not lengthen the text. Example with limit 5: when the program sets "abcdefgh",
        // deleting one character leaves 7 characters, which is not longer than 8, so the change is
        // kept.
        if (!box_->isModified() || text.size() <= max_ || text.size() <= last_.size()) {
            last_ = text;
            return;
        }
        // The cursor is moved back by the number of characters the rejected change added. Example
        // with last "abc", pasting "defg" at the end: 7 - (7 - 3) = 3, so the cursor returns to
        // the end of "abc". qMax keeps the result from going below 0.
        const int cursor = int(box_->cursorPosition() - (text.size() - last_.size()));
        // setText fires textChanged again with the box unmarked, so the nested call only records
        // last_; setModified then restores the user's mark.
        box_->setText(last_);
        box_->setModified(true);
        box_->setCursorPosition(qMax(0, cursor));
    }

    int max_;
    QLineEdit* box_;
    QString last_;
};

// The memo's text as typed. toPlainText() would turn non-breaking spaces into
// plain ones; the raw text keeps every character and marks line ends with the
// paragraph and line separators.
QString memoText(const QPlainTextEdit& memo)
{
    QString text = memo.document()->toRawText();
    for (QChar& ch : text)
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = QLatin1Char('\n');
    return text;
}

QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

}  // namespace

TfrmSendDlg::TfrmSendDlg(const QString& title, const send::RadioEnabling& enabled, const TOvSendInfo& info,
                         QWidget* parent)
    : QDialog(parent), info_(info)
{
    setObjectName(QStringLiteral("frmSendDlg"));
    setWindowTitle(QStringLiteral("Verify Send Information"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont(font()));
    buildLayout(title);
    radios_[TOvSendInfo::Email]->setEnabled(enabled.email);
    radios_[TOvSendInfo::Fax]->setEnabled(enabled.fax);
    radios_[TOvSendInfo::Print]->setEnabled(enabled.print);
    InitSendDlgValues();
    applyLayout(info_.SendOption);
}

void TfrmSendDlg::buildLayout(const QString& title)
{
    const int w = send::kClientWidth;
    gboxSendOption_ = new QGroupBox(QStringLiteral("Send Option"), this);
    gboxSendOption_->setObjectName(QStringLiteral("gboxSendOption"));
    gboxSendOption_->setGeometry(8, 0, 233, send::kOptionBoxHeight - 4);
    // The constructor and the checks index radios_ by TOvSendInfo::Email, Fax and Print, so this
    // order must match those values.
    const char* names[3] = {"radbtnEmail", "radbtnFax", "radbtnPrint"};
    const char* captions[3] = {"&Email", "&FAX", "&Print"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new QRadioButton(QString::fromLatin1(captions[i]), gboxSendOption_);
        radios_[i]->setObjectName(QString::fromLatin1(names[i]));
        radios_[i]->setGeometry(12 + 74 * i, 28, 66, 20);
        group->addButton(radios_[i], i);
        // clicked fires only on user clicks, not on setChecked, so applyLayout checking a radio
        // does not call back into this handler.
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] { gboxSendOptionClick(i); });
    }

    // Only a null title shows the placeholder; an empty, non-null title leaves the label blank.
    lblDocTitle_ = new QLabel(title.isNull() ? QStringLiteral("(Document Title)") : title, this);
    lblDocTitle_->setObjectName(QStringLiteral("lblDocTitle"));
    lblDocTitle_->setFont(bold(lblDocTitle_->font()));
    lblDocTitle_->setAlignment(Qt::AlignCenter);
    lblDocTitle_->setGeometry(249, 8, w - 257, 18);

    btnOK_ = new QPushButton(QStringLiteral("&OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK takes Enter, so Enter also runs the checks; Cancel is kept from
    // becoming default when it gets focus.
    btnOK_->setDefault(true);
    btnOK_->setGeometry(w - 176, 34, 80, 25);
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    btnCancel_->setGeometry(w - 88, 34, 80, 25);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmSendDlg::btnOKClick);
    // Reject leaves the caller's record untouched, because the dialog edits only its own copy in
    // info_.
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    gboxEmailInfo_ = buildEmailBox();
    gboxFaxInfo_ = buildFaxBox();
    gboxComments_ = buildCommentsBox();
}

QLineEdit* TfrmSendDlg::addBox(QWidget* parent, const QString& name, const QString& caption, int y, int labelWidth,
                               int boxWidth, int maxLength)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(10, y + 2, labelWidth, 17);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(16 + labelWidth, y, boxWidth, 21);
    // The limit object is a child of the box and is deleted with it. It starts from the box's
    // current text, which is empty at this point.
    new TypingLimit(maxLength, box);
    label->setBuddy(box);
    return box;
}

QGroupBox* TfrmSendDlg::buildEmailBox()
{
    auto* g = new QGroupBox(QStringLiteral("Email"), this);
    g->setObjectName(QStringLiteral("gboxEmailInfo"));
    // The boxes start at x 96 (16 plus the 80-pixel label), so each box ends at kClientWidth - 26.
    const int boxWidth = send::kClientWidth - 16 - 96 - 10;
    editMailToAddress_ = addBox(g, QStringLiteral("editMailToAddress"), QStringLiteral("To-Address:"), 18, 80, boxWidth,
                                send::kMailAddressMax);
    editMailFromAddress_ = addBox(g, QStringLiteral("editMailFromAddress"), QStringLiteral("From-Address:"), 41, 80,
                                  boxWidth, send::kMailAddressMax);
    editMailSubject_ = addBox(g, QStringLiteral("editMailSubject"), QStringLiteral("Subject:"), 64, 80, boxWidth,
                              send::kMailSubjectMax);
    return g;
}

QGroupBox* TfrmSendDlg::buildFaxBox()
{
    auto* g = new QGroupBox(QStringLiteral("FAX"), this);
    g->setObjectName(QStringLiteral("gboxFaxInfo"));
    editFaxNumber_ =
        addBox(g, QStringLiteral("editFaxNumber"), QStringLiteral("Fax Number:"), 18, 72, 166, send::kFaxNumberMax);
    editFaxToName_ =
        addBox(g, QStringLiteral("editFaxToName"), QStringLiteral("Fax To Name:"), 41, 72, 166, send::kFaxToNameMax);
    editFaxFromName_ =
        addBox(g, QStringLiteral("editFaxFromName"), QStringLiteral("From Name:"), 64, 72, 166, send::kFaxFromNameMax);
    editFaxSubject_ =
        addBox(g, QStringLiteral("editFaxSubject"), QStringLiteral("Subject:"), 87, 72, 166, send::kFaxSubjectMax);
    cboxConfirmFax_ = new QCheckBox(QStringLiteral("Confirm Successful Fax (via Email)"), g);
    cboxConfirmFax_->setObjectName(QStringLiteral("cboxConfirmFax"));
    cboxConfirmFax_->setGeometry(24, 113, 230, 20);

    const int right = 268;
    cboxSendCoverPage_ = new QCheckBox(QStringLiteral("Send Cover Page"), g);
    cboxSendCoverPage_->setObjectName(QStringLiteral("cboxSendCoverPage"));
    cboxSendCoverPage_->setGeometry(right, 16, 160, 20);
    radgrpCoverPageOption_ = new QGroupBox(QStringLiteral("Cover Page Option"), g);
    radgrpCoverPageOption_->setObjectName(QStringLiteral("radgrpCoverPageOption"));
    // The cover page group runs from x 268 to 16 pixels short of the client width.
    radgrpCoverPageOption_->setGeometry(right, 38, send::kClientWidth - right - 16, 94);
    coverPageItems_ = new QButtonGroup(this);
    const char* items[4] = {"Default", "For Your Information", "Confidential", "Urgent!"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(items[i]), radgrpCoverPageOption_);
        // The four items stack 18 pixels apart, at y 18, 36, 54 and 72, and their button ids 0 to
        // 3 are the cover page option values.
        r->setGeometry(10, 18 + 18 * i, radgrpCoverPageOption_->width() - 16, 18);
        coverPageItems_->addButton(r, i);
    }
    return g;
}

QGroupBox* TfrmSendDlg::buildCommentsBox()
{
    auto* g = new QGroupBox(QStringLiteral("Comments"), this);
    g->setObjectName(QStringLiteral("gboxComments"));
    memoComments_ = new QPlainTextEdit(g);
    memoComments_->setObjectName(QStringLiteral("memoComments"));
    memoComments_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments_->setTabChangesFocus(true);
    memoComments_->setGeometry(8, 18, send::kClientWidth - 32, send::kCommentsBoxHeight - 26);
    return g;
}

QWidget* TfrmSendDlg::control(const QString& name) const
{
    // findChild searches only children, so the dialog's own component name is answered here.
    if (name == u"frmSendDlg")
        return const_cast<TfrmSendDlg*>(this);
    return findChild<QWidget*>(name);
}

void TfrmSendDlg::InitSendDlgValues()
{
    // These values are set with setText, which leaves the boxes unmarked, so defaults longer than
    // a typing limit are kept.
    const send::Controls c = send::controlsFor(info_);
    editMailSubject_->setText(c.mailSubject);
    editFaxSubject_->setText(c.faxSubject);
    memoComments_->setPlainText(c.comments);
    editMailToAddress_->setText(c.mailTo);
    editMailFromAddress_->setText(c.mailFrom);
    editFaxNumber_->setText(c.faxNumber);
    editFaxToName_->setText(c.faxToName);
    editFaxFromName_->setText(c.faxFromName);
    cboxConfirmFax_->setChecked(c.confirmFax);
    cboxSendCoverPage_->setChecked(c.sendCoverPage);
    // button() gives null for an option outside 0 to 3; then no item is checked, and controls()
    // keeps the record's option.
    if (QAbstractButton* item = coverPageItems_->button(c.coverPageOption))
        item->setChecked(true);
}

send::Controls TfrmSendDlg::controls() const
{
    send::Controls c;
    c.sendOption = info_.SendOption;
    c.mailTo = editMailToAddress_->text();
    c.mailFrom = editMailFromAddress_->text();
    c.mailSubject = editMailSubject_->text();
    c.faxNumber = editFaxNumber_->text();
    c.faxToName = editFaxToName_->text();
    c.faxFromName = editFaxFromName_->text();
    c.faxSubject = editFaxSubject_->text();
    c.confirmFax = cboxConfirmFax_->isChecked();
    c.sendCoverPage = cboxSendCoverPage_->isChecked();
    // A cover page option outside the group's items checks none; it is kept.
    const int item = coverPageItems_->checkedId();
    // Example: the record holds option 7, so no item is checked, checkedId gives -1, and 7 is
    // written back.
    c.coverPageOption = item >= 0 ? item : info_.CoverPageOption;
    // The box keeps lines, not line ends; they come back ending in CRLF, as the
    // mail and cover page texts are written.
    c.comments = memoText(*memoComments_).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return c;
}

// The whole record is rebuilt from the controls, including those of hidden groups, so edits made
// before switching options are also kept.
void TfrmSendDlg::SaveSendDlgValues() { info_ = send::savedSendInfo(controls()); }

void TfrmSendDlg::applyLayout(int option)
{
    const send::Layout l = send::layoutFor(option);
    setWindowTitle(l.caption);
    // An option outside 0 to 2 checks no radio, but send::layoutFor still supplies its caption and
    // height.
    if (option >= 0 && option < 3)
        radios_[option]->setChecked(true);
    gboxEmailInfo_->hide();
    gboxFaxInfo_->hide();
    gboxComments_->hide();

    // The groups are docked to the bottom: the comments at the very bottom, the
    // information group of the option right above them.
    const int clientHeight = l.height - kFrameHeight;
    const int w = send::kClientWidth;
    int bottom = clientHeight;
    if (l.showComments) {
        gboxComments_->setTitle(l.commentsCaption);
        // Each group is 2 pixels shorter than its slot, which leaves a gap between the stacked
        // groups.
        gboxComments_->setGeometry(4, bottom - send::kCommentsBoxHeight, w - 8, send::kCommentsBoxHeight - 2);
        gboxComments_->show();
        bottom -= send::kCommentsBoxHeight;
    }
    if (l.showEmail) {
        gboxEmailInfo_->setGeometry(4, bottom - send::kEmailBoxHeight, w - 8, send::kEmailBoxHeight - 2);
        gboxEmailInfo_->show();
    }
    if (l.showFax) {
        gboxFaxInfo_->setGeometry(4, bottom - send::kFaxBoxHeight, w - 8, send::kFaxBoxHeight - 2);
        gboxFaxInfo_->show();
    }
    // The client height excludes the frame, so the outer window comes out at the layout's height;
    // the fixed size also stops the user from resizing.
    setFixedSize(w, clientHeight);
}

void TfrmSendDlg::showEvent(QShowEvent* event)
{
    // The layout is applied again on every show, and the dialog is centred on the parent's
    // top-level frame. This happens after QDialog::showEvent, when the dialog's size is final.
    applyLayout(info_.SendOption);
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect p = parentWidget()->window()->frameGeometry();
        move(p.center() - QPoint(width() / 2, height() / 2));
    }
}

void TfrmSendDlg::gboxSendOptionClick(int option)
{
    // Only the radio ids 0 to 2 arrive here, so the narrowing cast keeps the value.
    info_.SendOption = std::uint8_t(option);
    applyLayout(option);
    // Repainting at once keeps the groups just hidden from showing until the next paint.
    repaint();
}

bool TfrmSendDlg::refuse(const std::vector<send::Problem>& problems)
{
    // Every problem is warned in turn, and the focus ends on the box of the last one. The result
    // is true only when the list is empty.
    for (const send::Problem& p : problems) {
        showWarning(this, p.warning);
        // Any box other than MailTo or MailFrom means the fax number.
        QLineEdit* box = p.box == send::Box::MailTo     ? editMailToAddress_
                         : p.box == send::Box::MailFrom ? editMailFromAddress_
                                                        : editFaxNumber_;
        box->setFocus();
    }
    return problems.empty();
}

bool TfrmSendDlg::OvVfyEmailInfo()
{
    // The state of the e-mail radio is passed along; send::checkEmailInfo decides from it which
    // fields it requires.
    return refuse(send::checkEmailInfo(radios_[TOvSendInfo::Email]->isChecked(), editMailToAddress_->text(),
                                       editMailFromAddress_->text()));
}

bool TfrmSendDlg::OvVfyFaxInfo()
{
    const bool faxChecked = radios_[TOvSendInfo::Fax]->isChecked();
    if (faxChecked) {
        // The number is mended only when fax is chosen. It is set only when the mend changes it,
        // so an unchanged box keeps its cursor and its modified mark.
        const QString mended = send::mendFaxNumber(editFaxNumber_->text());
        if (mended != editFaxNumber_->text())
            editFaxNumber_->setText(mended);
    }
    return refuse(send::checkFaxInfo(faxChecked, editFaxNumber_->text()));
}

void TfrmSendDlg::btnOKClick()
{
    // Because of the short circuit, the fax mend and checks run only after the e-mail checks pass.
    if (OvVfyEmailInfo() && OvVfyFaxInfo())
        accept();
}

bool ExecuteSendDialog(QWidget* parent, const QString& faxCtrl, const QString& title, bool allowEmail, bool allowFax,
                       bool allowPrint, TOvSendInfo& sendInfo)
{
    // send::radioEnabling combines the caller's allow flags with faxCtrl to decide which radios
    // can be chosen.
    TfrmSendDlg dlg(title, send::radioEnabling(allowEmail, allowFax, allowPrint, faxCtrl), sendInfo, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The record is rebuilt from the controls only after OK; the caller's sendInfo is assigned
    // only here.
    dlg.SaveSendDlgValues();
    sendInfo = dlg.sendInfo();
    return true;
}

bool ExecuteSendDialog(QWidget* parent, const TdmSY& sy, const QString& title, bool allowEmail, bool allowFax,
                       bool allowPrint, TOvSendInfo& sendInfo)
{
    // When the system master record is not open, an empty "Fax Ctrl" is passed on.
    const QString faxCtrl = sy.qrecSyMaster.isOpen() ? sy.qrecSyMaster.value(u"Fax Ctrl").toText() : QString();
    return ExecuteSendDialog(parent, faxCtrl, title, allowEmail, allowFax, allowPrint, sendInfo);
}

}  // namespace davu::ui
