// The lending desk on the benchmark library, pause 0: a card scan, a lend
// scan and a return scan, each from Enter to the refreshed loan list, beside
// the engine's own time for the same statements.
//
//   cmake --build build --target bench_desk && QT_QPA_PLATFORM=offscreen build/bench/bench_desk
#include "circulation/lending.h"
#include "data/database.h"
#include "data/library.h"
#include "seed.h"
#include "timing.h"
#include "circulation/lending_page.h"
#include "form1.h"
#include "ui/grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
namespace sql = circulation::sql;

namespace {

constexpr int kRuns = 41;

QStringList column(data::Connection& db, const QString& statement)
{
    data::Statement s = db.prepare(statement);
    QStringList result;
    while (s.step()) {
        result << s.text(0);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    data::Library library = bench::openBenchLibrary();
    data::Connection& db = *library.db;
    bench::QuietDesktop desktop;
    Form1 form(db, desktop, library.dataDir, 0);
    form.show();
    form.tushuchujie_Click();
    QLineEdit* box = form.lendingPage().Text3;

    // The reader with the most loans, and barcodes whose copies are all on
    // the shelf: one set for the window, one for the engine.
    const QString card = db.scalar(u"SELECT 阅览证 FROM 借阅记录 GROUP BY 阅览证 ORDER BY count(*) DESC LIMIT 1"_s)
                             .toString();
    const QString otherCard = db.scalar(u"SELECT 阅览证 FROM 用户数据 WHERE 阅览证 <> ? LIMIT 1"_s, {card}).toString();
    const QStringList shelf = column(db, u"SELECT 条形码 FROM 图书目录 GROUP BY 条形码 "
                                         u"HAVING max(coalesce(阅览证, '')) = '' LIMIT %1"_s.arg(2 * kRuns));
    const qint64 loans = db.scalar(u"SELECT count(*) FROM 借阅记录 WHERE 阅览证 = ?"_s, {card}).toLongLong();
    printf("reader %s with %lld loans; %lld copies, %lld loans in all\n", qPrintable(card), loans,
           db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong(),
           db.scalar(u"SELECT count(*) FROM 借阅记录"_s).toLongLong());
    if (shelf.size() < 2 * kRuns) {
        qFatal("not enough barcodes on the shelf");
    }
    const QStringList ours = shelf.mid(0, kRuns);
    const QStringList engines = shelf.mid(kRuns, kRuns);
    const QDate today = QDate::currentDate();

    // ---------------------------------------------------------- card scan
    int flip = 0;
    const double cardScan = bench::medianMs([&] { box->setText(flip++ % 2 ? otherCard : card); },
                                            [&] { bench::pressEnter(box); }, kRuns);
    const double cardEngine = bench::engineMs(db, sql::reader, {card}) + bench::engineMs(db, sql::loanList, {card}, 30);

    box->setText(card);
    bench::pressEnter(box);

    // A scan through the window, timed from Enter to the refreshed list.
    auto scan = [&](const QString& barcode) {
        box->setText(barcode);
        QElapsedTimer timer;
        timer.start();
        bench::pressEnter(box);
        return timer.nsecsElapsed() / 1e6;
    };
    // The same statements through the engine, each write committed. Ours and
    // the engine's alternate, so that both meet the disk in the same mood.
    auto engineLend = [&](const QString& barcode) {
        QElapsedTimer timer;
        timer.start();
        // One transaction decides and acts, as the desk's scan does.
        db.exec(u"BEGIN IMMEDIATE"_s);
        bench::step(db, sql::barcodeExists, {barcode});
        bench::step(db, sql::heldCopy, {barcode, card});
        qint64 id = 0;
        {
            data::Statement copies = db.prepare(sql::copyList);
            copies.bind(1, barcode);
            while (copies.step() && id == 0) {
                if (copies.text(0).isEmpty()) {
                    id = copies.int64(6);
                }
            }
        }
        bench::step(db, sql::markLent, {card, today, id});
        bench::step(db, sql::addLoan, {card, barcode, today, id});
        db.exec(u"COMMIT"_s);
        bench::step(db, sql::loanList, {card}, 30);
        return timer.nsecsElapsed() / 1e6;
    };
    auto engineReturn = [&](const QString& barcode) {
        QElapsedTimer timer;
        timer.start();
        db.exec(u"BEGIN IMMEDIATE"_s);
        bench::step(db, sql::barcodeExists, {barcode});
        const qint64 id = db.scalar(sql::heldCopy, {barcode, card}).toLongLong();
        const qint64 loan = db.scalar(sql::openLoan, {id, card}).toLongLong();
        bench::step(db, sql::closeLoan, {today, loan});
        bench::step(db, sql::shelve, {id});
        db.exec(u"COMMIT"_s);
        bench::step(db, sql::loanList, {card}, 30);
        return timer.nsecsElapsed() / 1e6;
    };

    // ---------------------------------------------------------- lend scan
    std::vector<double> lendTimes, lendEngineTimes;
    for (int i = 0; i < kRuns; ++i) {
        lendTimes.push_back(scan(ours[i]));
        lendEngineTimes.push_back(engineLend(engines[i]));
    }
    if (form.lendingPage().Label18->text() != u"出借"_s) {
        qFatal("the lend scans did not lend");
    }

    // -------------------------------------------------------- return scan
    std::vector<double> returnTimes, returnEngineTimes;
    for (int i = 0; i < kRuns; ++i) {
        returnTimes.push_back(scan(ours[i]));
        returnEngineTimes.push_back(engineReturn(engines[i]));
    }
    if (form.lendingPage().Label18->text() != u"入库"_s) {
        qFatal("the return scans did not return");
    }

    // The floor under every write: one committed one-row change.
    const double commit = bench::medianMs(
        [&] {
            db.exec(u"BEGIN IMMEDIATE"_s);
            db.exec(u"UPDATE 用户数据 SET 地址 = 地址 WHERE 阅览证 = ?"_s, {card});
            db.exec(u"COMMIT"_s);
        },
        kRuns);

    bench::report(u"card scan to loan list"_s, cardScan, cardEngine);
    bench::report(u"lend scan to loan list"_s, bench::median(lendTimes), bench::median(lendEngineTimes));
    bench::report(u"return scan to loan list"_s, bench::median(returnTimes), bench::median(returnEngineTimes));
    printf("%-40s %8.2f ms (median; the disk's sync on commit)\n", "one-row commit alone", commit);
    if (desktop.messages > 0) {
        fprintf(stderr, "%d messages were shown: the figures are not of clean scans\n", desktop.messages);
        return 1;
    }
    return 0;
}
