// A desktop for tests: records every message and question, answers the
// questions from a script, and counts endings, shown workbooks and pauses.
#pragma once

#include "ui/desktop.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace testing {

class ScriptedDesktop : public Desktop {
public:
    QStringList messages;         // every text shown, questions included, in order
    QStringList questions;        // the questions alone
    QList<bool> answers;          // answers to the coming questions, 是 = true
    int unansweredQuestions = 0;  // questions asked with no scripted answer (answered 否)
    int endings = 0;
    QStringList shownWorkbooks;
    QList<qsizetype> messagesBeforeShown;  // messages.size() when each workbook was shown
    bool showsWorkbooks = true;            // false: a desktop with no spreadsheet program
    QList<int> pauses;
    bool realPause = false;  // sleep for real, for the tests of the pause itself
    // Runs inside the next pause, between a write and the refresh of its
    // list, once; for tests of what happens when that list cannot be read.
    std::function<void()> duringPause;
    // When set, called as each message or question shows; what it returns
    // goes into `witnessed`, one entry per text, so that a test sees the
    // window as the user saw it then (a panel, a caption).
    std::function<QString()> witness;
    QStringList witnessed;
    // Runs at every message and question as it appears, with its text; for
    // tests of what the window shows behind a message.
    std::function<void(const QString&)> onMessage;

    void message(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& text) override;
    void endProgram() override;
    bool showWorkbook(const QString& path) override;
    void pause(int ms) override;

    // Forgets what was recorded so far.
    void clear();
};

}  // namespace testing
