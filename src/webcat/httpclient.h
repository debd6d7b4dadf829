// HttpClient: the web catalogue's HTTP client, libcurl's multi interface driven
// from the thread that owns it (the UI thread), so a slow or silent catalogue
// never blocks the window: requests run while the event loop turns and each
// answer arrives as a callback on that thread. Every request ends, at the latest
// after the time-out (15 s by default), with a Reply; destroying the client drops
// what is still running without calling back.
//
// Only http and https, always HTTP/1.1 (also where TLS would offer HTTP/2), no
// proxy, no authorization, redirects not followed (a redirect is an answer of
// its own). The status line is kept as the server sent it, since callers judge
// it by its text.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace davu::webcat {

struct Reply {
    bool completed = false;  // an HTTP answer arrived (whatever its status)
    QString statusLine;      // e.g. "HTTP/1.1 200 OK", without the line end
    QByteArray body;         // GET only
    QString error;           // why it did not complete
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const Reply&)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;
    // PEM file of the authorities trusted for https, in place of the system's
    // bundle; empty (the default): the system's store.
    void setCaFile(const QString& path);
    // Largest body a GET keeps; a longer one ends the request with an error.
    void setMaxBody(qsizetype bytes);

    // Start a request and return at once; `done` is called later, from the event
    // loop, never from inside these calls.
    void head(const QString& url, Done done);
    void get(const QString& url, Done done);

    int pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace davu::webcat
