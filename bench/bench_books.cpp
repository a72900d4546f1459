// The book page on the benchmark library (100,000 copies), pause 0: adding a
// copy, modifying one and deleting the oldest copy (which renumbers all the
// others), each from the click to the refreshed grid, beside the engine's own
// time for the same statements.
//
//   cmake --build build --target bench_books && QT_QPA_PLATFORM=offscreen build/bench/bench_books
//
// Two settings of the engine change what a small write costs, and are there
// to compare with the program's own settings: QINGHE_BENCH_JOURNAL=wal (a
// write-ahead log with normal synchronisation) and QINGHE_BENCH_CACHE_KB=n
// (a page cache of n KiB).
#include "data/database.h"
#include "data/library.h"
#include "data/tables.h"
#include "seed.h"
#include "timing.h"
#include "ui/desktop.h"
#include "books/book_page.h"
#include "books/catalogue.h"
#include "form1.h"
#include "ui/grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 21;

// The engine runs the catalogue's own statements.
const QString& kCount = books::sql::count;
const QString& kInsert = books::sql::addCopy;
const QString& kUpdate = books::sql::modifyCopy;
const QString& kDelete = books::sql::deleteCopy;
const QString& kRenumber = books::sql::renumberAfter;
const QString& kGrid = books::sql::catalogueList;

// bench::medianMs over kRuns runs, each part told the run's number.
template <typename Before, typename F>
double timed(Before&& before, F&& f)
{
    int i = 0;
    return bench::medianMs([&] { before(i); }, [&] { f(i++); }, kRuns);
}

void fillBoxes(Form1& form, int i)
{
    form.bookPage().Text1[0]->setText(u"BENCH-%1"_s.arg(i));
    form.bookPage().Text1[1]->setText(u"基准测试之书%1"_s.arg(i));
    form.bookPage().Text1[2]->setText(u"12.50"_s);
    form.bookPage().Text1[3]->setText(u"图书室"_s);
}

qint64 count(data::Connection& db)
{
    return db.scalar(kCount).toLongLong();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    data::Library library = bench::openBenchLibrary();
    data::Connection& db = *library.db;
    // The durability setting decides what a commit costs: with the rollback
    // journal and full synchronisation every commit waits for the disk
    // several times.
    if (qEnvironmentVariable("QINGHE_BENCH_JOURNAL") == u"wal"_s) {
        db.scalar(u"PRAGMA journal_mode = WAL"_s);
        db.exec(u"PRAGMA synchronous = NORMAL"_s);
    }
    // Decrypting a page costs more than reading it: a count over the
    // catalogue's smallest index is cheap only while its pages stay cached.
    if (const int kb = qEnvironmentVariableIntValue("QINGHE_BENCH_CACHE_KB"); kb > 0) {
        db.exec(u"PRAGMA cache_size = -%1"_s.arg(kb));
    }
    bench::QuietDesktop desktop;
    Form1 form(db, desktop, library.dataDir, 0);
    form.show();
    form.tushuluru_Click();
    Grid* grid = form.bookPage().MSHFlexGrid1;
    const QDate today = QDate::currentDate();
    printf("%lld copies; journal %s, synchronous %s, cache %s\n", count(db),
           qPrintable(db.scalar(u"PRAGMA journal_mode"_s).toString()),
           qPrintable(db.scalar(u"PRAGMA synchronous"_s).toString()),
           qPrintable(db.scalar(u"PRAGMA cache_size"_s).toString()));
    {
        data::Statement plan = db.prepare(u"EXPLAIN QUERY PLAN "_s + kCount);
        while (plan.step()) {
            printf("count: %s\n", qPrintable(plan.text(3)));
        }
    }

    // ------------------------------------------------------------------ add
    const double add = timed([&](int i) { fillBoxes(form, i); }, [&](int) { form.bookPage().Command1->click(); });
    const double addEngine = timed(
        [](int) {},
        [&](int i) {
            db.exec(u"BEGIN IMMEDIATE"_s);
            const qint64 next = data::nextNumber(db, data::NumberedTable::Catalogue);
            bench::step(db, kInsert, {next, u"ENGINE-%1"_s.arg(i), u"《基准》"_s, u"12.50"_s, u"图书室"_s, today});
            count(db);
            db.exec(u"COMMIT"_s);
            bench::step(db, kGrid, {}, 30);
        });
    // The insert alone, without the numbering and the count.
    const double insertEngine = timed(
        [](int) {},
        [&](int i) {
            bench::step(db, kInsert, {0, u"ENGINE-X%1"_s.arg(i), u"《基准》"_s, u"12.50"_s, u"图书室"_s, today});
        });
    db.exec(u"DELETE FROM 图书目录 WHERE 序号 = 0"_s);

    // --------------------------------------------------------------- modify
    // A copy in the middle of the catalogue, picked in the grid.
    const double modify = timed(
        [&](int i) {
            grid->setRow(40);
            fillBoxes(form, 100 + i);
        },
        [&](int) { form.bookPage().Command2->click(); });
    const qint64 middle = count(db) / 2;
    const double modifyEngine = timed(
        [](int) {},
        [&](int i) {
            bench::step(db, kUpdate, {u"ENGINE-M%1"_s.arg(i), u"《基准》"_s, u"12.50"_s, u"图书室"_s, today, middle});
            bench::step(db, kGrid, {}, 30);
        });
    const double updateEngine = timed(
        [](int) {},
        [&](int i) {
            bench::step(db, kUpdate, {u"ENGINE-M%1"_s.arg(i), u"《基准》"_s, u"12.50"_s, u"图书室"_s, today, middle});
        });

    // ------------------------------------------------------- delete oldest
    // The oldest copy stands in the last row: the user scrolled there.
    const qint64 before = count(db);
    const double remove = timed([&](int) { grid->setRow(grid->Rows() - 1); }, [&](int) { form.bookPage().Command5->click(); });
    if (count(db) != before - kRuns || db.scalar(u"SELECT max(序号) FROM 图书目录"_s).toLongLong() != before - kRuns) {
        qFatal("the deletes did not renumber the catalogue");
    }

    // The engine: the renumbering UPDATE alone (the goal's yardstick),
    // undone untimed after each run so that every run renumbers the same
    // copies.
    const qint64 oldestId = db.scalar(u"SELECT ID FROM 图书目录 WHERE 序号 = 1"_s).toLongLong();
    const QString undo = u"UPDATE 图书目录 SET 序号 = 序号 + 1 WHERE ID <> ?"_s;
    const double renumberEngine = timed(
        [&](int i) {
            if (i > 0)
                bench::step(db, undo, {oldestId});
        },
        [&](int) { bench::step(db, kRenumber, {1}); });
    bench::step(db, undo, {oldestId});
    if (db.scalar(u"SELECT count(DISTINCT 序号) || '/' || max(序号) FROM 图书目录"_s).toString()
        != u"%1/%1"_s.arg(count(db))) {
        qFatal("the engine's runs did not leave the numbering whole");
    }
    // The delete's statements in full: delete, renumber, count, first screen.
    const double deleteEngine = timed([](int) {},
                                      [&](int) {
                                          db.exec(u"BEGIN IMMEDIATE"_s);
                                          bench::step(db, kDelete, {1});
                                          bench::step(db, kRenumber, {1});
                                          count(db);
                                          db.exec(u"COMMIT"_s);
                                          bench::step(db, kGrid, {}, 30);
                                      });
    // Reading the whole list, as the grid must to show the last row.
    const double wholeList = timed([](int) {}, [&](int) { bench::step(db, kGrid, {}); });

    // The grid's part of a delete of the oldest copy: read the list again
    // and bring its last row into view.
    const double gridToLastRow = timed([](int) {},
                                       [&](int) {
                                           grid->refresh();
                                           grid->setTopRow(int(count(db)));
                                       });

    // Where the time of a small write goes.
    const double countEngine = timed([](int) {}, [&](int) { count(db); });
    const double screenEngine = timed([](int) {}, [&](int) { bench::step(db, kGrid, {}, 30); });
    const qint64 newestId = db.scalar(u"SELECT max(ID) FROM 图书目录"_s).toLongLong();
    const double oneRowWrite = timed(
        [](int) {},
        [&](int i) {
            bench::step(db, u"UPDATE 图书目录 SET 金额 = ? WHERE ID = ?"_s, {QString::number(i), newestId});
        });

    printf("%lld copies after the runs\n", count(db));
    bench::report(u"add: click to refreshed grid"_s, add, addEngine);
    bench::report(u"add, beside the INSERT alone"_s, add, insertEngine);
    bench::report(u"modify: click to refreshed grid"_s, modify, modifyEngine);
    bench::report(u"modify, beside the UPDATE alone"_s, modify, updateEngine);
    bench::report(u"delete oldest, beside the renumbering"_s, remove, renumberEngine);
    bench::report(u"delete oldest: all its statements"_s, remove, deleteEngine);
    bench::report(u"(whole list read, for the last row)"_s, wholeList, wholeList);
    bench::report(u"(grid: refresh, scroll to the last row)"_s, gridToLastRow, wholeList);
    bench::report(u"(engine: count of copies)"_s, countEngine, countEngine);
    bench::report(u"(engine: first screen of the grid)"_s, screenEngine, screenEngine);
    bench::report(u"(engine: one-row write committed)"_s, oneRowWrite, oneRowWrite);
    printf("goals: delete within 2x the renumbering (%.2f), add %.2f ms and modify %.2f ms under 10 ms\n",
           remove / renumberEngine, add, modify);
    if (desktop.messages > 0) {
        fprintf(stderr, "%d messages were shown: the figures are not of clean operations\n", desktop.messages);
        return 1;
    }
    return 0;
}
