#include "data/schema.h"

#include "data/database.h"

#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace data {

namespace {

// Version 1: the three tables, columns in the order the reports and the
// imports rely on (出借时间 must stay the eighth column of 图书目录). Barcodes
// and cards compare case-insensitively, as librarians and scanners expect.
const char16_t* const kVersion1[] = {
    u"CREATE TABLE 图书目录 ("
    u"ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    u"序号 INTEGER NOT NULL, "
    u"条形码 TEXT COLLATE NOCASE, "
    u"书名 TEXT, "
    u"金额 TEXT, "
    u"所有者 TEXT, "
    u"录入日期 DATE, "
    u"出借时间 DATE, "
    u"阅览证 TEXT COLLATE NOCASE, "
    u"入库时间 DATE)",
    u"CREATE TABLE 用户数据 ("
    u"ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    u"序号 INTEGER NOT NULL, "
    u"阅览证 TEXT NOT NULL COLLATE NOCASE, "
    u"姓名 TEXT, "
    u"性别 TEXT, "
    u"联系电话 TEXT, "
    u"地址 TEXT)",
    u"CREATE TABLE 借阅记录 ("
    u"ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    u"阅览证 TEXT COLLATE NOCASE, "
    u"条形码 TEXT COLLATE NOCASE, "
    u"出借时间 DATE, "
    u"入库时间 DATE, "
    u"书藉ID INTEGER)",
};

// Version 2: what the scans, joins and lists look up or sort by, and the
// file's own guard that no two readers share a card.
const char16_t* const kVersion2[] = {
    u"CREATE INDEX 图书目录_条形码 ON 图书目录 (条形码)",
    u"CREATE INDEX 图书目录_阅览证 ON 图书目录 (阅览证)",
    u"CREATE INDEX 图书目录_序号 ON 图书目录 (序号)",
    u"CREATE INDEX 图书目录_出借时间 ON 图书目录 (出借时间)",
    u"CREATE INDEX 借阅记录_阅览证 ON 借阅记录 (阅览证)",
    u"CREATE INDEX 借阅记录_书藉ID ON 借阅记录 (书藉ID)",
    u"CREATE INDEX 借阅记录_入库时间_出借时间 ON 借阅记录 (入库时间, 出借时间)",
    u"CREATE UNIQUE INDEX 用户数据_阅览证 ON 用户数据 (阅览证)",
};

// Version 3: the loans by lend day, for the search of loans by date.
const char16_t* const kVersion3[] = {
    u"CREATE INDEX 借阅记录_出借时间 ON 借阅记录 (出借时间)",
};

// Version 4: the loans in the order every loan list shows them (open loans
// first, then by return day; newest lend first; latest loan first), so that
// a list of many loans reaches its first screen without sorting them all.
// Read backwards, return day descending and lend day ascending give return
// day ascending, lend day descending and, after them, the loan's ID
// descending. And the lend day with the return day, so that the loans of a
// few days are put in that order from the index alone. They take the place
// of the indexes on the same columns.
const char16_t* const kVersion4[] = {
    u"CREATE INDEX 借阅记录_列表次序 ON 借阅记录 (入库时间 DESC, 出借时间)",
    u"DROP INDEX 借阅记录_入库时间_出借时间",
    u"CREATE INDEX 借阅记录_出借时间_入库时间 ON 借阅记录 (出借时间, 入库时间)",
    u"DROP INDEX 借阅记录_出借时间",
};

// Version 5: the loans returned on a day before their lend day, as a wrong
// clock on the desk's computer records them. They are the only loans of a
// range of lend days that can come back before its first day; with them in
// an index of their own (normally empty), the list of a range starts its walk
// in list order at the range's first return day instead of walking every
// loan returned before it.
const char16_t* const kVersion5[] = {
    u"CREATE INDEX 借阅记录_入库早于出借 ON 借阅记录 (入库时间, 出借时间) WHERE 入库时间 < 出借时间",
};

template <std::size_t N>
void runAll(Connection& db, const char16_t* const (&statements)[N])
{
    for (const char16_t* sql : statements) {
        db.exec(QString::fromUtf16(sql));
    }
}

void runStep(Connection& db, int version)
{
    switch (version) {
    case 1: runAll(db, kVersion1); break;
    case 2: runAll(db, kVersion2); break;
    case 3: runAll(db, kVersion3); break;
    case 4: runAll(db, kVersion4); break;
    case 5: runAll(db, kVersion5); break;
    }
}

int fileVersion(Connection& db)
{
    return int(db.scalar(u"PRAGMA user_version"_s).toLongLong());
}

const char16_t* const kTables[] = {u"图书目录", u"用户数据", u"借阅记录"};

QString damaged(Connection& db, const QString& what)
{
    return u"数据库文件“%1”已经损坏（%2），请用备份的副本替换它。"_s.arg(db.path(), what);
}

// Why a file's version is none this build can bring up to date; empty when
// it is one.
QString versionRefusal(Connection& db, int version)
{
    if (version < 0) {
        return damaged(db, u"其中记录的版本号 %1 不是本程序写下的"_s.arg(version));
    }
    if (version > kSchemaVersion) {
        return u"数据库文件“%1”由更新版本的程序创建（版本 %2），请使用新版程序打开。"_s.arg(db.path(),
                                                                                            QString::number(version));
    }
    return {};
}

QString emptyRefusal(Connection& db)
{
    const QString what = QFileInfo(db.path()).size() == 0 ? u"是一个空文件（0 字节）"_s : u"里面没有任何表"_s;
    return u"数据库文件“%1”%2，不是一个图书室的数据。如果图书室的数据原来就在这个文件里，请用备份的副本替换它；"
           u"如果要建立一个新的图书室，请先删除或移走这个文件，再启动程序。"_s.arg(db.path(), what);
}

// The cards that two or more readers share, as the unique card index of
// version 2 compares them.
QString sharedCardsRefusal(Connection& db)
{
    constexpr int shown = 10;
    Statement statement = db.prepare(
        u"SELECT 阅览证, count(*) FROM 用户数据 GROUP BY 阅览证 HAVING count(*) > 1 ORDER BY 阅览证"_s);
    QStringList cards;
    int shared = 0;
    while (statement.step()) {
        if (++shared <= shown) {
            cards << u"“%1”（%2 人）"_s.arg(statement.text(0), QString::number(statement.int64(1)));
        }
    }
    if (shared == 0) {
        return {};
    }
    QString list = cards.join(u"、"_s);
    if (shared > shown) {
        list += u"等 %1 个阅览证号"_s.arg(shared);
    }
    return u"数据库文件“%1”来自较早版本的程序，需要升级才能使用；但其中有几位借阅人员共用同一个阅览证号：%2。"
           u"本程序要求每个阅览证号只属于一位借阅人员，因此没有升级，文件保持原样，没有任何改动。"
           u"请先用原来的程序修改这些借阅人员的阅览证号，再用本程序打开。"_s.arg(db.path(), list);
}

QString refusal(Connection& db)
{
    const int version = fileVersion(db);
    if (QString why = versionRefusal(db, version); !why.isEmpty()) {
        return why;
    }
    QStringList tables;
    Statement statement = db.prepare(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s);
    while (statement.step()) {
        tables << statement.text(0);
    }
    if (version == 0) {
        return tables.isEmpty() ? emptyRefusal(db) : damaged(db, u"版本号为 0，却已经有表"_s);
    }
    for (const char16_t* table : kTables) {
        if (!tables.contains(QString::fromUtf16(table))) {
            return damaged(db, u"缺少表“%1”"_s.arg(QString::fromUtf16(table)));
        }
    }
    return version < 2 ? sharedCardsRefusal(db) : QString();
}

void upgrade(Connection& db)
{
    constexpr int target = kSchemaVersion;
    const int current = fileVersion(db);
    if (const QString why = versionRefusal(db, current); !why.isEmpty()) {
        throw DbError(why);
    }
    if (current >= target) {
        return;
    }
    db.transaction([&] {
        for (int version = current + 1; version <= target; ++version) {
            runStep(db, version);
        }
        // PRAGMA takes no bound values; the number is our own constant.
        db.exec(u"PRAGMA user_version = %1"_s.arg(target));
    });
}

}  // namespace

void checkFile(Connection& db)
{
    QString why;
    try {
        why = refusal(db);
    } catch (const DbError& error) {
        // The engine's failure, as it met it reading the file.
        throw DbError(u"无法打开数据库文件“%1”：%2"_s.arg(db.path(), error.message()), error.code());
    }
    if (!why.isEmpty()) {
        throw DbError(why);
    }
}

void ensureSchema(Connection& db)
{
    upgrade(db);
}

}  // namespace data
