// RecordingWindowPort: a WindowPort for tests that records everything the
// session modules tell the main window (caption, status panels, labels, enabled
// flags, option-group resets, warnings, errors, busy depth, termination) and
// answers sign-on prompts from a queue the test fills. Header-only.
#pragma once

#include "data/windowport.h"

#include <QMap>
#include <QStringList>
#include <deque>

namespace davu::test {

class RecordingWindowPort : public WindowPort {
public:
    struct PromptAnswer {
        bool ok = true;  // false: the user cancelled the prompt
        QString user;
        QString password;
    };

    QString caption;
    QStringList captions;                 // every caption set, in order
    QMap<int, QString> panels;            // status bar panels by index
    QMap<int, QStringList> panelHistory;  // every text set per panel, in order
    int repaints = 0;
    QMap<QString, QString> labels;
    QMap<QString, bool> enabled;
    QStringList optionGroupResets;
    int busyDepth = 0;  // currently open setBusy(true) calls
    int busyCalls = 0;  // setBusy(true) calls in all
    QStringList warnings;
    QStringList errors;
    bool terminated = false;
    std::deque<PromptAnswer> promptAnswers;  // an empty queue cancels the prompt
    int prompts = 0;

    void setCaption(const QString& text) override
    {
        caption = text;
        captions << text;
    }
    void setStatusPanel(int index, const QString& text) override
    {
        panels[index] = text;
        panelHistory[index] << text;
    }
    void repaintNow() override { ++repaints; }
    void setLabel(const QString& control, const QString& text) override { labels[control] = text; }
    void setControlEnabled(const QString& control, bool on) override { enabled[control] = on; }
    void resetOptionGroup(const QString& control) override { optionGroupResets << control; }
    void setBusy(bool busy) override
    {
        if (busy) {
            ++busyDepth;
            ++busyCalls;
        } else {
            --busyDepth;
        }
    }
    void showWarning(const QString& text) override { warnings << text; }
    void showError(const QString& text) override { errors << text; }
    bool promptSignOn(QString& user, QString& password) override
    {
        ++prompts;
        if (promptAnswers.empty())
            return false;
        const PromptAnswer a = promptAnswers.front();
        promptAnswers.pop_front();
        if (!a.ok)
            return false;
        user = a.user;
        password = a.password;
        return true;
    }
    void terminate() override { terminated = true; }

    // Convenience for tests: the enabled flag of a control, false when never set.
    bool isEnabled(const QString& control) const { return enabled.value(control, false); }
};

}  // namespace davu::test
