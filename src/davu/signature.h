// The headless picture of a delivery signature: `davu [site] --signature
// INVOICE --out FILE.png --user NAME --password-stdin [--app NAME] [--ca FILE]`
// signs on as the program does, runs the invoice view's queries and rules, and
// writes the signature as a 144 x 126 one-bit PNG (not stretched). For support
// staff and for tests.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace davu {

struct SignatureOptions {
    QString invoice;
    QString out;
    QString user;
    QString app;  // empty: the program's own application name
};

enum SignatureStatus : int {
    kSignatureWritten = 0,
    kSignatureFailed = 1,    // a query failed, the connection was lost, the file could not be written
    kSignatureUsage = 2,     // bad command line
    kSignatureNone = 3,      // no signature to show: no invoice, no record, or the version rules
    kSignatureRefused = 4,   // the server refused the sign-on or the session
};

bool wantsSignature(const QStringList& args);
std::optional<SignatureOptions> parseSignatureOptions(const QStringList& args, QString& error);
// Needs a QCoreApplication (QImage writes the PNG without a display).
int runSignature(const QString& programPath, const QStringList& args, const SignatureOptions& options,
                 QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
