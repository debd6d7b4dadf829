// Where the help contents are served from: the host named by key
// "ZelmarcHelpHost" of section "Zelmarc" in the program's own INI file, else in
// zDefault.ini. Empty when neither names one; the main window then uses the
// middleware server's host. The port (9380) and path are fixed by the window.
#pragma once

#include <QString>

namespace davu {

inline constexpr char16_t kHelpHostKey[] = u"ZelmarcHelpHost";

QString ReadHelpHost(const QString& programPath);

}  // namespace davu
