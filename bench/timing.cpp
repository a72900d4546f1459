/*
 * Measures benchmark work as the median of repeated runs, timed in milliseconds. The one-function
 * medianMs hands an empty `before` to the two-function one, and engineMs times step() through that
 * same path. The QuietDesktop members count and log to stderr instead of showing anything.
 */
#include "timing.h"

#include "data/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace bench {

double medianMs(const std::function<void()>& f, int runs)
{
    return medianMs([] {}, f, runs);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper middle value: times {1, 2, 3, 4} give 3.
    return times[times.size() / 2];
}

double medianMs(const std::function<void()>& before, const std::function<void()>& f, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Runs before the timer starts, so its cost stays out of the timing.
        before();
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // A run of seconds says enough in three.
        if (i == 2 && median(times) > 1000) {
            break;
        }
    }
    return median(std::move(times));
}

void step(data::Connection& db, const QString& sql, const QList<QVariant>& values, int rows)
{
    data::Statement statement = db.prepare(sql);
    statement.bindAll(values);
    // The stepping is the whole work. With rows 0 the statement is prepared and bound but never
    // stepped.
    for (int n = 0; (rows < 0 || n < rows) && statement.step(); ++n) {
    }
}

double engineMs(data::Connection& db, const QString& sql, const QList<QVariant>& values, int rows)
{
    return medianMs([&] { step(db, sql, values, rows); });
}

void pressEnter(QWidget* box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(box, &press);
}

void QuietDesktop::message(QWidget*, const QString& text)
{
    ++messages;
    fprintf(stderr, "message: %s\n", qPrintable(text));
}

void QuietDesktop::endProgram()
{
    fprintf(stderr, "the program would end here\n");
}

void report(const QString& name, double oursMs, double engineMs)
{
    printf("%-40s ours %8.2f ms   engine %8.2f ms   ratio %5.2f\n", qPrintable(name), oursMs, engineMs,
           engineMs > 0 ? oursMs / engineMs : 0.0);
    fflush(stdout);
}

}  // namespace bench
