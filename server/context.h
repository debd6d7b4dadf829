// What every session of one running server shares: the options, the TLS
// configuration, the sign-on throttle, the site directory (directory mode) and
// the mail sender. Created once by `serve` before the listener starts; sessions
// only read it, except for the throttle and the mailer, which lock themselves.
#pragma once

#include "server/directory.h"
#include "server/options.h"
#include "server/throttle.h"

#include <QSslConfiguration>
#include <atomic>
#include <memory>

namespace davu::server {

class Mailer;

struct ServerContext {
    ServeOptions options;
    QSslConfiguration tls;
    SignOnThrottle throttle;
    SiteDirectory sites;
    bool directoryMode = false;
    Mailer* mailer = nullptr;          // set when an SMTP relay is configured
    std::atomic<bool> stopping{false}; // set on SIGTERM/SIGINT: long statements abort
};

}  // namespace davu::server
