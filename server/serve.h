// The `serve` command: load the certificate, open the listener, run until
// SIGTERM or SIGINT, then end every session and return.
#pragma once

#include "server/options.h"

namespace davu::server {

// Returns the process exit code. Throws davu::Error for a setup failure (bad
// certificate, port in use, unreadable sites file).
int serve(const ServeOptions& options);

}  // namespace davu::server
