// Driving modal dialogs and message boxes from a test: a ModalHandler waits, in
// the event loop the dialog runs, for the next modal widget to open on top of the
// one active when the handler was made, and acts on it (reads its text, fills it
// in, presses a button). A handler that never fired is disarmed when it goes out
// of scope, so a test that expected no dialog can simply check fired().
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace davu::test {

class ModalHandler {
public:
    explicit ModalHandler(std::function<void(QWidget*)> act) : state_(std::make_shared<State>())
    {
        state_->act = std::move(act);
        state_->before = QApplication::activeModalWidget();
        state_->timer = new QTimer;
        state_->timer->setInterval(1);
        std::weak_ptr<State> weak = state_;
        QObject::connect(state_->timer, &QTimer::timeout, [weak] {
            auto s = weak.lock();
            if (!s || s->fired)
                return;
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == s->before)
                return;
            s->fired = true;
            s->timer->stop();
            s->act(w);
        });
        state_->timer->start();
    }
    // Never destroyed from inside its own action.
    ~ModalHandler() { delete state_->timer; }
    ModalHandler(const ModalHandler&) = delete;
    ModalHandler& operator=(const ModalHandler&) = delete;

    bool fired() const { return state_->fired; }

private:
    struct State {
        std::function<void(QWidget*)> act;
        QPointer<QWidget> before;
        QTimer* timer = nullptr;
        bool fired = false;
    };
    std::shared_ptr<State> state_;
};

// Text of a message box, then presses its OK (or its default) button.
inline std::function<void(QWidget*)> readAndClose(QString& text)
{
    return [&text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            text = box->text();
            QAbstractButton* b = box->button(QMessageBox::Ok);
            if (!b)
                b = box->defaultButton();
            if (b)
                b->click();
            else
                box->reject();
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            text = d->windowTitle();
            d->reject();
        }
    };
}

}  // namespace davu::test
