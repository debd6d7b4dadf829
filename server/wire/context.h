// What every session of one running server shares: the options, the TLS
// configuration, the sign-on throttle, the site directory (directory mode) and
// the mail sender. Created once by `serve` before the listener starts; sessions
// only read it, except for the throttle, the session table, the password gate
// and the mailer, which lock themselves.
#pragma once

#include "server/admin/directory.h"
#include "server/mail/mailrules.h"
#include "server/options.h"
#include "server/wire/passwordgate.h"
#include "server/wire/sessiontable.h"
#include "server/wire/throttle.h"

#include <QSslConfiguration>
#include <atomic>
#include <memory>

namespace davu::server {

class Mailer;

struct ServerContext {
    ServeOptions options;
    QSslConfiguration tls;
    SignOnThrottle throttle;
    SessionTable sessions;
    MailQuota mailQuota;
    std::unique_ptr<PasswordGate> passwords;  // Argon2id checks at once
    SiteDirectory sites;
    bool directoryMode = false;
    Mailer* mailer = nullptr;           // set when an SMTP relay is configured
    std::atomic<bool> stopping{false};  // set on SIGTERM/SIGINT: long statements abort
};

}  // namespace davu::server
