// What stands in the way of a fast book import: the engine inserting the
// 100,000 copies of the import benchmark's book file into the benchmark
// library in one transaction, under the program's own settings and under
// others, one change at a time: a larger page cache, normal synchronisation,
// fewer indexes on the catalogue, the barcode index without NOCASE, and an
// unencrypted copy of the catalogue.
//
//   cmake --build build --target bench_insert_variants && build/bench/bench_insert_variants [runs]
//
// Every variant works on the benchmark library's fresh copy and is undone
// before the next; the rows of each run are deleted again, untimed.
#include "data/database.h"
#include "seed.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 60000;

struct Variant {
    QString name;
    std::function<void(data::Connection&)> apply;  // untimed, before the runs
    std::function<void(data::Connection&)> undo;   // untimed, after them
    QString table = u"图书目录"_s;                 // where the rows go
};

// The copies of the import benchmark's book file: quantities 1, 1, 3.
std::vector<data::Values> copies(qint64 firstNumber)
{
    std::vector<data::Values> rows;
    const QString today = data::storedDate(QDate::currentDate());
    qint64 number = firstNumber;
    for (int i = 0; i < kLines; ++i) {
        const QString barcode = QString::number(9787500000000LL + i);
        const QString title = u"《导入基准之书第%1册》"_s.arg(i);
        const QString price = QString::number(10 + i % 50 + 0.5);
        for (int copy = 0; copy < (i % 3 == 2 ? 3 : 1); ++copy) {
            rows.push_back({number++, barcode, title, price, u"图书室"_s, today});
        }
    }
    return rows;
}

struct Span {
    double wall = 0;
    double cpu = 0;
};

Span insertAll(data::Connection& db, const QString& table, const std::vector<data::Values>& rows)
{
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    db.transaction([&] {
        // The table's name is one of this benchmark's constants.
        data::Statement insert = db.prepare(
            u"INSERT INTO "_s + table + u" (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s);
        for (const data::Values& values : rows) {
            insert.bindAll(values);
            insert.run();
            insert.reset();
        }
    });
    return {timer.nsecsElapsed() / 1e6, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
}

void dropIndexes(data::Connection& db, const QStringList& names)
{
    for (const QString& name : names) {
        db.exec(u"DROP INDEX "_s + name);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    data::Library library = bench::openBenchLibrary();
    data::Connection& db = *library.db;
    const std::vector<data::Values> rows = copies(db.scalar(u"SELECT max(序号) FROM 图书目录"_s).toLongLong() + 1);
    const QString plain = QDir(bench::benchDataDir()).filePath(u"plain.db"_s);
    printf("%zu copies into a catalogue of %lld, %d runs each; page cache %s, synchronous %s\n", rows.size(),
           db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong(), runs,
           qPrintable(db.scalar(u"PRAGMA cache_size"_s).toString()),
           qPrintable(db.scalar(u"PRAGMA synchronous"_s).toString()));

    const auto nothing = [](data::Connection&) {};
    const QStringList nullIndexes = {u"图书目录_阅览证"_s, u"图书目录_出借时间"_s};
    const QStringList allIndexes = {u"图书目录_条形码"_s, u"图书目录_阅览证"_s, u"图书目录_序号"_s,
                                    u"图书目录_出借时间"_s};
    const QStringList indexSql = {
        u"CREATE INDEX 图书目录_条形码 ON 图书目录 (条形码)"_s,
        u"CREATE INDEX 图书目录_阅览证 ON 图书目录 (阅览证)"_s,
        u"CREATE INDEX 图书目录_序号 ON 图书目录 (序号)"_s,
        u"CREATE INDEX 图书目录_出借时间 ON 图书目录 (出借时间)"_s,
    };
    const auto recreate = [&](const QStringList& names) {
        return [&, names](data::Connection& c) {
            for (const QString& sql : indexSql) {
                for (const QString& name : names) {
                    if (sql.contains(u' ' + name + u' ')) {
                        c.exec(sql);
                    }
                }
            }
        };
    };
    const std::vector<Variant> variants = {
        {u"as the program runs"_s, nothing, nothing},
        {u"page cache 256 MiB"_s, [](data::Connection& c) { c.exec(u"PRAGMA cache_size = -262144"_s); },
         [](data::Connection& c) { c.exec(u"PRAGMA cache_size = -32768"_s); }},
        {u"synchronous NORMAL"_s, [](data::Connection& c) { c.exec(u"PRAGMA synchronous = NORMAL"_s); },
         [](data::Connection& c) { c.exec(u"PRAGMA synchronous = FULL"_s); }},
        // A copy on the shelf has no card and no lend day, yet each of the
        // two indexes holds an entry for it.
        {u"without the 阅览证 index"_s, [](data::Connection& c) { c.exec(u"DROP INDEX 图书目录_阅览证"_s); },
         recreate({u"图书目录_阅览证"_s})},
        {u"阅览证 index over lent copies only"_s,
         [](data::Connection& c) {
             c.exec(u"DROP INDEX 图书目录_阅览证"_s);
             c.exec(u"CREATE INDEX 图书目录_阅览证 ON 图书目录 (阅览证) WHERE 阅览证 IS NOT NULL"_s);
         },
         [&](data::Connection& c) {
             c.exec(u"DROP INDEX 图书目录_阅览证"_s);
             recreate({u"图书目录_阅览证"_s})(c);
         }},
        {u"without the 出借时间 index"_s, [](data::Connection& c) { c.exec(u"DROP INDEX 图书目录_出借时间"_s); },
         recreate({u"图书目录_出借时间"_s})},
        {u"without the 阅览证 and 出借时间 indexes"_s, [&](data::Connection& c) { dropIndexes(c, nullIndexes); },
         recreate(nullIndexes)},
        {u"without the four catalogue indexes"_s, [&](data::Connection& c) { dropIndexes(c, allIndexes); },
         recreate(allIndexes)},
        {u"barcode index without NOCASE"_s,
         [](data::Connection& c) {
             c.exec(u"DROP INDEX 图书目录_条形码"_s);
             c.exec(u"CREATE INDEX 图书目录_条形码 ON 图书目录 (条形码 COLLATE BINARY)"_s);
         },
         [](data::Connection& c) {
             c.exec(u"DROP INDEX 图书目录_条形码"_s);
             c.exec(u"CREATE INDEX 图书目录_条形码 ON 图书目录 (条形码)"_s);
         }},
        // The same catalogue, indexes and settings in a file without a key.
        {u"unencrypted copy of the library"_s,
         [&](data::Connection& c) {
             // The connection opens files without creating them: an empty
             // file is an empty database.
             QFile(plain).open(QIODevice::WriteOnly);
             c.exec(u"ATTACH DATABASE ? AS plain KEY ''"_s, {plain});
             c.scalar(u"SELECT sqlcipher_export('plain')"_s);
             c.scalar(u"PRAGMA plain.journal_mode = WAL"_s);
             c.exec(u"PRAGMA plain.synchronous = FULL"_s);
             c.exec(u"PRAGMA plain.cache_size = -32768"_s);
         },
         [](data::Connection& c) { c.exec(u"DETACH DATABASE plain"_s); }, u"plain.图书目录"_s},
    };

    const qint64 lastId = db.scalar(u"SELECT max(ID) FROM 图书目录"_s).toLongLong();
    for (const Variant& v : variants) {
        v.apply(db);
        std::vector<double> wall, cpu;
        for (int i = 0; i < runs; ++i) {
            const Span s = insertAll(db, v.table, rows);
            wall.push_back(s.wall);
            cpu.push_back(s.cpu);
            db.exec(u"DELETE FROM "_s + v.table + u" WHERE ID > ?"_s, {lastId});
        }
        v.undo(db);
        printf("%-40s wall %8.1f ms   processor %8.1f ms\n", qPrintable(v.name), bench::median(wall),
               bench::median(cpu));
        fflush(stdout);
    }
    return 0;
}
