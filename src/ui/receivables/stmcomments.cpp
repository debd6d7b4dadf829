/*
 * Edits the four statement comment lines of AR_OPTS in a fixed-size modal dialog backed by a
 * cached-update RemoteQuery. The constructor lays out four fixed-pitch boxes and gives the query
 * its SQL, fields, update table and key. prepare must run before exec: it binds the connection,
 * opens the query and loads the boxes. btnSaveClick writes the boxes into the open record and
 * applies the update. It closes the dialog with Accepted, or with Rejected after a warning when
 * any Error is thrown.
 */
#include "ui/receivables/stmcomments.h"

#include "corp/arrules.h"
#include "ui/kit/messages.h"
#include "ui/receivables/recordlabels.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace davu::ui {

namespace {

// Used both as each box's maximum length and as each declared field's size, so a box cannot hold
// more than the field does.
constexpr int kCommentWidth = 40;

// Index 0 to 3 gives the column name used for the field list, for reading and for writing; every
// caller loops over exactly that range.
const char16_t* commentField(int i)
{
    static const char16_t* const names[4] = {u"Statement Comments 1", u"Statement Comments 2", u"Statement Comments 3",
                                             u"Statement Comments 4"};
    return names[i];
}

// Courier New at 10 points where the machine has it, else its fixed-pitch font.
QFont commentFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // QFontInfo describes the font actually matched, so a machine without Courier New that matched
    // a proportional face falls back to the system's fixed font.
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set after the fallback, so both paths end at 10 points.
    f.setPointSize(10);
    return f;
}

}  // namespace

TfrmModStatementComments::TfrmModStatementComments(const ArSession& session, QWidget* parent)
    : QDialog(parent), qrecComments(u"qrecComments"_qs), session_(session)
{
    setObjectName(QStringLiteral("frmModStatementComments"));
    setWindowTitle(QStringLiteral("Modify Statement Comments"));
    setFont(windowFont(font()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Room for four rows at a 22-pixel pitch from y = 6 (the last box ends at 6 + 66 + 20 = 92)
    // and the buttons at 94 to 117.
    setFixedSize(404, 120);
    const QFont fixed = commentFont();
    for (int i = 0; i < 4; ++i) {
        // Caption and box of row i share y = 6 + 22 * i; for row 3 that is 72.
        caption(this, QStringLiteral("Comments %1:").arg(i + 1), QRect(0, 6 + i * 22, 66, 20));
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("editComments%1").arg(i + 1));
        box->setFont(fixed);
        box->setMaxLength(kCommentWidth);
        box->setGeometry(68, 6 + i * 22, 334, 20);
        // Kept by index so prepare and btnSaveClick pair box i with commentField(i).
        editComments[i] = box;
    }
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFont(boldFont(btnSave->font()));
    btnSave->setGeometry(120, 94, 80, 23);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(206, 94, 80, 23);
    // No default button: Enter in a box must not make a system-wide write.
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &TfrmModStatementComments::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmModStatementComments::btnCancelClick);

    // The column names contain spaces, hence the quotes. There is no WHERE clause, so edit and
    // setValue act on whatever record the open query is positioned on.
    qrecComments.setSql({u"SELECT T.\"Statement Comments 1\", T.\"Statement Comments 2\","_qs,
                         u"T.\"Statement Comments 3\", T.\"Statement Comments 4\""_qs, u"FROM AR_OPTS T"_qs});
    std::vector<FieldDef> fields;
    for (int i = 0; i < 4; ++i)
        fields.push_back({QString::fromUtf16(commentField(i)), FieldType::String, kCommentWidth});
    qrecComments.setDeclaredFields(fields);
    qrecComments.setUpdateTable(u"AR_OPTS"_qs);
    qrecComments.setKeyFields({QString::fromUtf16(commentField(0))});
    // With cached updates, edit, setValue and post change only the local copy; nothing reaches the
    // server before applyUpdates.
    qrecComments.setCachedUpdates(true);
}

void TfrmModStatementComments::prepare()
{
    // Closing first lets prepare run again and re-read what the server now holds.
    qrecComments.close();
    qrecComments.setConnection(session_.connection());
    qrecComments.open();
    for (int i = 0; i < 4; ++i)
        editComments[i]->setText(qrecComments.value(QStringView(commentField(i))).toText());
    editComments[0]->setFocus();
}

void TfrmModStatementComments::btnSaveClick()
{
    btnSave->setFocus();
    // Preset to Accepted; each catch sets Rejected, and done(result()) closes with whichever value
    // remains.
    setResult(QDialog::Accepted);
    {
        // Lives only to the inner closing brace, so the progress text is gone before done() closes
        // the dialog.
        ProgressText progress(session_, QStringLiteral("Updating Statement Comments..."));
        try {
            // With no row there is nothing to edit; the DataError lands in the general Error
            // handler below and shows the not-updated warning.
            if (qrecComments.isEmpty())
                throw DataError(u"The receivables options record is not on file."_qs);
            qrecComments.edit();
            for (int i = 0; i < 4; ++i)
                qrecComments.setValue(QStringView(commentField(i)), editComments[i]->text());
            qrecComments.post();
            // One transaction; a statement that changed no row is a failure
            // (RecordGoneError), so a first line changed meanwhile is reported.
            qrecComments.applyUpdates();
        } catch (const OutcomeUnknownError& e) {
            // Neither "saved" nor "not saved" would be true.
            if (qrecComments.isOpen())
                qrecComments.cancelUpdates();
            // The reason from the exception is shown through CommentsOutcomeUnknown's %1.
            showWarning(this, CommentsOutcomeUnknown(e.text()));
            setResult(QDialog::Rejected);
        } catch (const Error&) {
            // Drops the cached edit so no unsent change stays in the open query.
            if (qrecComments.isOpen())
                qrecComments.cancelUpdates();
            showWarning(this, QString::fromUtf16(kCommentsNotUpdated));
            setResult(QDialog::Rejected);
        }
    }
    done(result());
}

// Closes with Rejected and writes nothing.
void TfrmModStatementComments::btnCancelClick() { reject(); }

QString CommentsOutcomeUnknown(const QString& reason)
{
    return QStringLiteral(
               "Whether the Statement Comments were Updated is not known: %1\n\n"
               "Open them again to see what the server holds.")
        .arg(reason);
}

// The dialog lives on the stack and is destroyed on return; an exception from prepare leaves
// before exec, so it is never shown.
void ModifyStatementComments(QWidget* parent, const ArSession& session)
{
    TfrmModStatementComments dialog(session, parent);
    dialog.prepare();
    dialog.exec();
}

}  // namespace davu::ui
