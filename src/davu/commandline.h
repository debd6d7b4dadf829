// The davu command line: a table of modes, each one usage form with the code
// that runs it, and the parser that picks a mode from the arguments.
//
// A mode is declared by its usage form alone, written as the README gives it:
// "[SITE] --export DIR --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]".
// Words beginning with "--" are options; the word after an option, when it is
// not an option itself, names the option's value; brackets mark what may be
// left out; "[SITE]" is the site code (the only argument that is not an option).
// The first option that must be given selects the mode; the form without one
// (the window) is used when no such option is present. The usage text that
// --help prints and the check of every argument come from the same forms, so
// that they cannot drift apart. Adding a mode is adding one entry to the table
// in modes.cpp.
//
// Pure: parsing needs no application object and prints nothing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace davu::cli {

// Exit statuses shared by every mode; 3 and up differ by mode (Mode::exits).
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,   // the work failed (query, connection, file)
    kExitUsage = 2,    // bad command line: nothing was done
    kExitRefused = 3,  // the server refused the sign-on or the session
};

// The application object a mode needs before it runs.
enum class AppKind {
    Console,           // QCoreApplication: no window, no fonts
    Gui,               // QGuiApplication: fonts, images, PDF; no widgets
    Widgets,           // QApplication: windows
    OffscreenWidgets,  // QApplication drawing offscreen unless a platform is named: widgets as pictures
};

// What the parser found for the chosen mode.
struct Invocation {
    QString programPath;              // as started, made absolute by the caller
    QString site;                     // the site argument; empty when none was given
    QHash<QString, QString> options;  // every option given, with its value ("" for a flag)

    bool has(const QString& option) const { return options.contains(option); }
    QString value(const QString& option) const { return options.value(option); }
    // The arguments the server locator reads: the site and --ca, in that order.
    QStringList sessionArgs() const;
};

struct Mode {
    QString form;     // the usage form, without the leading "davu "
    QString summary;  // what the form does, for --help (one or more lines)
    AppKind app = AppKind::Console;
    std::function<int(const Invocation&)> run;
    // The form's exit statuses beyond 0 done, 1 failed and 2 bad command line, as
    // --help prints them ("3 sign-on refused"); empty: none.
    QString exits = {};
};

// The parser's answer. For Run, `mode` points into the table given to parse().
struct Parsed {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Usage;
    const Mode* mode = nullptr;
    Invocation invocation;
    QString error;  // Usage: one line saying what is wrong, without "davu: "
};

// Reads `args` (the arguments after the program) against `modes`. --help and
// --version win wherever they stand. Options are written "--name VALUE" or
// "--name=VALUE"; any argument beginning with "-" is an option. An option that no form knows, an option of another
// form, a missing value or required option, two mode options, or a second site argument give Usage with the reason.
Parsed parse(const std::vector<Mode>& modes, const QStringList& args);

// "usage: davu FORM" and one "       davu FORM" line per further form, the forms
// of --help and --version last; ends with a newline.
QString usageText(const std::vector<Mode>& modes);

// usageText() followed by each form's summary: what --help prints.
QString helpText(const std::vector<Mode>& modes);

}  // namespace davu::cli
