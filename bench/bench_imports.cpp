// The two imports on the benchmark library (100,000 copies, 20,000 readers):
// a book file of 60,000 lines (quantities 1 to 3, 100,000 copies) and a
// reader file of 20,000 lines, each read, checked and written in one
// transaction: by the plain functions, and on the window from the click on
// the button to the refreshed grid (pause 0, the question answered 是).
// Beside them: the codec opening the same file on its own plus the engine
// inserting the same rows in one transaction.
//
//   cmake --build build --target bench_imports && QT_QPA_PLATFORM=offscreen build/bench/bench_imports
//
// The runs interleave ours with the codec and the engine (see run()); each
// run's rows are deleted again, untimed, before the next write.
#include "books/book_import.h"
#include "books/book_page.h"
#include "data/database.h"
#include "data/settings.h"
#include "form1.h"
#include "readers/reader_import.h"
#include "readers/reader_page.h"
#include "seed.h"
#include "sheets/workbook.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 7;
constexpr int kBookLines = 60000;
constexpr int kReaderLines = 20000;

const QString kInsertCopy =
    u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s;
const QString kInsertReader =
    u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s;

void fail(const QString& what)
{
    qFatal("%s", qPrintable(what));
}

void save(const sheets::Workbook& book, const QString& path)
{
    if (const sheets::Status st = book.save(path); !st) {
        fail(st.error().message);
    }
}

// Barcodes as ISBN numbers, titles, prices shown with two decimals; the
// quantities 1, 1, 3 over and over (a few written as "3本"), 100,000 copies.
void writeBookFile(const QString& path)
{
    sheets::Workbook book = sheets::Workbook::createEmpty();
    sheets::Sheet sheet = book.activeSheet();
    const QStringList header = books::importHeader();
    for (int c = 0; c < header.size(); ++c) {
        (void)sheet.setText(1, c + 1, header[c]);
    }
    for (int i = 0; i < kBookLines; ++i) {
        const int row = i + 2;
        (void)sheet.setNumber(row, 1, 9787500000000.0 + i);
        (void)sheet.setText(row, 2, u"导入基准之书第%1册"_s.arg(i));
        (void)sheet.setNumber(row, 3, 10 + i % 50 + 0.5);
        (void)sheet.setNumberFormat(row, 3, u"0.00"_s);
        (void)sheet.setText(row, 4, u"图书室"_s);
        const int quantity = i % 3 == 2 ? 3 : 1;
        if (i % 100 == 2) {
            (void)sheet.setText(row, 5, u"%1本"_s.arg(quantity));
        } else {
            (void)sheet.setNumber(row, 5, quantity);
        }
    }
    save(book, path);
}

// Cards the benchmark library does not hold (it has 10001 to 30000), half of
// them typed as numbers; names, sexes, phone numbers as numbers, addresses.
void writeReaderFile(const QString& path)
{
    sheets::Workbook book = sheets::Workbook::createEmpty();
    sheets::Sheet sheet = book.activeSheet();
    const QStringList header = readers::importHeader();
    for (int c = 0; c < header.size(); ++c) {
        (void)sheet.setText(1, c + 1, header[c]);
    }
    for (int i = 0; i < kReaderLines; ++i) {
        const int row = i + 2;
        if (i % 2 == 0) {
            (void)sheet.setNumber(row, 1, 40001 + i);
        } else {
            (void)sheet.setText(row, 1, QString::number(40001 + i));
        }
        (void)sheet.setText(row, 2, u"导入者%1"_s.arg(i));
        (void)sheet.setText(row, 3, i % 2 ? u"女"_s : u"男"_s);
        (void)sheet.setNumber(row, 4, 13800000000.0 + i);
        (void)sheet.setText(row, 5, u"新区%1栋%2号"_s.arg(i % 40).arg(i % 300));
    }
    save(book, path);
}

qint64 maxId(data::Connection& db, const QString& table)
{
    // Table names are this benchmark's own constants.
    return db.scalar(u"SELECT ifnull(max(ID), 0) FROM "_s + table).toLongLong();
}

// The engine on its own: one prepared statement, every row bound and
// stepped, in one transaction.
void insertAll(data::Connection& db, const QString& sql, const std::vector<data::Values>& rows)
{
    db.transaction([&] {
        data::Statement insert = db.prepare(sql);
        for (const data::Values& values : rows) {
            insert.bindAll(values);
            insert.run();
            insert.reset();
        }
    });
}

// Wall time and the process's processor time of one call, in milliseconds.
// On a machine shared with other work the wall time swings with the load;
// the processor time shows what the work itself costs.
struct Span {
    double wall = 0;
    double cpu = 0;
    Span operator+(const Span& o) const { return {wall + o.wall, cpu + o.cpu}; }
};

Span timed(const std::function<void()>& f)
{
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    f();
    return {timer.nsecsElapsed() / 1e6, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
}

Span median(const std::vector<Span>& spans)
{
    std::vector<double> wall, cpu;
    for (const Span& s : spans) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    return {bench::median(wall), bench::median(cpu)};
}

// One import measured. The runs interleave: each times our import (reading
// and checking the file, then writing), then the codec opening the file on
// its own, then the engine inserting the same rows, so that a busy machine
// weighs on all of them alike. The rows written are dropped, untimed,
// before every write.
struct Measure {
    data::Connection* db;
    QString name;
    QString path;                                  // the import file
    std::function<void()> drop;                    // deletes what the runs wrote
    std::function<std::function<void()>()> check;  // reads and checks; gives the write to run
    std::function<void()> beforeClick;             // untimed: what the user does before the click
    std::function<void()> click;                   // the click that runs the import on the window
    QString insert;                                // the engine's statement
    std::vector<data::Values> rows;                // and its rows
};

void report(const QString& name, const std::vector<Span>& ours, const std::vector<Span>& theirs)
{
    const Span o = median(ours), t = median(theirs);
    bench::report(name, o.wall, t.wall);
    printf("    processor time: ours %.1f ms, codec and engine %.1f ms, ratio %.2f\n", o.cpu, t.cpu,
           t.cpu > 0 ? o.cpu / t.cpu : 0.0);
}

void run(const Measure& m)
{
    std::vector<Span> check, write, ours, window, codec, engine, theirs;
    for (int i = 0; i < kRuns; ++i) {
        m.drop();
        std::function<void()> writeImport;
        check.push_back(timed([&] { writeImport = m.check(); }));
        write.push_back(timed(writeImport));
        ours.push_back(check.back() + write.back());
        m.drop();
        m.beforeClick();
        window.push_back(timed(m.click));
        m.drop();
        codec.push_back(timed([&] {
            if (!sheets::Workbook::openFile(m.path)) {
                fail(u"the codec cannot read "_s + m.path);
            }
        }));
        engine.push_back(timed([&] { insertAll(*m.db, m.insert, m.rows); }));
        theirs.push_back(codec.back() + engine.back());
    }
    m.drop();
    report(m.name + u", click to grid"_s, window, theirs);
    report(m.name + u", functions alone"_s, ours, theirs);
    const Span c = median(check), w = median(write), r = median(codec), e = median(engine);
    printf("    medians, wall (processor): check %.1f (%.1f) ms, write %.1f (%.1f) ms; codec opening the file "
           "%.1f (%.1f) ms, engine inserting %.1f (%.1f) ms\n",
           c.wall, c.cpu, w.wall, w.cpu, r.wall, r.cpu, e.wall, e.cpu);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    data::Library library = bench::openBenchLibrary();
    data::Connection& db = *library.db;
    const QString dir = bench::benchDataDir();
    bench::QuietDesktop desktop;
    Form1 form(db, desktop, dir, 0);
    form.show();
    const QString bookPath = QDir(dir).filePath(data::bookImportFileName());
    const QString readerPath = QDir(dir).filePath(data::readerImportFileName());
    writeBookFile(bookPath);
    writeReaderFile(readerPath);
    const QDate today = QDate::currentDate();
    printf("library: %lld copies, %lld readers; book file %.1f MB, reader file %.1f MB\n",
           db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong(),
           db.scalar(u"SELECT count(*) FROM 用户数据"_s).toLongLong(), QFileInfo(bookPath).size() / 1e6,
           QFileInfo(readerPath).size() / 1e6);

    // ---------------------------------------------------------------- books
    const books::BookImport checked = books::checkBookImport(dir);
    if (!checked.ok()) {
        fail(checked.refusal);
    }
    std::vector<data::Values> copies;
    qint64 number = db.scalar(u"SELECT max(序号) FROM 图书目录"_s).toLongLong();
    for (const books::ImportLine& line : checked.lines) {
        for (qint64 copy = 0; copy < line.copies; ++copy) {
            copies.push_back({++number, line.条形码, line.书名, line.金额, line.所有者, today});
        }
    }
    const qint64 lastCopy = maxId(db, u"图书目录"_s);
    form.tushuluru_Click();
    run({&db, u"book import: %1 lines, %2 copies"_s.arg(checked.lines.size()).arg(checked.copies), bookPath,
         [&] {
             // The grid lets go of its reading first, as every write's does.
             form.bookPage().releaseList();
             db.exec(u"DELETE FROM 图书目录 WHERE ID > ?"_s, {lastCopy});
         },
         [&]() -> std::function<void()> {
             auto import = std::make_shared<books::BookImport>(books::checkBookImport(dir));
             if (!import->ok()) {
                 fail(import->refusal);
             }
             return [&db, import, today] { books::writeBookImport(db, *import, today); };
         },
         [&] { form.bookPage().Command12->click(); }, [&] { form.Command19->click(); }, kInsertCopy, copies});

    // -------------------------------------------------------------- readers
    readers::ReaderImport read = readers::readReaderImport(dir);
    readers::checkReaderImport(db, read);
    if (!read.ok()) {
        fail(read.refusal);
    }
    std::vector<data::Values> readerRows;
    number = db.scalar(u"SELECT max(序号) FROM 用户数据"_s).toLongLong();
    for (const readers::ImportLine& line : read.lines) {
        readerRows.push_back({++number, line.阅览证, line.姓名, line.性别, line.联系电话, line.地址});
    }
    const qint64 lastReader = maxId(db, u"用户数据"_s);
    form.jieyuerenyuanluru_Click();
    run({&db, u"reader import: %1 lines"_s.arg(read.lines.size()), readerPath,
         [&] {
             form.readerPage().releaseList();
             db.exec(u"DELETE FROM 用户数据 WHERE ID > ?"_s, {lastReader});
         },
         [&]() -> std::function<void()> {
             auto import = std::make_shared<readers::ReaderImport>(readers::readReaderImport(dir));
             readers::checkReaderImport(db, *import);
             if (!import->ok()) {
                 fail(import->refusal);
             }
             return [&db, import] { readers::writeReaderImport(db, *import); };
         },
         [] {}, [&] { form.readerPage().Command13->click(); }, kInsertReader, readerRows});
    // A clean run shows one message per reader import, its closing one, and
    // none for the books.
    if (desktop.messages != kRuns) {
        fail(u"the window showed %1 messages"_s.arg(desktop.messages));
    }
    return 0;
}
