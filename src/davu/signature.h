// The headless picture of a delivery signature: `davu [site] --signature
// INVOICE --out FILE.png --user NAME --password-stdin [--app NAME] [--ca FILE]`
// signs on as the program does, runs the invoice view's queries and rules, and
// writes the signature as a 144 x 126 one-bit PNG (not stretched). For support
// staff and for tests.
#pragma once

#include "davu/commandline.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace davu {

struct SignatureOptions {
    QString invoice;
    QString out;
    QString user;
    QString app;  // empty: the program's own application name
};

// Exit statuses. Unlike the other modes, 3 says that there is no picture to
// write, so a refused sign-on is 4.
enum SignatureStatus : int {
    kSignatureWritten = cli::kExitOk,
    kSignatureFailed = cli::kExitFailed,  // a query failed, the connection was lost, the file could not be written
    kSignatureUsage = cli::kExitUsage,    // bad command line (answered by the parser)
    kSignatureNone = 3,                   // no signature to show: no invoice, no record, the version rules
    kSignatureRefused = 4,                // the server refused the sign-on or the session
};

// The options of a parsed --signature command line (the parser has checked
// that the required ones are there).
SignatureOptions signatureOptionsFrom(const cli::Invocation& invocation);
// Runs it; `sessionArgs` are what the server locator reads (site, --ca). The
// password is the first line of `passwordIn`. Needs a QCoreApplication (QImage
// writes the PNG without a display).
int runSignature(const QString& programPath, const QStringList& sessionArgs, const SignatureOptions& options,
                 QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
