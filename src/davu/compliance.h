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

// Exit status when no location of the account has the product and size.
inline constexpr int kComplianceNotContracted = 3;

int runComplianceMode(const cli::Invocation& invocation);

}  // namespace davu
