// The window of a headless run: window texts are dropped; the sign-on prompt
// answers once with the given credentials (a second prompt means they were
// refused); errors, warnings and the end of the session are collected. And
// the sign-on of such a run: connect, sign on and pass the session rules,
// waiting until the session is ready or has failed.
#pragma once

#include "data/windowport.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace davu {

class Connection;
class TdmSY;

class HeadlessPort final : public WindowPort {
public:
    HeadlessPort(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {}

    QStringList errors;
    QStringList warnings;
    bool terminated = false;
    std::function<void()> onEnd;  // called when an error or the end arrives
    QTextStream* progressLine = nullptr;

    // Erases the progress line, if one is showing, before other messages.
    void clearProgressLine();

    void setCaption(const QString&) override {}
    // The progress panel becomes one line of `progressLine` when one is set
    // (standard error on a terminal), rewritten in place.
    void setStatusPanel(int index, const QString& text) override;
    void setLabel(const QString&, const QString&) override {}
    void setControlEnabled(const QString&, bool) override {}
    void resetOptionGroup(const QString&) override {}
    void setBusy(bool) override {}
    void showWarning(const QString& text) override { warnings << text; }
    void showError(const QString& text) override;
    bool promptSignOn(QString& user, QString& password) override;
    void terminate() override;

private:
    QString user_, password_;
    bool prompted_ = false;
    bool lineShown_ = false;
};

enum class HeadlessSignOn { Ready, Refused, Failed };

// Starts the session connection for the site of `args` and waits until the
// session rules have passed (Ready), the sign-on was refused (Refused: the
// port's warnings say why) or something failed (Failed: the port's errors).
// Needs a QCoreApplication.
// The password of a headless run: one line of `in`, without a trailing CR.
QString readPasswordLine(QTextStream& in);

// Writes the port's warnings ("davu: warning: ...") and errors ("davu: <what>: ...").
void reportHeadless(const HeadlessPort& port, QTextStream& err, const char* what);

// A refused sign-on: the port's messages, then "the server refused the sign-on of USER."
void reportRefused(const HeadlessPort& port, QTextStream& err, const QString& user);

HeadlessSignOn signOnHeadless(Connection& connection, TdmSY& sy, HeadlessPort& port, const QString& programPath,
                              const QStringList& args);

}  // namespace davu
