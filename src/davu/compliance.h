// The compliance list without a window, for scheduled jobs:
//   davu [SITE] --compliance PRODUCT [--size SIZE] [--days N] [--filter EXPR] [--mail]
//        --user NAME --password-stdin [--as-of YYYY-MM-DD] [--ca FILE]
// signs on as the program does, downloads the products, builds the compliance
// table as the window does (corp/compliance.h), applies the no-purchases filter
// (--days), a filter expression (--filter) or none, and prints the list text, or
// with --mail sends the window's mail text to the account's alert address.
#pragma once

#include "davu/commandline.h"

namespace davu {

// Exit statuses besides 0, 1 and 2: no location of the account has the product
// and size; the server refused the sign-on (as --pdf and --signature say it).
inline constexpr int kComplianceNotContracted = 3;
inline constexpr int kComplianceRefused = 4;

int runComplianceMode(const cli::Invocation& invocation);

}  // namespace davu
