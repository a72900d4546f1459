/*
 * Fills a library's catalogue (图书目录), readers (用户数据) and loans (借阅记录) with seeded random rows in
 * one transaction, then gathers statistics. openBenchLibrary keeps one seeded file in a cache
 * folder, seeds it again when its version file does not match kSeedVersion, and gives each caller
 * its own copy in a new temporary folder. openBenchLibraryAsKept drops the statistics from that
 * copy, and benchDataDir names the folder of the most recent copy, so both depend on
 * openBenchLibrary having run first.
 */
#include "seed.h"

#include "data/database.h"
#include "data/library.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

const QStringList kSurnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"黄"_s,
                               u"赵"_s, u"吴"_s, u"周"_s, u"徐"_s, u"孙"_s, u"马"_s, u"朱"_s,
                               u"胡"_s, u"郭"_s, u"何"_s, u"高"_s, u"林"_s, u"罗"_s};
const QStringList kGiven = {u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s,   u"静"_s,   u"丽"_s,   u"强"_s,   u"磊"_s,  u"军"_s,
                            u"洋"_s, u"勇"_s, u"艳"_s, u"杰"_s,   u"娟"_s,   u"涛"_s,   u"明"_s,   u"超"_s,  u"秀英"_s,
                            u"霞"_s, u"平"_s, u"刚"_s, u"桂英"_s, u"子涵"_s, u"欣怡"_s, u"浩然"_s, u"雨桐"_s};
const QStringList kWords = {u"春天"_s, u"数学"_s, u"故事"_s, u"科学"_s, u"童话"_s, u"历史"_s, u"星空"_s, u"海洋"_s,
                            u"诗词"_s, u"语文"_s, u"地理"_s, u"动物"_s, u"植物"_s, u"英语"_s, u"画册"_s, u"百科"_s};

const QDate kFirstDay(2021, 1, 1);
const QDate kLastDay(2025, 12, 31);

}  // namespace

void seedLibrary(data::Connection& db, const SeedOptions& options)
{
    // The same options.seed gives the same library, since the later shuffle is seeded from it too.
    QRandomGenerator random(options.seed);
    db.transaction([&] {
        // Copies: barcodes mostly in pairs, every 500th barcode on a dozen
        // copies. The copies of one barcode are one book: one title, one
        // price, entered one after another.
        struct Copy {
            QString barcode, title, price;
        };
        std::vector<Copy> copies;
        copies.reserve(options.copies);
        // Barcodes are made one index b at a time until there are enough copies: b=0 gives 12
        // copies, b=3 gives 1, b=1 gives 2, and b=1 makes the code 978 followed by 7000007919. The
        // inner check cuts the last barcode short, so exactly options.copies entries result.
        for (int b = 0; int(copies.size()) < options.copies; ++b) {
            const QString code = u"978%1"_s.arg(7000000000LL + b * 7919LL, 10, 10, QChar(u'0'));
            const QString title = u"《"_s + kWords[random.bounded(kWords.size())]
                                  + kWords[random.bounded(kWords.size())] + u"第%1册》"_s.arg(b % 97 + 1);
            const QString price = u"%1.%2"_s.arg(10 + random.bounded(90)).arg(random.bounded(10));
            const int count = b % 500 == 0 ? 12 : (b % 3 == 0 ? 1 : 2);
            for (int c = 0; c < count && int(copies.size()) < options.copies; ++c) {
                copies.push_back({code, title, price});
            }
        }
        data::Statement book = db.prepare(
            u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s);
        std::vector<qint64> copyIds;
        copyIds.reserve(options.copies);
        for (int i = 0; i < options.copies; ++i) {
            const Copy& copy = copies[i];
            book.reset();
            // 序号 runs from 1, and 录入日期 repeats every 1,500 days counted from kFirstDay.
            book.bindAll({i + 1, copy.barcode, copy.title, copy.price, u"图书室"_s, kFirstDay.addDays(i % 1500)});
            book.run();
            // copyIds[i] is the row ID of copies[i]; the loans and both UPDATEs below find copies
            // through it.
            copyIds.push_back(db.lastInsertId());
        }

        data::Statement reader = db.prepare(
            u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s);
        QStringList cards;
        for (int i = 0; i < options.readers; ++i) {
            // Cards are the numbers from 10001 upward, padded to five digits, so i=0 gives
            // "10001".
            const QString card = u"%1"_s.arg(10001 + i, 5, 10, QChar(u'0'));
            cards << card;
            reader.reset();
            reader.bindAll({i + 1, card,
                            kSurnames[random.bounded(kSurnames.size())] + kGiven[random.bounded(kGiven.size())],
                            random.bounded(2) ? u"男"_s : u"女"_s, u"1380000%1"_s.arg(i, 4, 10, QChar(u'0')),
                            u"青禾镇%1号"_s.arg(i % 300 + 1)});
            reader.run();
        }

        // Loans: the open ones each hold a distinct copy, lent in the last
        // two months; the returned ones spread over five years.
        data::Statement loan = db.prepare(
            u"INSERT INTO 借阅记录 (阅览证, 条形码, 出借时间, 入库时间, 书藉ID) VALUES (?, ?, ?, ?, ?)"_s);
        data::Statement lent = db.prepare(u"UPDATE 图书目录 SET 出借时间 = ?, 阅览证 = ? WHERE ID = ?"_s);
        // Only a copy whose 阅览证 is still NULL becomes ''. Copies that never appear in a loan stay
        // NULL.
        data::Statement returned = db.prepare(u"UPDATE 图书目录 SET 阅览证 = '' WHERE ID = ? AND 阅览证 IS NULL"_s);
        // The count is truncated, and the last `open` loans in the loop are the open ones.
        const int open = int(options.loans * options.openShare);
        std::vector<int> order(options.copies);
        for (int i = 0; i < options.copies; ++i) {
            order[i] = i;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(options.seed));
        // Returned loans go out no later than 60 days before kLastDay and come back 1 to 30 days
        // after.
        const int span = int(kFirstDay.daysTo(kLastDay.addDays(-60)));
        for (int i = 0; i < options.loans; ++i) {
            const bool isOpen = i >= options.loans - open;
            // For the open loans the index counts down from open-1 to 0, so each takes a different
            // copy as long as open does not exceed options.copies. Returned loans pick copies at
            // random, so one copy can have several.
            const int copy = isOpen ? order[(options.loans - 1 - i) % options.copies]
                                    : int(random.bounded(options.copies));
            const QString& card = cards[random.bounded(cards.size())];
            const QDate out = isOpen ? kLastDay.addDays(-int(random.bounded(60)))
                                     : kFirstDay.addDays(random.bounded(span));
            const QVariant back = isOpen ? QVariant() : QVariant(out.addDays(1 + random.bounded(30)));
            loan.reset();
            loan.bindAll({card, copies[copy].barcode, out, back, copyIds[copy]});
            loan.run();
            if (isOpen) {
                lent.reset();
                lent.bindAll({out, card, copyIds[copy]});
                lent.run();
            } else {
                returned.reset();
                returned.bindAll({copyIds[copy]});
                returned.run();
            }
        }
    });
    // This fills sqlite_stat1, which openBenchLibraryAsKept removes unless QINGHE_BENCH_KEEP_STATS
    // is set.
    db.exec(u"ANALYZE"_s);
}

namespace {

QString cacheDir()
{
    const QString fromEnv = qEnvironmentVariable("QINGHE_BENCH_CACHE");
    // Without QINGHE_BENCH_CACHE, the cache is build-bench-data in the current directory.
    return fromEnv.isEmpty() ? QDir::current().filePath(u"build-bench-data"_s) : fromEnv;
}

QString templateDir()
{
    return QStringLiteral(QINGHE_CONFIG_DIR);
}

// Each openBenchLibrary sets this to its temporary folder, and benchDataDir and
// openBenchLibraryAsKept read it.
QString lastDir;

// What the seeding tool makes; a cached library seeded by another version
// is seeded again. Raise it whenever seedLibrary changes what it writes.
const QByteArray kSeedVersion = "2: one title and price per barcode";
const QString kVersionFile = u"seed-version"_s;

QByteArray cachedVersion(const QString& cache)
{
    QFile f(QDir(cache).filePath(kVersionFile));
    // A missing or unreadable file gives an empty array, which never equals kSeedVersion.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Removes a cached library that another version of the seeding tool made.
void dropOutdated(const QString& cache, const QString& cached)
{
    // If no cached file exists, nothing is removed and seeding follows anyway.
    if (!QFile::exists(cached) || cachedVersion(cache) == kSeedVersion) {
        return;
    }
    fprintf(stderr, "the cached benchmark library in %s is of an older seed; seeding it again\n", qPrintable(cache));
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        QFile::remove(cached + suffix);
    }
}

}  // namespace

data::Library openBenchLibrary()
{
    const QString cache = cacheDir();
    const QString cached = QDir(cache).filePath(data::databaseFileName());
    {
        // Opening the cached file also brings it to this build's schema, once,
        // rather than in every copy.
        dropOutdated(cache, cached);
        // This is checked before openLibrary, so seeding runs only when no cached file was there
        // or dropOutdated has just removed it.
        const bool fresh = !QFile::exists(cached);
        QDir().mkpath(cache);
        data::Library library = data::openLibrary(cache, templateDir());
        if (fresh) {
            QElapsedTimer timer;
            timer.start();
            fprintf(stderr, "seeding the benchmark library in %s ...\n", qPrintable(cache));
            seedLibrary(*library.db);
            fprintf(stderr, "seeded in %.1f s\n", timer.elapsed() / 1000.0);
            QFile version(QDir(cache).filePath(kVersionFile));
            // If the version cannot be written, the next run finds no matching version and seeds
            // again.
            if (!version.open(QIODevice::WriteOnly) || version.write(kSeedVersion + '\n') < 0) {
                fprintf(stderr, "cannot write %s\n", qPrintable(version.fileName()));
            }
        }
    }
    // The static vector keeps every temporary folder, and the copy inside it, alive until the
    // program exits.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    lastDir = folders.back()->path();
    // The settings copy is unchecked, but a failed database copy stops the program.
    QFile::copy(QDir(cache).filePath(data::settingsFileName()), QDir(lastDir).filePath(data::settingsFileName()));
    if (!QFile::copy(cached, QDir(lastDir).filePath(data::databaseFileName()))) {
        qFatal("cannot copy the benchmark library");
    }
    return data::openLibrary(lastDir, templateDir());
}

data::Library openBenchLibraryAsKept()
{
    data::Library library = openBenchLibrary();
    if (qEnvironmentVariableIsEmpty("QINGHE_BENCH_KEEP_STATS")) {
        library.db->exec(u"DROP TABLE IF EXISTS sqlite_stat1"_s);
        // The first Library is released before the same folder is opened again.
        library = {};
        library = data::openLibrary(lastDir, templateDir());
    }
    return library;
}

QString benchDataDir()
{
    return lastDir;
}

}  // namespace bench
