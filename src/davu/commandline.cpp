/*
 * Parses the davu command line against a table of modes, each declared only by its usage form, and
 * builds the usage and help text from the same forms. readForm turns each form into option specs,
 * a selecting option and whether a site is taken. parse then reads the arguments in two passes: it
 * first collects the site and the options, whose values are read by whichever form knows the
 * option, and then picks the mode and checks every option against that form. The Parsed result
 * points into the caller's mode table.
 */
#include "davu/commandline.h"

#include "core/usage.h"

namespace davu::cli {

namespace {

const QString kSite = QStringLiteral("SITE");
const QString kHelp = QStringLiteral("--help");
const QString kVersion = QStringLiteral("--version");

// One option of a form as its usage text declares it.
struct OptionSpec {
    QString name;
    QString placeholder;  // empty: a flag
    bool required = false;
};

struct FormSpec {
    bool takesSite = false;
    QString selector;  // the first required option; empty for the window
    std::vector<OptionSpec> options;

    // Linear search by exact name; a form holds few options.
    const OptionSpec* find(const QString& name) const
    {
        for (const OptionSpec& o : options)
            if (o.name == name)
                return &o;
        return nullptr;
    }
};

// Reads a usage form: words split on spaces, brackets mark optional words.
FormSpec readForm(const QString& form)
{
    FormSpec spec;
    const QStringList words = form.split(u' ', Qt::SkipEmptyParts);
    // Bracket nesting; each word is marked optional before its own brackets are counted, so every
    // word inside "[--ca FILE]" stays optional.
    int depth = 0;
    for (int i = 0; i < words.size(); ++i) {
        QString w = words[i];
        const bool optional = depth > 0 || w.startsWith(u'[');
        depth += int(w.count(u'[')) - int(w.count(u']'));
        w.remove(u'[').remove(u']');
        if (w == kSite) {
            spec.takesSite = true;
            continue;
        }
        if (!w.startsWith(u"--"))
            continue;
        // Traced on "[--as-of YYYY-MM-DD]": optional, so required is false; the next word
        // "YYYY-MM-DD]" becomes the placeholder, and its "]" brings depth back to 0.
        OptionSpec o{w, {}, !optional};
        if (i + 1 < words.size()) {
            QString next = words[i + 1];
            // A next word that opens a bracket or is an option leaves this option a flag, as
            // "--password-stdin [--as-of ..." does.
            if (!next.startsWith(u'[') && !next.startsWith(u"--")) {
                depth -= int(next.count(u']'));
                o.placeholder = next.remove(u']');
                ++i;
            }
        }
        // The first required option in the form's word order selects the mode.
        if (o.required && spec.selector.isEmpty())
            spec.selector = o.name;
        spec.options.push_back(o);
    }
    return spec;
}

Parsed usageError(QString error)
{
    Parsed p;
    p.action = Parsed::Action::Usage;
    p.error = std::move(error);
    return p;
}

}  // namespace

// An empty site adds nothing, so the list holds zero to three words.
QStringList Invocation::sessionArgs() const
{
    QStringList out;
    if (!site.isEmpty())
        out << site;
    if (has(QStringLiteral("--ca")))
        out << QStringLiteral("--ca") << value(QStringLiteral("--ca"));
    return out;
}

Parsed parse(const std::vector<Mode>& modes, const QStringList& args)
{
    // Checked before anything else, so "--help" wins even where it would be read as an option's
    // value.
    for (const QString& a : args) {
        if (a == kHelp) {
            Parsed p;
            p.action = Parsed::Action::Help;
            return p;
        }
        if (a == kVersion) {
            Parsed p;
            p.action = Parsed::Action::Version;
            return p;
        }
    }

    std::vector<FormSpec> forms;
    forms.reserve(modes.size());
    for (const Mode& m : modes)
        forms.push_back(readForm(m.form));
    // Whether some form gives the option a value: that decides how the next
    // argument is read before the mode is known.
    const auto placeholderOf = [&](const QString& name) -> const OptionSpec* {
        for (const FormSpec& f : forms)
            if (const OptionSpec* o = f.find(name))
                return o;
        return nullptr;
    };

    Invocation inv;
    QStringList order;  // options in the order given
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A site code never begins with "-": "-h" is an unknown option, not a site.
        if (!a.startsWith(u'-')) {
            // A second site argument and an empty argument are both rejected.
            if (!inv.site.isEmpty() || a.isEmpty())
                return usageError(QStringLiteral("unexpected argument \"%1\"").arg(a));
            inv.site = a;
            continue;
        }
        // Only the first "=" splits, so "--filter=a=b" gives the value "a=b".
        const qsizetype eq = a.indexOf(u'=');
        const QString name = eq < 0 ? a : a.left(eq);
        const OptionSpec* spec = placeholderOf(name);
        if (!spec)
            return usageError(QStringLiteral("unknown option %1").arg(name));
        // Duplicates are caught by name, whether given as "--x=1" or "--x 1".
        if (inv.has(name))
            return usageError(QStringLiteral("%1 is given twice").arg(name));
        QString value;
        if (spec->placeholder.isEmpty()) {
            if (eq >= 0)
                return usageError(QStringLiteral("%1 takes no value").arg(name));
        } else if (eq >= 0) {
            value = a.mid(eq + 1);
        } else if (i + 1 < args.size() && !args[i + 1].startsWith(u"--")) {
            value = args[++i];
        }
        // An empty value is refused either way: "--user=" and a trailing "--user" both end here.
        if (!spec->placeholder.isEmpty() && value.isEmpty())
            return usageError(QStringLiteral("%1 needs a value (%1 %2)").arg(name, spec->placeholder));
        inv.options.insert(name, value);
        order << name;
    }

    // The mode: the form whose selecting option was given; else the form without one.
    int chosen = -1;
    // Options are walked in the order given, so the error names the earlier mode option first;
    // forms that share one selector end with the last of them chosen.
    for (const QString& name : order) {
        for (std::size_t m = 0; m < forms.size(); ++m) {
            if (forms[m].selector != name)
                continue;
            if (chosen >= 0 && forms[std::size_t(chosen)].selector != name)
                return usageError(
                    QStringLiteral("%1 and %2 cannot be used together").arg(forms[std::size_t(chosen)].selector, name));
            chosen = int(m);
        }
    }
    // With no mode option given, the last form without a selector is chosen.
    if (chosen < 0)
        for (std::size_t m = 0; m < forms.size(); ++m)
            if (forms[m].selector.isEmpty())
                chosen = int(m);
    if (chosen < 0)
        return usageError(QStringLiteral("no mode given"));

    const FormSpec& form = forms[std::size_t(chosen)];
    const QString context = form.selector.isEmpty() ? QStringLiteral("the window") : form.selector;
    // Every given option must belong to the chosen form; for the window, the message lists the
    // modes that do take the option.
    for (const QString& name : order) {
        if (form.find(name))
            continue;
        if (!form.selector.isEmpty())
            return usageError(QStringLiteral("%1 does not go with %2").arg(name, form.selector));
        QStringList owners;
        for (const FormSpec& f : forms)
            if (f.find(name) && !f.selector.isEmpty())
                owners << f.selector;
        return usageError(QStringLiteral("%1 is used only with %2").arg(name, owners.join(QStringLiteral(" or "))));
    }
    if (!inv.site.isEmpty() && !form.takesSite)
        return usageError(QStringLiteral("%1 takes no site argument (\"%2\")").arg(context, inv.site));
    // Required options are checked in form order and only the first missing one is reported.
    for (const OptionSpec& o : form.options)
        if (o.required && !inv.has(o.name))
            return usageError(o.placeholder.isEmpty()
                                  ? QStringLiteral("%1 needs %2").arg(context, o.name)
                                  : QStringLiteral("%1 needs %2 %3").arg(context, o.name, o.placeholder));

    Parsed p;
    p.action = Parsed::Action::Run;
    // The pointer stays valid only while the caller's mode table lives.
    p.mode = &modes[std::size_t(chosen)];
    p.invocation = std::move(inv);
    return p;
}

namespace {

// The table that --help prints: each mode with its exit statuses, then the forms
// every program has.
std::vector<UsageForm> usageForms(const std::vector<Mode>& modes)
{
    std::vector<UsageForm> forms;
    for (const Mode& m : modes) {
        QString summary = m.summary;
        // With exits "3 sign-on refused" the summary gains "Exit codes: 0 done, 1 failed, 2 bad
        // command line, 3 sign-on refused."
        if (!m.exits.isEmpty())
            summary += QStringLiteral("\nExit codes: 0 done, 1 failed, 2 bad command line, ") + m.exits + u'.';
        forms.push_back({m.form, summary});
    }
    forms.push_back({kHelp, QStringLiteral("prints this text.")});
    forms.push_back({kVersion, QStringLiteral("prints the program's version.")});
    return forms;
}

}  // namespace

QString usageText(const std::vector<Mode>& modes) { return usageLines(QStringLiteral("davu"), usageForms(modes)); }

QString helpText(const std::vector<Mode>& modes) { return usageHelp(QStringLiteral("davu"), usageForms(modes)); }

}  // namespace davu::cli
