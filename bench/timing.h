// Timing for the benchmarks: medians of repeated runs, the engine's own time
// for a statement, and a desktop that never stops a benchmark to ask.
#pragma once

#include "ui/desktop.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace data {
class Connection;
}

namespace bench {

// The median of some timings.
double median(std::vector<double> times);
// The median of `runs` timings of f, in milliseconds; of three when they
// take seconds each.
double medianMs(const std::function<void()>& f, int runs = 21);
// As medianMs, with `before` run untimed ahead of each timing.
double medianMs(const std::function<void()>& before, const std::function<void()>& f, int runs);

// The engine's own time: the statement prepared, bound and stepped through
// the sqlite3 API on the open connection, to `rows` rows (a list's first
// screen) or to its end (rows < 0).
double engineMs(data::Connection& db, const QString& sql, const QList<QVariant>& values, int rows = -1);

// The desktop of a benchmark: answers every question with 是, never ends the
// program, never pauses, never starts a spreadsheet program to show a saved
// workbook (it says it did); counts the messages (a clean run shows none but
// an export's end message) and echoes them to stderr.
class QuietDesktop : public SystemDesktop {
public:
    int messages = 0;
    void message(QWidget* parent, const QString& text) override;
    bool ask(QWidget*, const QString&) override { return true; }
    void endProgram() override;
    bool showWorkbook(const QString&) override { return true; }
    void pause(int) override { }
};

// One statement through the engine: prepared, bound and stepped to `rows`
// rows, or to its end when rows < 0.
void step(data::Connection& db, const QString& sql, const QList<QVariant>& values, int rows = -1);

// Enter in a box, handled before this returns, as a scanner's Enter is.
void pressEnter(QWidget* box);

// Prints one line: name, our median, the engine's median, the ratio.
void report(const QString& name, double oursMs, double engineMs);

}  // namespace bench
