// The compliance list without a window, for scheduled jobs:
//   davu [SITE] --compliance PRODUCT [--size SIZE] [--days N] [--filter EXPR] [--mail]
//        --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]
// signs on as the program does, downloads the products, builds the compliance
// table as the window does (corp/compliance.h), applies the no-purchases filter
// (--days), a filter expression (--filter) or none, and prints the list text, or
// with --mail sends the window's mail text to the account's alert address.
#pragma once

#include "corp/compliance.h"
#include "davu/commandline.h"
#include "davu/headless.h"

#include <optional>

namespace davu {

// Exit statuses besides 0, 1 and 2: no location of the account has the product
// and size; the server refused the sign-on (as --pdf and --signature say it).
inline constexpr int kComplianceNotContracted = 3;
inline constexpr int kComplianceRefused = 4;

struct ComplianceOptions {
    ComplianceItem item;
    std::optional<QString> days;    // --days: the no-purchases option
    std::optional<QString> filter;  // --filter: the user's expression
    bool mail = false;
};

// The list's options from the parsed command line; nullopt with `error` set when
// they do not fit together or a value is not acceptable.
std::optional<ComplianceOptions> complianceOptionsFrom(const cli::Invocation& invocation, QString& error);

// Signs on as runHeadless does (`session`) and prints or mails the list.
int runCompliance(const QString& programPath, const QStringList& args, const ExportOptions& session,
                  const ComplianceOptions& options, QTextStream& passwordIn, QTextStream& err);

}  // namespace davu
