/*
 * Stands in for the desktop in tests: every message and question is recorded in order, questions
 * are answered from the answers list, and endings, shown workbooks and pauses are logged for the
 * test to read. The hooks onMessage, witness and duringPause let a test act or look at the window
 * at those moments; clear() resets all of it.
 */
#include "scripted_desktop.h"

namespace testing {

void ScriptedDesktop::message(QWidget*, const QString& text)
{
    // The hook runs before the text is appended, so inside it messages does not yet hold this
    // text.
    if (onMessage) {
        onMessage(text);
    }
    messages << text;
    if (witness) {
        witnessed << witness();
    }
}

bool ScriptedDesktop::ask(QWidget*, const QString& text)
{
    if (onMessage) {
        onMessage(text);
    }
    messages << text;
    questions << text;
    if (witness) {
        witnessed << witness();
    }
    // With no scripted answer the question is answered as 否 and counted.
    if (answers.isEmpty()) {
        ++unansweredQuestions;
        return false;
    }
    return answers.takeFirst();
}

void ScriptedDesktop::endProgram()
{
    ++endings;
}

bool ScriptedDesktop::showWorkbook(const QString& path)
{
    shownWorkbooks << path;
    messagesBeforeShown << messages.size();
    return showsWorkbooks;
}

void ScriptedDesktop::pause(int ms)
{
    pauses << ms;
    if (duringPause) {
        // The hook is cleared before it is called, so it runs once even if it pauses again.
        std::exchange(duringPause, nullptr)();
    }
    if (realPause) {
        Desktop::pause(ms);
    }
}

void ScriptedDesktop::clear()
{
    messages.clear();
    questions.clear();
    answers.clear();
    unansweredQuestions = 0;
    endings = 0;
    shownWorkbooks.clear();
    messagesBeforeShown.clear();
    showsWorkbooks = true;
    onMessage = nullptr;
    pauses.clear();
    duringPause = nullptr;
    witnessed.clear();
}

}  // namespace testing
