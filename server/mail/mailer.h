// Delivers spooled mail to an SMTP relay in the background. It scans the spool
// folder for "*.eml" files, sends each with libcurl (envelope sender: the
// server's own address; recipients: the message's To addresses) and moves it to
// "sent/" on success. A failed delivery stays in the spool and is tried again on
// the next round; after kMaxAttempts it moves to "failed/". Sessions only call
// wake(); they never wait for delivery.
#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QHash>

namespace davu::server {

class Mailer {
public:
    static constexpr int kMaxAttempts = 10;

    Mailer(QString spoolDir, QString smtpUrl, QString envelopeFrom);
    ~Mailer();  // stops the thread after the delivery under way

    void wake();

private:
    void run();
    void deliverAll();
    bool deliver(const QString& path, QString& error);

    QString spool_, url_, from_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool woken_ = true;
    QHash<QString, int> attempts_;
    std::thread thread_;
};

}  // namespace davu::server
