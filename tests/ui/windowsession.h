// The main window signed on to a real zelmarcd, as the program starts it: the
// two data modules, the window as the session's window port, the session
// controller, and the sign-on prompt answered through the real dialog. Today is
// fixed at 2024-03-15 and the locale at English (United States).
#pragma once

#include "app/session.h"
#include "corp/tdmca.h"
#include "data/tdmsy.h"
#include "modal.h"
#include "sessionstart.h"
#include "testserver.h"
#include "ui/main/camainwindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace davu::test {

inline ServerOptions windowFixture()
{
    QFile f(QStringLiteral(DAVU_UI_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the fixture %1").arg(f.fileName()));
    ServerOptions o;
    o.fixtureSql = QString::fromUtf8(f.readAll());
    return o;
}

// How long a window may take to be shown or activated before the test gives up.
// The waits end as soon as the window is there; the default of five seconds is
// too short for a loaded machine running the sanitized build.
inline constexpr int kWindowWaitMs = 60000;

inline const QLocale& usLocale()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// Who signs on, to which data, on which day.
struct SessionSpec {
    ServerOptions data = windowFixture();
    QString login = QStringLiteral("BUYER");
    QString password = QStringLiteral("pw-buyer");
    bool setPassword = true;           // false: the data carries the password
    QDate today = QDate(2024, 3, 15);  // invalid: the system date
};

class WindowSession {
public:
    TestServer server;
    TdmSY sy;
    TdmCA ca;
    std::unique_ptr<ui::TfrmCAMain> window;
    std::vector<QUrl> opened;  // addresses the window asked to open
    bool started = false;
    QString unexpected;  // text of a message box during start-up

    explicit WindowSession(const SessionSpec& spec = {}) : server(spec.data)
    {
        if (spec.setPassword)
            server.setPassword(spec.login, spec.password);
        ca.setToday(spec.today);
        ca.setLocale(usLocale());
        window = std::make_unique<ui::TfrmCAMain>(ca, sy, usLocale());
        window->setUrlOpener([this](const QUrl& u) { opened.push_back(u); });
        ca.setWindowPort(window.get());
        controller_ = std::make_unique<SessionController>(ca.AstaClientSocket1, sy, *window, [this] {
            ca.CAStartup(*window, sy);
            started = true;
        });
        controller_->setLocalAddressProvider([] { return QStringLiteral("127.0.0.1"); });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWindowWaitMs));

        ModalHandler prompt([this, spec](QWidget* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>("editUserName"), spec.login.toLower());
            QTest::keyClicks(d->findChild<QLineEdit*>("editPassword"), spec.password);
            d->findChild<QPushButton*>("btnOK")->click();
            // Anything modal after the prompt is an unexpected message.
            stray_ = std::make_unique<ModalHandler>([this](QWidget* w) { readAndClose(unexpected)(w); });
        });
        startSessionAndWait(ca.AstaClientSocket1, server, [this] { return started || !unexpected.isEmpty(); });
        stray_.reset();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), kWindowWaitMs));
    }

    ui::TfrmCAMain& w() { return *window; }
    QString label(const char* name) const { return window->control<QLabel>(QString::fromLatin1(name))->text(); }
    void show(ui::TfrmCAMain::Page page) { window->pages()->setCurrentIndex(page); }
    Table& tableOf(ui::TfrmCAMain::Page page) { return window->grid(page)->tableModel()->table(); }
    void click(const char* button) { window->control<QPushButton>(QString::fromLatin1(button))->click(); }

private:
    std::unique_ptr<SessionController> controller_;
    std::unique_ptr<ModalHandler> stray_;
};

// Runs `action` and returns the text of the message box it showed ("" if none).
inline QString boxFrom(const std::function<void()>& action)
{
    QString text;
    ModalHandler box(readAndClose(text));
    action();
    return text;
}

}  // namespace davu::test
