// The davu program: the buyers' desktop client and its modes without a window.
// The command line picks the mode (davu/modes.cpp); --help, --version and a bad
// command line are answered here, before any application object exists.
#include "app/locator.h"
#include "davu/commandline.h"
#include "davu/modes.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

std::unique_ptr<QCoreApplication> makeApplication(davu::cli::AppKind kind, int& argc, char** argv)
{
    switch (kind) {
    case davu::cli::AppKind::Widgets: return std::make_unique<QApplication>(argc, argv);
    case davu::cli::AppKind::OffscreenWidgets:
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    case davu::cli::AppKind::Gui:
        // Fonts and pictures without a window: no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    case davu::cli::AppKind::Console: break;
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

int main(int argc, char* argv[])
{
    // Large blocks (the columns of tables with millions of rows) come straight
    // from the system and go back to it when freed, so that a table that grew
    // by doubling or was dropped does not keep its old blocks resident.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    using Action = davu::cli::Parsed::Action;
    const auto& modes = davu::programModes();
    const davu::cli::Parsed parsed = davu::cli::parse(modes, args);
    switch (parsed.action) {
    case Action::Help: QTextStream(stdout) << davu::cli::helpText(modes); return davu::cli::kExitOk;
    case Action::Version: QTextStream(stdout) << "davu " << DAVU_VERSION << '\n'; return davu::cli::kExitOk;
    case Action::Usage:
        QTextStream(stderr) << "davu: " << parsed.error << '\n' << davu::cli::usageText(modes);
        return davu::cli::kExitUsage;
    case Action::Run: break;
    }

    const auto app = makeApplication(parsed.mode->app, argc, argv);
    davu::cli::Invocation invocation = parsed.invocation;
    invocation.programPath = davu::ProgramPathFromArgv0(QString::fromLocal8Bit(argv[0]));
    return parsed.mode->run(invocation);
}
