// The benchmark library: one database that every benchmark measures on.
//
// 100,000 copies (about two per barcode, some barcodes with ten or more),
// 20,000 readers with Chinese names, 1,000,000 loans over five years of
// which 5% are open; copy IDs run far past 32767. Built once and cached; each
// benchmark works on a fresh copy of the cached file.
#pragma once

#include "ui/desktop.h"
#include "ui/startup.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace data {
class Connection;
}

namespace bench {

struct SeedOptions {
    int copies = 100000;
    int readers = 20000;
    int loans = 1000000;
    double openShare = 0.05;
    unsigned seed = 20150614;
};

// Fills an empty library. One transaction; a few seconds.
void seedLibrary(data::Connection& db, const SeedOptions& options = {});

// A fresh copy of the cached benchmark library in a temporary folder that
// lives as long as the process; the cache is built on first use in
// $QINGHE_BENCH_CACHE or build-bench-data/ beside the working directory.
startup::Library openBenchLibrary();
QString benchDataDir();  // the folder of the last openBenchLibrary()

// The median of some timings.
double median(std::vector<double> times);
// The median of `runs` timings of f, in milliseconds.
double medianMs(const std::function<void()>& f, int runs = 21);
// As medianMs, with `before` run untimed ahead of each timing.
double medianMs(const std::function<void()>& before, const std::function<void()>& f, int runs);

// The engine's own time: the statement prepared, bound and stepped through
// the sqlite3 API on the open connection, to `rows` rows (a list's first
// screen) or to its end (rows < 0).
double engineMs(data::Connection& db, const QString& sql, const QList<QVariant>& values, int rows = -1);

// The desktop of a benchmark: answers every question with 是, never ends the
// program, never pauses; counts the messages (a clean run shows none) and
// echoes them to stderr.
class QuietDesktop : public SystemDesktop {
public:
    int messages = 0;
    void message(QWidget* parent, const QString& text) override;
    bool ask(QWidget*, const QString&) override { return true; }
    void endProgram() override;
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
