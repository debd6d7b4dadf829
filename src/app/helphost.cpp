#include "app/helphost.h"

#include "app/inifile.h"
#include "app/locator.h"

#include <QDir>

namespace davu {

QString ReadHelpHost(const QString& programPath) {
    const QDir folder(ProgramFolder(programPath));
    const QString section = QString::fromUtf16(kIniSection);
    for (const QString& ini : {ProgramIniPath(programPath), folder.filePath(QStringLiteral("zDefault.ini"))}) {
        const QString host = IniFile::load(ini).value(section, QString::fromUtf16(kHelpHostKey)).trimmed();
        if (!host.isEmpty()) return host;
    }
    return {};
}

}  // namespace davu
