/*
 * Builds the usage and help texts from a list of forms. usageHelp starts with usageLines and then
 * repeats each form that has a summary.
 */
#include "core/usage.h"

namespace davu {

QString usageLines(const QString& program, const std::vector<UsageForm>& forms)
{
    const QString first = QStringLiteral("usage: ") + program + u' ';
    // The padding is the length of first less the program and its space: seven spaces for "usage:
    // ", so later lines start PROG under the first.
    const QString next = QString(first.size() - program.size() - 1, u' ') + program + u' ';
    QString out;
    for (std::size_t i = 0; i < forms.size(); ++i)
        out += (i == 0 ? first : next) + forms[i].form + u'\n';
    return out;
}

QString usageHelp(const QString& program, const std::vector<UsageForm>& forms)
{
    QString out = usageLines(program, forms);
    for (const UsageForm& f : forms) {
        if (f.summary.isEmpty())
            continue;
        out += u'\n' + program + u' ' + f.form + u'\n';
        for (const QString& line : f.summary.split(u'\n'))
            out += QStringLiteral("    ") + line + u'\n';
    }
    return out;
}

}  // namespace davu
