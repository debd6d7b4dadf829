// Where the help contents are served from: the host named by key
// "ZelmarcHelpHost" of section "Zelmarc" in the program's own INI file, else in
// zDefault.ini. Empty when neither names one; the main window then uses the
// middleware server's host. The port (9380) and path are fixed by the window.
// F1 opens the page of the user's guide for the window that has the focus
// (HelpPage); Help > Contents opens its contents page, kHelpContents.
#pragma once

#include <QString>

namespace davu {

inline constexpr char16_t kHelpHostKey[] = u"ZelmarcHelpHost";

QString ReadHelpHost(const QString& programPath);

inline constexpr char16_t kHelpContents[] = u"helpset.htm";

// The page (and section) of the user's guide for a window, by its class name
// without namespace ("TfrmCustInfo"); for the main window, "TfrmCAMain", by the
// index of its tab page as well. kHelpContents for a window the guide has no
// page for. The guide's link check (packaging/linkcheck.py) reads the table in
// helphost.cpp and fails when a page or section named there is missing.
QString HelpPage(QStringView windowClass, int mainWindowPage = 0);

}  // namespace davu
