#include "queries/query_sql.h"

#include "data/tables.h"

using namespace Qt::StringLiterals;

namespace queries {

namespace sql {

const QString bookSelect =
    u"SELECT 图书目录.条形码, 图书目录.书名, 用户数据.姓名, 用户数据.阅览证, 用户数据.联系电话, 图书目录.出借时间 "_s;

const QString bookFrom = u"FROM 图书目录  LEFT JOIN 用户数据 ON 图书目录.阅览证 = 用户数据.阅览证 "_s;

// The engine names a column of the bracketed join after its whole expression
// ("用户数据.阅览证"); the grid's header shows the bare names.
const QString loanSelect =
    u"SELECT 用户数据.阅览证 AS 阅览证, 用户数据.姓名 AS 姓名, 图书目录.书名 AS 书名, "_s
    u"图书目录.条形码 AS 条形码, 借阅记录.出借时间 AS 出借时间, 借阅记录.入库时间 AS 入库时间 "_s;

const QString loanFrom =
    u"FROM 图书目录 INNER JOIN (用户数据 INNER JOIN 借阅记录 ON 用户数据.阅览证 = 借阅记录.阅览证) "_s
    u"ON 图书目录.ID = 借阅记录.书藉ID "_s;

// The same inner joins, read from the readers: a name is looked up in the
// small reader table and only the matching readers' loans are read. CROSS
// JOIN fixes the order in which the engine reads the tables.
const QString loanFromReadersFirst = u"FROM 用户数据 CROSS JOIN 借阅记录 ON 用户数据.阅览证 = 借阅记录.阅览证 "_s
                                     u"CROSS JOIN 图书目录 ON 图书目录.ID = 借阅记录.书藉ID "_s;

// The loans of a range, their list order sorted from the index of lend and
// return days alone, and only then each joined to its reader and copy: the
// sort handles three small values a loan, not a whole row, and the first
// screen joins thirty. OFFSET keeps the engine from merging the inner query
// into the outer one (which would sort whole rows again); the outer query
// reads the inner one's rows in their order, so it needs no ORDER BY.
const QString loanFromLendDay =
    u"FROM (SELECT ID AS 次序ID FROM 借阅记录 INDEXED BY 借阅记录_出借时间_入库时间 "_s
    u"WHERE ((借阅记录.出借时间 >= ?) and (借阅记录.出借时间 < ?)) "_s
    u"ORDER BY 借阅记录.入库时间, 借阅记录.出借时间 DESC, 借阅记录.ID DESC LIMIT -1 OFFSET 0) AS 次序 "_s
    u"CROSS JOIN 借阅记录 ON 借阅记录.ID = 次序.次序ID "_s
    u"CROSS JOIN 用户数据 ON 用户数据.阅览证 = 借阅记录.阅览证 "_s
    u"CROSS JOIN 图书目录 ON 图书目录.ID = 借阅记录.书藉ID "_s;

// The index holds return day descending and lend day ascending, the loan's ID
// after them ascending; read backwards it gives exactly the list order.
const QString loanFromListOrder = u"FROM 借阅记录 INDEXED BY 借阅记录_列表次序 "_s
                                  u"CROSS JOIN 用户数据 ON 用户数据.阅览证 = 借阅记录.阅览证 "_s
                                  u"CROSS JOIN 图书目录 ON 图书目录.ID = 借阅记录.书藉ID "_s;

// The three parts of a range in list order, each of them the IDs of its
// loans in that order: a query under OFFSET is neither merged into the
// compound nor sorted again, and a compound without ORDER BY hands out its
// parts one after the other, row by row. The open loans of the range are
// found in the list-order index under Null; the loans returned before the
// range's first day can only have been returned before they were lent, and
// stand in an index of their own; the rest of the list-order index is walked
// from the first day. Each part binds the range's first day and the day
// after its last.
const QString loanFromFirstDay =
    u"FROM (SELECT 次序ID FROM (SELECT ID AS 次序ID FROM 借阅记录 INDEXED BY 借阅记录_列表次序 "_s
    u"WHERE 借阅记录.入库时间 IS NULL AND 借阅记录.出借时间 >= ?1 AND 借阅记录.出借时间 < ?2 "_s
    u"ORDER BY 借阅记录.出借时间 DESC, 借阅记录.ID DESC LIMIT -1 OFFSET 0) "_s
    u"UNION ALL SELECT 次序ID FROM (SELECT ID AS 次序ID FROM 借阅记录 INDEXED BY 借阅记录_入库早于出借 "_s
    u"WHERE 借阅记录.入库时间 < 借阅记录.出借时间 AND 借阅记录.入库时间 < ?1 "_s
    u"AND 借阅记录.出借时间 >= ?1 AND 借阅记录.出借时间 < ?2 "_s
    u"ORDER BY 借阅记录.入库时间, 借阅记录.出借时间 DESC, 借阅记录.ID DESC LIMIT -1 OFFSET 0) "_s
    u"UNION ALL SELECT 次序ID FROM (SELECT ID AS 次序ID FROM 借阅记录 INDEXED BY 借阅记录_列表次序 "_s
    u"WHERE 借阅记录.入库时间 >= ?1 AND 借阅记录.出借时间 >= ?1 AND 借阅记录.出借时间 < ?2 "_s
    u"ORDER BY 借阅记录.入库时间, 借阅记录.出借时间 DESC, 借阅记录.ID DESC LIMIT -1 OFFSET 0)) AS 次序 "_s
    u"CROSS JOIN 借阅记录 ON 借阅记录.ID = 次序.次序ID "_s
    u"CROSS JOIN 用户数据 ON 用户数据.阅览证 = 借阅记录.阅览证 "_s
    u"CROSS JOIN 图书目录 ON 图书目录.ID = 借阅记录.书藉ID "_s;

// Loans sharing a return day and a lend day (dates carry no time of day)
// would otherwise come in whatever order the route reads them.
const QString loanOrder = u"ORDER BY 借阅记录.入库时间, 借阅记录.出借时间 DESC, 借阅记录.ID DESC"_s;

// A returned loan carries a return date; an open one carries Null.
const QString purge = u"DELETE FROM 借阅记录 WHERE 入库时间 IS NOT NULL AND 入库时间 <> ''"_s;

namespace {

// The purge's own steps when most loans go (see purgeReturnedLoans).
const QString countLoans = u"SELECT count(*) FROM 借阅记录"_s;
const QString countKept = u"SELECT count(*) FROM 借阅记录 WHERE 入库时间 IS NULL OR 入库时间 = ''"_s;
const QString readKept =
    u"SELECT ID, 阅览证, 条形码, 出借时间, 入库时间, 书藉ID FROM 借阅记录 WHERE 入库时间 IS NULL OR 入库时间 = ''"_s;
const QString putBack =
    u"INSERT INTO 借阅记录 (ID, 阅览证, 条形码, 出借时间, 入库时间, 书藉ID) VALUES (?, ?, ?, ?, ?, ?)"_s;

// What a search matches, counted no further than the route needs to know.
const QString readersNamed = u"SELECT count(*) FROM (SELECT 1 FROM 用户数据 WHERE 姓名 like ? ESCAPE '\\' LIMIT ?)"_s;
const QString loansLent =
    u"SELECT count(*) FROM (SELECT 1 FROM 借阅记录 WHERE 出借时间 >= ? AND 出借时间 < ? LIMIT ?)"_s;

}  // namespace

}  // namespace sql

namespace {

// A LIKE pattern that finds `text` anywhere, every character of it literal:
// the escape character goes first so that the escapes added after it are
// not doubled.
QString containsPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s);
    escaped.replace(u'%', u"\\%"_s);
    escaped.replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

}  // namespace

Query operator+(Query left, const Query& right)
{
    left.sql += right.sql;
    left.values += right.values;
    return left;
}

Query operator+(Query left, const QString& piece)
{
    left.sql += piece;
    return left;
}

std::optional<Query> bookTail(const QString& 查询方式, const QString& title)
{
    if (查询方式 == k所有书籍) {
        return Query {u"ORDER BY 图书目录.出借时间"_s, {}};
    }
    if (查询方式 == k未出借书籍) {
        return Query {u"WHERE (((图书目录.出借时间) is null))"_s, {}};
    }
    if (查询方式 == k出借书籍) {
        return Query {u"WHERE ((not ((图书目录.出借时间) is null)))"_s, {}};
    }
    if (查询方式 == k按书名模糊) {
        // LIKE ignores the case of Latin letters, as the librarians expect.
        return Query {u"WHERE (((图书目录.书名) like ? ESCAPE '\\'))"_s, {containsPattern(title)}};
    }
    return std::nullopt;
}

bool isCardSearch(const QString& text)
{
    Q_ASSERT(!text.isEmpty());
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : text.at(0).unicode();
    // Code page 936 writes ASCII in one byte each, and the euro sign as the
    // single byte 0x80; every other character it knows takes two bytes.
    return first < 0x80 || first == 0x20AC;
}

std::optional<Query> readerSearch(const QString& text, Route route)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (isCardSearch(text)) {
        // Cards compare without regard to case, as everywhere in the program.
        return Query {sql::loanFrom + u"Where(((借阅记录.阅览证) = ?)) "_s + sql::loanOrder, {text}};
    }
    const QString& from = route == Route::ReadersFirst ? sql::loanFromReadersFirst
                          : route == Route::ListOrder  ? sql::loanFromListOrder
                                                       : sql::loanFrom;
    return Query {from + u"Where(((用户数据.姓名) like ? ESCAPE '\\')) "_s + sql::loanOrder, {containsPattern(text)}};
}

Query dateSearch(const QDate& start, const QDate& end, Route route)
{
    // Dates are stored as "yyyy-MM-dd" text, which sorts as the days do. A
    // lend day lies in the range when it is not before the start day and
    // before the day after the end day; comparing with the next day keeps a
    // stored value that carries a time of day on its own day.
    const data::Values range {start, end.addDays(1)};
    if (route == Route::LendDay) {
        return Query {sql::loanFromLendDay, range};
    }
    if (route == Route::ListOrderFromFirstDay) {
        return Query {sql::loanFromFirstDay, range};
    }
    const QString& from = route == Route::ListOrder ? sql::loanFromListOrder : sql::loanFrom;
    return Query {from + u"where ((借阅记录.出借时间 >= ?) and (借阅记录.出借时间 < ?)) "_s + sql::loanOrder, range};
}

bool isLoanQuery(const QString& 查询方式)
{
    return 查询方式 == k个人查询 || 查询方式 == k按日期查询;
}

std::optional<Query> pageQuery(const PageInputs& in, const QString& bookColumns, const QString& loanColumns,
                               Route route)
{
    if (const auto tail = bookTail(in.查询方式, in.title)) {
        return Query {bookColumns + sql::bookFrom, {}} + *tail;
    }
    std::optional<Query> search;
    if (in.查询方式 == k个人查询) {
        search = readerSearch(in.reader, route);
    } else if (in.查询方式 == k按日期查询 && in.datesPicked && in.start.isValid() && in.end.isValid()) {
        search = dateSearch(in.start, in.end, route);
    }
    if (!search) {
        return std::nullopt;
    }
    return Query {loanColumns, {}} + *search;
}

Route routeFor(data::Connection& db, const PageInputs& in)
{
    if (in.查询方式 == k个人查询 && !in.reader.isEmpty() && !isCardSearch(in.reader)) {
        const qint64 readers = db.scalar(sql::readersNamed, {containsPattern(in.reader), kFewReaders}).toLongLong();
        return readers < kFewReaders ? Route::ReadersFirst : Route::ListOrder;
    }
    if (in.查询方式 == k按日期查询 && in.datesPicked && in.start.isValid() && in.end.isValid()) {
        const qint64 loans = db.scalar(sql::loansLent, {in.start, in.end.addDays(1), kFewLoans}).toLongLong();
        return loans < kFewLoans ? Route::LendDay : Route::ListOrderFromFirstDay;
    }
    return Route::Plain;
}

Route routeForWholeList(const PageInputs& in)
{
    if (in.查询方式 == k个人查询) {
        return Route::ReadersFirst;
    }
    if (in.查询方式 == k按日期查询) {
        return Route::LendDay;
    }
    return Route::Plain;
}

std::optional<Query> plannedQuery(data::Connection& db, const PageInputs& in, const QString& bookColumns,
                                  const QString& loanColumns)
{
    return pageQuery(in, bookColumns, loanColumns, routeFor(db, in));
}

std::optional<qint64> purgeReturnedLoans(data::Connection& db)
{
    return db.transaction([&]() -> std::optional<qint64> {
        const qint64 all = db.scalar(sql::countLoans).toLongLong();
        if (all == 0) {
            return std::nullopt;
        }
        const qint64 kept = db.scalar(sql::countKept).toLongLong();
        // The loans that stay are held in memory meanwhile: a bound far
        // above the copies a school lends out at one time.
        constexpr qint64 kMostKeptInMemory = 100000;
        if (kept >= all - kept || kept > kMostKeptInMemory) {
            db.exec(sql::purge);
            return db.changes();
        }
        // Most loans go: deleting them one by one updates every index for
        // each row, while emptying the table drops its pages whole. So the
        // loans that stay are read aside (no more than the copies out on
        // loan), the table emptied and they are written back with their own
        // IDs; the table keeps its highest ID, so a new loan still gets a
        // larger one. They wait in memory, at most kMostKeptInMemory of them,
        // rather than in a temporary table: the window's lists have let go of
        // their reading before any write, so one could be dropped again
        // (dropping fails while a statement still reads), but it would only
        // add its own writing and dropping for rows that fit in memory.
        QList<data::Values> stay;
        stay.reserve(kept);
        data::Statement read = db.prepare(sql::readKept);
        while (read.step()) {
            data::Values row;
            for (int c = 0; c < 6; ++c) {
                row << read.value(c);
            }
            stay << row;
        }
        data::deleteAllLoans(db);
        data::Statement write = db.prepare(sql::putBack);
        for (const data::Values& row : stay) {
            write.reset();
            write.bindAll(row);
            write.run();
        }
        return all - kept;
    });
}

}  // namespace queries
