// Opening the two entry pages on the benchmark library, and the program's
// start to its window shown.
//
//   cmake --build build --target bench_window qinghe && QT_QPA_PLATFORM=offscreen build/bench/bench_window
#include "books/book_page.h"
#include "data/database.h"
#include "data/library.h"
#include "form1.h"
#include "readers/reader_page.h"
#include "seed.h"
#include "timing.h"
#include "ui/desktop.h"
#include "ui/grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Starts the program runs times against dataDir with QINGHE_REPORT_START=quit and reads "window
// shown after N ms" from its standard error. Runs without that line are reported and left out, and
// process wall time is printed only for the first run, and only when it matched.
double startupMs(const QString& dataDir, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QINGHE_DATA_DIR"_s, dataDir);
        env.insert(u"QINGHE_REPORT_START"_s, u"quit"_s);
        program.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(QINGHE_EXE), {});
        program.waitForFinished(30000);
        const double wall = timer.nsecsElapsed() / 1e6;
        const QString out = QString::fromUtf8(program.readAllStandardError());
        const auto match = QRegularExpression(u"window shown after ([0-9.]+) ms"_s).match(out);
        if (!match.hasMatch()) {
            fprintf(stderr, "start-up run printed: %s\n", qPrintable(out));
            continue;
        }
        times.push_back(match.captured(1).toDouble());
        if (i == 0) {
            printf("%-40s %8.2f ms (whole process, first run)\n", "start-up, process wall time", wall);
        }
    }
    std::sort(times.begin(), times.end());
    // This is the median of the matched runs, with the upper middle taken for an even count: 11
    // runs give times[5]. It is -1 when no run matched.
    return times.empty() ? -1 : times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    data::Library library = bench::openBenchLibrary();
    bench::QuietDesktop desktop;
    Form1 form(*library.db, desktop, library.dataDir, 0);
    form.show();

    // Each call triggers the menu action and then repaints the grid at once, so the time includes
    // painting the first screen.
    auto showPage = [&](QAction* menu, Grid* grid) {
        return [menu, grid] {
            menu->trigger();
            grid->viewport()->repaint();
        };
    };
    const double books = bench::medianMs(showPage(form.tushuluru, form.bookPage().MSHFlexGrid1));
    // This is the engine's time for the page's own statement, read to the same 30 rows, as the
    // baseline.
    const double booksEngine = bench::engineMs(
        *library.db,
        u"SELECT 图书目录.序号, 图书目录.条形码, 图书目录.书名, 图书目录.金额, 图书目录.所有者,图书目录.录入日期 FROM 图书目录 ORDER BY 图书目录.序号 DESC"_s,
        {}, 30);
    bench::report(u"图书录入 to first screen (100,000 copies)"_s, books, booksEngine);

    const double readers = bench::medianMs(showPage(form.jieyuerenyuanluru, form.readerPage().MSHFlexGrid3));
    const double readersEngine = bench::engineMs(
        *library.db,
        u"SELECT 用户数据.序号, 用户数据.阅览证, 用户数据.姓名, 用户数据.性别, 用户数据.联系电话, 用户数据.地址 FROM 用户数据 order by ID desc"_s,
        {}, 30);
    bench::report(u"借阅人员录入 to first screen (20,000 readers)"_s, readers, readersEngine);

    // Opening the keyed file: the key derivation dominates the start. On a
    // copy of its own, for the window holds its folder's lock.
    const QString closed = [] { return bench::openBenchLibrary().dataDir; }();
    // The Library returned by each of the 11 opens is discarded straight away.
    const double open = bench::medianMs([&] { data::openLibrary(closed, QStringLiteral(QINGHE_CONFIG_DIR)); }, 11);
    printf("%-40s %8.2f ms (median; key derivation and the file's check)\n", "opening the database", open);

    // This uses the same separate copy the opens above used, not the folder the shown window
    // holds.
    const double start = startupMs(closed, 11);
    printf("%-40s %8.2f ms (median, from main() to the window shown)\n", "start-up", start);
    return 0;
}
