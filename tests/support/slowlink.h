// SlowLink: a TCP relay on 127.0.0.1 standing for a slow line between the client
// and a real server. What the client sends passes at once; what the server sends
// back passes at a steady pace, `bytesPerTick` every `tick`, and the relay reads
// from the server no faster, so that the server feels the slow line too. For tests
// of waits that must survive a long answer that keeps arriving.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <vector>

class QTcpSocket;

namespace davu::test {

class SlowLink : public QObject {
public:
    SlowLink(quint16 targetPort, qint64 bytesPerTick, std::chrono::milliseconds tick);
    ~SlowLink() override;

    quint16 port() const { return quint16(listener_.serverPort()); }
    // Bytes passed from the server to the client so far.
    qint64 forwarded() const { return forwarded_; }
    // Stops passing the server's bytes on: the line falls silent.
    void stall() { stalled_ = true; }
    // Passes the server's bytes on again, those held meanwhile first.
    void resume() { stalled_ = false; }

private:
    struct Pair {
        QTcpSocket* client = nullptr;
        QTcpSocket* server = nullptr;
        QByteArray toServer;  // what the client sent before the server side was up
    };
    void accept();
    void tick();

    quint16 target_;
    qint64 perTick_;
    QTcpServer listener_;
    QTimer clock_;
    std::vector<Pair> pairs_;
    qint64 forwarded_ = 0;
    bool stalled_ = false;
};

}  // namespace davu::test
