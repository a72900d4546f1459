// What the window asks of the desktop around it: message boxes, ending the
// program, showing a saved workbook, the pause after a write. Tests replace
// it with a scripted one that records every text and gives set answers.
#pragma once

#include <QString>

class QWidget;

class Desktop {
public:
    virtual ~Desktop() = default;

    // A message with one button 确定, no title of its own, no icon.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A question with the buttons 是 and 否; true for 是.
    virtual bool ask(QWidget* parent, const QString& text) = 0;
    // Ends the program once the running handler has returned.
    virtual void endProgram() = 0;
    // Opens a saved workbook in the desktop's spreadsheet program; false
    // when none could be started.
    virtual bool showWorkbook(const QString& path) = 0;
    // Blocks the window's thread for ms milliseconds. Keys typed meanwhile
    // wait in the queue; no events are handled.
    virtual void pause(int ms);
};

// The real desktop: modal boxes, QCoreApplication::exit, xdg-open.
class SystemDesktop : public Desktop {
public:
    void message(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& text) override;
    void endProgram() override;
    bool showWorkbook(const QString& path) override;
};
