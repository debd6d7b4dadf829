// The usage text of a command-line program, printed from a table of its forms.
// Each form is one way to call the program ("--db FILE|URI [--seed N]") with what
// it does. --help, the usage lines after a bad command line and the manual pages
// (packaging/manpage.py reads --help) all come from the same table, so they
// cannot drift apart.
//
// The layout --help prints, which the manual page writer relies on:
//   usage: PROG FORM            one line per form, the first after "usage: ",
//          PROG FORM            the others indented to line up with it
//                               (an empty line)
//   PROG FORM                   each form again, with its summary
//       summary line            indented four spaces
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace davu {

struct UsageForm {
    QString form;     // the arguments after the program name
    QString summary;  // one or more lines; empty: the form is only listed
};

// "usage: PROG FORM" and one "       PROG FORM" line per further form.
QString usageLines(const QString& program, const std::vector<UsageForm>& forms);

// usageLines() followed by each form that has a summary, in the layout above.
QString usageHelp(const QString& program, const std::vector<UsageForm>& forms);

}  // namespace davu
