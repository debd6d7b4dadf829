/*
 * Runs libcurl easy handles inside one multi handle, advanced by a 5 ms QTimer on the client's
 * thread. start configures a Transfer and files it in running, keyed by its easy handle, or in
 * failedAtStart when setup fails. poll advances transfers, collects the finished ones, stops the
 * timer when nothing is left and only then calls back. Each Transfer owns its Reply and the
 * buffers that libcurl's callbacks write through its pointer. It must therefore stay alive until
 * its handle has been removed from the multi handle.
 */
#include "webcat/httpclient.h"

#include <QTimer>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <vector>

namespace davu::webcat {

namespace {

// While anything is pending, a finished transfer waits up to about 5 ms, plus the time
// curl_multi_perform takes, for its callback.
constexpr int kPollMs = 5;

void globalInit()
{
    static std::once_flag once;
    // curl_global_init must run once per process before other libcurl use; call_once covers any
    // number of clients.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* easy = nullptr;
    HttpClient::Done done;
    Reply reply;
    qsizetype maxBody = 0;
    bool tooLarge = false;
    // libcurl writes its message here; zeroed so an empty first byte means no message was written.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    // Only status lines are kept. A later one, such as the final answer after an interim 1xx,
    // overwrites the earlier.
    if (line.startsWith("HTTP/")) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        t->reply.statusLine = QString::fromLatin1(line);
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // With the default 32 MiB limit and 32 MiB less 10 bytes already held, a 16-byte chunk
    // overflows. Returning 0, not n, makes libcurl abort with a write error that poll reports as
    // too large.
    if (t->reply.body.size() + qsizetype(n) > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer with an error
    }
    t->reply.body.append(data, qsizetype(n));
    return n;
}

}  // namespace

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    QTimer timer;
    // start reads timeout and maxBody when each request is set up, so setTimeout and setMaxBody
    // affect only later requests.
    std::chrono::milliseconds timeout{15000};
    qsizetype maxBody = 32 * 1024 * 1024;
    QString caFile;
    // poll finds a finished transfer by the easy handle that curl_multi_info_read returns.
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    // Failures wait here for the next poll, so done never runs inside head or get.
    std::vector<std::unique_ptr<Transfer>> failedAtStart;

    void start(const QString& url, bool headOnly, Done done)
    {
        auto t = std::make_unique<Transfer>();
        t->done = std::move(done);
        t->maxBody = maxBody;
        t->easy = curl_easy_init();
        const QByteArray u = url.toUtf8();
        CURL* e = t->easy;
        if (!e) {
            t->reply.error = QStringLiteral("The HTTP client could not be made.");
            failedAtStart.push_back(std::move(t));
        } else {
            curl_easy_setopt(e, CURLOPT_URL, u.constData());
            curl_easy_setopt(e, CURLOPT_NOBODY, headOnly ? 1L : 0L);
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            // The catalogue's rule reads an HTTP/1.1 status line; over TLS libcurl
            // would otherwise agree on HTTP/2, whose status line is "HTTP/2 200".
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
            if (!caFile.isEmpty())
                curl_easy_setopt(e, CURLOPT_CAINFO, caFile.toLocal8Bit().constData());
            curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(timeout.count()));
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeout.count()));
            curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
            curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
            curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
            if (curl_multi_add_handle(multi, e) != CURLM_OK) {
                t->reply.error = QStringLiteral("The request could not be started.");
                failedAtStart.push_back(std::move(t));
            } else {
                running.emplace(e, std::move(t));
            }
        }
        // Started in every branch, so failed setups also get their callback from poll.
        if (!timer.isActive())
            timer.start();
    }

    void poll()
    {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        std::vector<std::unique_ptr<Transfer>> finished;
        // The swap empties failedAtStart, so a callback that starts another failing request fills
        // a fresh list for the next tick.
        finished.swap(failedAtStart);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg != CURLMSG_DONE)
                continue;
            auto it = running.find(m->easy_handle);
            if (it == running.end())
                continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            running.erase(it);
            if (m->data.result == CURLE_OK) {
                t->reply.completed = true;
            } else {
                // A too-large body is named first, then libcurl's own message, then the generic
                // text for the result code.
                t->reply.error = t->tooLarge         ? QStringLiteral("The document is too large.")
                                 : t->errorBuffer[0] ? QString::fromLocal8Bit(t->errorBuffer)
                                                     : QString::fromLatin1(curl_easy_strerror(m->data.result));
                // A failed GET hands on no partial body.
                t->reply.body.clear();
            }
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
            finished.push_back(std::move(t));
        }
        // Checked before the callbacks; a callback that starts a request restarts the timer in
        // start.
        if (running.empty() && failedAtStart.empty())
            timer.stop();
        // Callbacks last: they may start new requests.
        for (auto& t : finished)
            if (t->done)
                t->done(t->reply);
    }
};

HttpClient::HttpClient(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    globalInit();
    d->multi = curl_multi_init();
    d->timer.setInterval(kPollMs);
    connect(&d->timer, &QTimer::timeout, this, [this] { d->poll(); });
}

HttpClient::~HttpClient()
{
    d->timer.stop();
    // Running transfers are dropped without their callbacks; handles are removed before the multi
    // handle is cleaned up.
    for (auto& [easy, t] : d->running) {
        curl_multi_remove_handle(d->multi, easy);
        curl_easy_cleanup(easy);
    }
    d->running.clear();
    curl_multi_cleanup(d->multi);
}

void HttpClient::setTimeout(std::chrono::milliseconds timeout) { d->timeout = timeout; }
void HttpClient::setCaFile(const QString& path) { d->caFile = path; }
std::chrono::milliseconds HttpClient::timeout() const { return d->timeout; }
void HttpClient::setMaxBody(qsizetype bytes) { d->maxBody = bytes; }

void HttpClient::head(const QString& url, Done done) { d->start(url, true, std::move(done)); }
void HttpClient::get(const QString& url, Done done) { d->start(url, false, std::move(done)); }

// Counts both running transfers and failures still waiting for the next poll.
int HttpClient::pending() const { return int(d->running.size() + d->failedAtStart.size()); }

}  // namespace davu::webcat
