// The query page on the benchmark library: three lists to their first screen
// beside the engine's own time for the same statement, and the purge of the
// returned loans beside one DELETE of the same rows.
//
//   cmake --build build --target bench_queries
//   QT_QPA_PLATFORM=offscreen build/bench/bench_queries
//
// The program never gathers the engine's statistics (ANALYZE), so the lists
// run on a copy without them, as a library's own file is;
// QINGHE_BENCH_KEEP_STATS=1 keeps those of the seeding tool.
// QINGHE_BENCH_PLANS=1 also prints the engine's plan of each statement.
#include "data/database.h"
#include "data/library.h"
#include "data/settings.h"
#include "queries/query_page.h"
#include "seed.h"
#include "timing.h"
#include "ui/desktop.h"
#include "form1.h"
#include "ui/grid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers every question with 是, shows nothing, never pauses.
class QuietDesktop : public SystemDesktop {
public:
    int messages = 0;
    void message(QWidget*, const QString&) override { ++messages; }
    bool ask(QWidget*, const QString&) override { return true; }
    void pause(int) override { }
};

constexpr int kFirstScreen = 30;

void printPlan(data::Connection& db, const queries::Query& query)
{
    if (qEnvironmentVariableIsEmpty("QINGHE_BENCH_PLANS")) {
        return;
    }
    data::Statement plan = db.prepare(u"EXPLAIN QUERY PLAN "_s + query.sql);
    plan.bindAll(query.values);
    while (plan.step()) {
        printf("    plan: %s\n", qPrintable(plan.text(3)));
    }
}

// The page's current query as plainly written; the grid reads the same rows
// by the route the search calls for.
queries::Query currentQuery(Form1& form)
{
    return *queries::pageQuery(form.queryPage().inputs());
}

const char* routeName(queries::Route route)
{
    switch (route) {
    case queries::Route::Plain: return "plain";
    case queries::Route::ReadersFirst: return "readers first";
    case queries::Route::LendDay: return "by lend day";
    case queries::Route::ListOrder: return "in list order";
    case queries::Route::ListOrderFromFirstDay: return "in list order from the first day";
    }
    return "?";
}

// One trigger of the page to its first screen painted, beside the engine
// stepping the same statement to the same number of rows.
void measureList(Form1& form, data::Connection& db, const QString& name, const std::function<void()>& trigger)
{
    auto ours = [&] {
        trigger();
        form.queryPage().MSHFlexGrid4->viewport()->repaint();
    };
    ours();  // sets 查询方式 and warms the page cache for both sides alike
    const queries::Query query = currentQuery(form);
    printPlan(db, query);
    const double oursMs = bench::medianMs(ours);
    const double engineMs = bench::engineMs(db, query.sql, query.values, kFirstScreen);
    bench::report(name, oursMs, engineMs);
    printf("    read %s\n", routeName(queries::routeFor(db, form.queryPage().inputs())));
}

// The purge on a fresh copy of the library each run, the copy untimed.
void measurePurge()
{
    constexpr int kRuns = 5;
    std::unique_ptr<data::Library> library;
    std::unique_ptr<QuietDesktop> desktop;
    std::unique_ptr<Form1> form;
    auto freshCopy = [&] {
        form.reset();
        library.reset();
        if (!QFile::remove(QDir(bench::benchDataDir()).filePath(data::databaseFileName()))) {
            // The first call has no earlier copy to remove.
        }
        library = std::make_unique<data::Library>(bench::openBenchLibrary());
        desktop = std::make_unique<QuietDesktop>();
        form = std::make_unique<Form1>(*library->db, *desktop, library->dataDir, 0);
    };

    freshCopy();
    const qint64 returned = library->db
                                ->scalar(
                                    u"SELECT count(*) FROM 借阅记录 WHERE 入库时间 IS NOT NULL AND 入库时间 <> ''"_s)
                                .toLongLong();
    const qint64 all = library->db->scalar(u"SELECT count(*) FROM 借阅记录"_s).toLongLong();

    const double oursMs = bench::medianMs(
        freshCopy, [&] { form->queryPage().Command18_Click(); }, kRuns);
    const qint64 left = library->db->scalar(u"SELECT count(*) FROM 借阅记录"_s).toLongLong();
    if (left != all - returned || desktop->messages != 1) {
        fprintf(stderr, "purge went wrong: %lld loans left of %lld\n", left, all);
    }
    const double engineMs = bench::medianMs(
        freshCopy,
        [&] {
            data::Statement purge = library->db->prepare(queries::sql::purge);
            purge.run();
        },
        kRuns);
    bench::report(u"purge of %1 returned loans (of %2)"_s.arg(returned).arg(all), oursMs, engineMs);
    form.reset();
    library.reset();
    QFile::remove(QDir(bench::benchDataDir()).filePath(data::databaseFileName()));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    {
        data::Library library = bench::openBenchLibraryAsKept();
        data::Connection& db = *library.db;
        QuietDesktop desktop;
        Form1 form(db, desktop, library.dataDir, 0);
        form.show();
        form.jieyueqingkuang_Click();

        measureList(form, db, u"所有书籍 to first screen"_s, [&] { form.queryPage().Command11_Click(); });

        for (const QString& name : {u"王芳"_s, u"张"_s, u"某某某"_s}) {
            form.queryPage().Text10->setText(name);
            const qint64 loans =
                db.scalar(u"SELECT count(*) FROM 用户数据 JOIN 借阅记录 ON 用户数据.阅览证 = 借阅记录.阅览证 "
                          u"WHERE 用户数据.姓名 LIKE ?"_s,
                          {u"%"_s + name + u"%"_s})
                    .toLongLong();
            measureList(form, db, u"name search %1 (%2 loans) to first screen"_s.arg(name).arg(loans),
                        [&] { bench::pressEnter(form.queryPage().Text10); });
        }

        for (const QDate& month : {QDate(2023, 3, 1), QDate(2025, 11, 1)}) {
            form.queryPage().Calendar1_Click(month);
            form.queryPage().Calendar2_Click(month.addMonths(1).addDays(-1));
            const qint64 loans = db.scalar(u"SELECT count(*) FROM 借阅记录 WHERE 出借时间 >= ? AND 出借时间 < ?"_s,
                                           {month, month.addMonths(1)})
                                     .toLongLong();
            measureList(
                form, db,
                u"date search %1-%2 (%3 loans) to first screen"_s.arg(month.year()).arg(month.month()).arg(loans),
                [&] { form.queryPage().Command17_Click(); });
        }

        form.queryPage().Calendar1_Click(QDate(2023, 1, 1));
        form.queryPage().Calendar2_Click(QDate(2023, 12, 31));
        measureList(form, db, u"date search 2023 (a year) to first screen"_s, [&] { form.queryPage().Command17_Click(); });
        form.queryPage().Calendar1_Click(QDate(2000, 1, 1));
        form.queryPage().Calendar2_Click(QDate(2030, 12, 31));
        measureList(form, db, u"date search 2000-2030 (every loan) to first screen"_s,
                    [&] { form.queryPage().Command17_Click(); });
        form.queryPage().Text9->setText(u"没有这本书"_s);
        measureList(form, db, u"title nobody has to first screen"_s, [&] { bench::pressEnter(form.queryPage().Text9); });

        if (desktop.messages != 0) {
            fprintf(stderr, "a list showed %d messages\n", desktop.messages);
        }
        QFile::remove(QDir(library.dataDir).filePath(data::databaseFileName()));
    }
    measurePurge();
    return 0;
}
