// One client connection: TLS, the hello, sign-on, and the requests of that
// client, answered in the order they arrive. A session lives on a thread of its
// own with its own database connection (server/backend), so a slow statement of one client never
// holds up another. Rows are streamed in chunks and the session stops stepping
// while the socket's send buffer is above a bound, so a large result never sits
// in memory whole. Any breach of the wire protocol ends the session after a
// ProtocolError frame that says why.
#pragma once

#include "protocol/messages.h"
#include "server/backend/backend.h"
#include "server/wire/context.h"
#include "server/wire/sessiontable.h"
#include "server/backend/signon.h"

#include <QObject>
#include <memory>
#include <optional>

class QSslSocket;

namespace davu::server {

class Session : public QObject {
    Q_OBJECT
public:
    Session(qintptr descriptor, ServerContext& ctx, std::shared_ptr<SessionSlot> slot);
    ~Session() override;

public slots:
    void start();  // on the session's thread
    void stop();   // the server is shutting down
    // The watchdog gave up on the session (no greeting, idle): it ends with a
    // ProtocolError that says why.
    void expire(const QString& reason);

signals:
    void finished();

private:
    enum class State { AwaitHello, AwaitSignOn, SignedOn, Closing };
    struct Running {
        std::uint32_t id = 0;
        std::unique_ptr<RowSource> rows;
        std::vector<proto::Column> columns;
        std::vector<bool> hidden;  // password columns: always sent as empty text
        std::uint64_t total = 0;
        bool rowPending = false;       // the statement sits on a row not yet sent
        qsizetype lastChunkBytes = 0;  // the size of the chunk sent before
    };

    void onReadyRead();
    void onDisconnected();
    void onWritten();
    void processPending();
    void handle(const proto::FrameReader::Frame& f);
    void onHello(const QByteArray& body);
    void onSignOn(const QByteArray& body);
    void onQuery(const QByteArray& body);
    void onExecute(const QByteArray& body);
    void onCoded(const QByteArray& body);
    void pump();
    void endQuery();
    // Ends the session when its database connection is gone; true then.
    bool endIfDatabaseLost();
    void send(const QByteArray& frame);
    void sendError(std::uint32_t id, const QString& text);
    void fail(const QString& reason);
    void finish();
    void touch();
    bool openDatabase();
    QString tag() const;

    ServerContext& ctx_;
    const quint64 id_;
    const qintptr descriptor_;
    QSslSocket* socket_ = nullptr;
    std::shared_ptr<SessionSlot> slot_;
    proto::FrameReader reader_;
    State state_ = State::AwaitHello;
    QString peer_;
    QString appName_, appVersion_;
    Identity identity_;
    std::unique_ptr<DbSession> db_;
    std::optional<Running> running_;
    bool finished_ = false;
    bool locked_ = false;  // signed on while the system is locked: system master only
};

}  // namespace davu::server
