// The davu program: the buyers' desktop client, and its headless export mode.
#include "app/locator.h"
#include "davu/headless.h"
#include "davu/pdfmode.h"
#include "ui/main/program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>

int main(int argc, char* argv[])
{
    // Large blocks (the columns of tables with millions of rows) come straight
    // from the system and go back to it when freed, so that a table that grew
    // by doubling or was dropped does not keep its old blocks resident.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (davu::wantsPdf(args)) {
        // Headless: fonts without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QTextStream err(stderr);
        QString error;
        const auto options = davu::parsePdfOptions(args, error);
        if (!options) {
            err << "davu: " << error << '\n' << davu::kPdfUsageText << '\n';
            return davu::kPdfUsage;
        }
        QTextStream in(stdin);
        return davu::runPdf(davu::ProgramPathFromArgv0(QString::fromLocal8Bit(argv[0])), args, *options, in, err);
    }

    if (davu::wantsExport(args)) {
        QCoreApplication app(argc, argv);
        QTextStream err(stderr);
        QString error;
        const auto options = davu::parseExportOptions(args, error);
        if (!options) {
            err << "davu: " << error << "\nusage: davu [site] --export DIR --user NAME --password-stdin"
                << " [--as-of YYYY-MM-DD] [--ca FILE]\n";
            return davu::kExportUsage;
        }
        QTextStream in(stdin);
        return davu::runExport(davu::ProgramPathFromArgv0(QString::fromLocal8Bit(argv[0])), args, *options, in, err);
    }

    QApplication app(argc, argv);
    return davu::ui::runDesktop(davu::ProgramPathFromArgv0(QString::fromLocal8Bit(argv[0])), args);
}
