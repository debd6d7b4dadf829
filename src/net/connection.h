// Connection: the client's single TLS connection to a zelmarcd server. It connects
// (host name when given, else address), verifies the server certificate (system
// store plus an optional CA file), says hello with the application name and
// version, runs the sign-on prompt supplied by the caller, and carries requests:
// SELECTs with named parameters (rows streamed into a RowSink), UPDATE batches run
// by the server as one transaction, and coded messages one-way or request-reply.
//
// Threading: lives on the thread that runs the event loop (the UI thread). Every
// request waits in a local event loop that excludes user input and always ends:
// on the answer, a server error (ServerError), a lost connection, a failed
// connection or the inactivity limit (ConnectionError): nothing arrived for the
// request within timeout() of sending it or of the last data that did. While a wait runs, isBusy() is
// true; owners of timers that must not fire inside a wait (the keep-alive) check
// it and act on waitFinished() instead.
#pragma once

#include "core/value.h"
#include "protocol/messages.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace davu {

// Receives the rows of a query as they arrive. A sink overrides rows() or, when
// it reads millions of rows, rawRows(), which hands it the cells as they lie in
// the received chunk: no Value is made per cell.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(const std::vector<proto::Column>& columns) = 0;
    // `cells` holds `rows` rows of columns.size() cells each, row-major, valid
    // during the call only. The default makes Values of them for rows().
    virtual void rawRows(const proto::RawValue* cells, std::uint32_t rows, std::size_t columns);
    // `values` holds `rows` rows of columns.size() values each, row-major.
    virtual void rows(std::vector<Value>&& values, std::uint32_t rows)
    {
        (void)values;
        (void)rows;
    }
    virtual void end(std::uint64_t total) { (void)total; }
};

class Connection : public QObject {
    Q_OBJECT
public:
    enum class SignOnMode { Prompt, None };
    enum class ConnectAction { None };

    // Returns false when the user cancelled the prompt.
    using SignOnPrompt = std::function<bool(QString& user, QString& password)>;
    using BusyHook = std::function<void(bool busy)>;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Endpoint; read when activated.
    void setHost(const QString& host);
    void setAddress(const QString& address);
    void setPort(int port);
    QString host() const;
    QString address() const;
    int port() const;

    // PEM file with extra trusted CAs (INI key "ZelmarcCAFile"); empty: system store only.
    void setCaFile(const QString& path);
    void setAppName(const QString& name);        // default "ZCorpAcct"
    void setAppVersion(const QString& version);  // default "3.21"
    QString appName() const;
    QString appVersion() const;
    void setSignOnMode(SignOnMode mode);  // default Prompt
    SignOnMode signOnMode() const;
    void setConnectAction(ConnectAction a);
    ConnectAction connectAction() const;
    void setSignOnPrompt(SignOnPrompt prompt);
    // Called with true when a wait begins and false when it ends (hourglass cursor).
    void setBusyHook(BusyHook hook);
    // The inactivity limit of a request's wait (and the limit of connecting and
    // signing on); default 120 s.
    void setTimeout(std::chrono::milliseconds t);
    std::chrono::milliseconds timeout() const;

    // Starts connecting and returns at once; the outcome arrives as connected()
    // (then, in Prompt mode, the prompt and signOnVerdict()) or as socketError().
    void activate();
    // Connects and waits until connected (hello done) or failed, at most `limit`.
    // Returns false on failure; errorText() says why.
    bool openAndWait(std::chrono::milliseconds limit);
    // Closes the connection and waits until it is closed.
    void closeAndWait();
    // Shows the sign-on prompt again and sends the new credentials; the verdict
    // arrives as signOnVerdict(). A cancelled prompt emits signOnCancelled().
    void retrySignOn();

    bool isConnected() const;  // TLS up and hello exchanged
    bool isSignedOn() const;
    bool isBusy() const;            // a wait is running
    QString stateText() const;      // "No Connection" until connected
    QString errorText() const;      // last connection error
    QString userName() const;       // as typed at the prompt
    QString signOnMessage() const;  // the server's text with the last verdict

    // Requests. All throw ConnectionError when not connected, lost or timed out,
    // and ServerError with the server's text when the server refuses.
    void query(const QString& sql, const proto::Params& params, RowSink& sink);
    // With requireRows, a statement that changes no row rolls the batch back and
    // RecordGoneError is thrown. A batch that was sent but whose answer never
    // came (time-out, lost connection) throws OutcomeUnknownError: the server may
    // have committed it.
    std::vector<std::int64_t> execute(const std::vector<proto::Statement>& statements, bool requireRows = false);
    std::vector<Value> request(std::int32_t code, const std::vector<Value>& params);
    // One-way; never throws: a message that cannot be sent is dropped.
    void send(std::int32_t code, const std::vector<Value>& params);

signals:
    void connected();
    void disconnected();
    void signOnVerdict(bool ok);
    void signOnCancelled();
    void socketError(const QString& text);
    void stateTextChanged(const QString& text);
    void waitFinished();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace davu
