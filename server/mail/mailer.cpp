/*
 * Runs one background thread that delivers the spool folder's .eml files over SMTP with libcurl.
 * The constructor creates sent/ and failed/ and starts run. run waits up to a minute or until
 * wake, then calls deliverAll for one pass over the files in name order. deliver uploads a file to
 * the To header's addresses; deliverAll moves the file to sent/ on success, or counts the failure
 * and moves it to failed/ at kMaxAttempts. stop_ and woken_ are shared under mutex_.
 */
#include "server/mail/mailer.h"

#include "core/errors.h"
#include "server/log.h"
#include "server/mail/mail.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <curl/curl.h>

namespace davu::server {

Mailer::Mailer(QString spoolDir, QString smtpUrl, QString envelopeFrom)
    : spool_(std::move(spoolDir)), url_(std::move(smtpUrl)), from_(std::move(envelopeFrom))
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QDir(spool_).mkpath(QStringLiteral("sent"));
    QDir(spool_).mkpath(QStringLiteral("failed"));
    // Started last, after the folders exist and every member the thread reads is set.
    thread_ = std::thread([this] { run(); });
}

Mailer::~Mailer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void Mailer::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

void Mailer::run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // woken_ starts true, so the first pass runs at once; otherwise the 60-second timeout
            // retries failed mail even when no session calls wake.
            cv_.wait_for(lock, std::chrono::seconds(60), [this] { return stop_ || woken_; });
            if (stop_)
                return;
            // Cleared before the pass, so a wake that arrives during delivery triggers another
            // pass right after it.
            woken_ = false;
        }
        deliverAll();
    }
}

void Mailer::deliverAll()
{
    const QDir dir(spool_);
    const QStringList names = dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        {
            // stop_ is checked between files, so the destructor waits for at most the delivery
            // under way.
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
        }
        QString error;
        const QString path = dir.filePath(name);
        if (deliver(path, error)) {
            attempts_.remove(name);
            QFile::rename(path, dir.filePath(QStringLiteral("sent/") + name));
            logInfo(QStringLiteral("mail %1 delivered").arg(name));
            continue;
        }
        // Counts live in memory keyed by file name and only this thread touches them; with
        // kMaxAttempts 10, the tenth failure moves the file to failed/.
        const int n = ++attempts_[name];
        logWarning(QStringLiteral("mail %1 not delivered (attempt %2): %3").arg(name).arg(n).arg(error));
        if (n >= kMaxAttempts) {
            attempts_.remove(name);
            QFile::rename(path, dir.filePath(QStringLiteral("failed/") + name));
            logError(QStringLiteral("mail %1 given up after %2 attempts").arg(name).arg(n));
        }
    }
}

namespace {
struct Source {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readBody(char* buf, size_t size, size_t n, void* user)
{
    auto* s = static_cast<Source*>(user);
    const size_t want = size * n;
    const size_t left = size_t(s->data.size() - s->pos);
    const size_t take = std::min(want, left);
    std::memcpy(buf, s->data.constData() + s->pos, take);
    s->pos += qsizetype(take);
    // Returning 0 once all data is copied tells libcurl the upload is complete.
    return take;
}

QString headerValue(const QByteArray& message, const QByteArray& name)
{
    const qsizetype end = message.indexOf("\r\n\r\n");
    // Only the header part up to the first blank line is searched; splitting on LF leaves a CR,
    // which trimmed removes.
    const QList<QByteArray> lines = message.left(end < 0 ? message.size() : end).split('\n');
    for (const QByteArray& l : lines)
        if (l.startsWith(name + ": "))
            return QString::fromUtf8(l.mid(name.size() + 2).trimmed());
    return {};
}
}  // namespace

bool Mailer::deliver(const QString& path, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    Source src;
    src.data = f.readAll();
    f.close();
    QStringList rcpts;
    try {
        // The To addresses are checked again here; a message whose To fails counts as a failed
        // attempt.
        rcpts = mailAddresses(headerValue(src.data, "To"));
    } catch (const Error& e) {
        error = e.text();
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = QStringLiteral("libcurl could not start");
        return false;
    }
    const QByteArray url = url_.toUtf8();
    const QByteArray from = "<" + from_.toUtf8() + ">";
    curl_slist* list = nullptr;
    for (const QString& r : rcpts)
        list = curl_slist_append(list, ("<" + r.toUtf8() + ">").constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &src);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals, as needed when it runs on a thread of its own.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error = QString::fromUtf8(curl_easy_strerror(rc));
        return false;
    }
    return true;
}

}  // namespace davu::server
