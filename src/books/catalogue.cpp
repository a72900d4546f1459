#include "books/catalogue.h"

#include "data/database.h"

using namespace Qt::StringLiterals;

namespace books {

QString bracketed(const QString& title)
{
    return u"《"_s + title + u"》"_s;
}

QString withoutBrackets(QString stored)
{
    return stored.remove(u'《').remove(u'》');
}

qint64 gridRowOf(qint64 序号, qint64 count)
{
    return qBound<qint64>(1, count - 序号 + 1, count);
}

Added addCopy(data::Connection& db, const CopyFields& fields, const QDate& today)
{
    return db.transaction([&] {
        Added added;
        // Counted inside the write transaction: no other writer can slip a
        // copy in between the count and the insert.
        const qint64 before = db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong();
        added.序号 = before + 1;
        db.exec(u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s,
                {added.序号, fields.条形码, bracketed(fields.书名), fields.金额, fields.所有者, today});
        added.id = db.lastInsertId();
        added.count = before + 1;
        return added;
    });
}

bool modifyCopy(data::Connection& db, qint64 序号, const CopyFields& fields, const QDate& today)
{
    return db.transaction([&] {
        db.exec(u"UPDATE 图书目录 SET 条形码 = ?, 书名 = ?, 金额 = ?, 所有者 = ?, 录入日期 = ? "
                u"WHERE ID = (SELECT ID FROM 图书目录 WHERE 序号 = ? ORDER BY ID LIMIT 1)"_s,
                {fields.条形码, bracketed(fields.书名), fields.金额, fields.所有者, today, 序号});
        return db.changes() > 0;
    });
}

Deleted deleteCopy(data::Connection& db, qint64 序号)
{
    // The deletion and the renumbering stand or fall together: a catalogue
    // with a gap or a doubled number in 序号 would misplace every later
    // lookup and delete.
    return db.transaction([&] {
        Deleted result;
        db.exec(u"DELETE FROM 图书目录 WHERE ID = (SELECT ID FROM 图书目录 WHERE 序号 = ? ORDER BY ID LIMIT 1)"_s,
                {序号});
        result.found = db.changes() > 0;
        if (result.found) {
            db.exec(u"UPDATE 图书目录 SET 序号 = 序号 - 1 WHERE 序号 > ?"_s, {序号});
        }
        result.remaining = db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong();
        return result;
    });
}

bool clearCatalogue(data::Connection& db)
{
    return db.transaction([&] {
        if (!db.scalar(u"SELECT 1 FROM 图书目录 LIMIT 1"_s).isValid()) {
            return false;
        }
        db.exec(u"DELETE FROM 图书目录"_s);
        db.exec(u"DELETE FROM 借阅记录"_s);
        return true;
    });
}

std::optional<FoundCopy> findBarcode(data::Connection& db, const QString& 条形码)
{
    data::Statement statement = db.prepare(
        u"SELECT 序号, 条形码, 书名, 金额, 所有者 FROM 图书目录 WHERE 条形码 = ? ORDER BY ID LIMIT 1"_s);
    statement.bind(1, 条形码);
    if (!statement.step()) {
        return std::nullopt;
    }
    FoundCopy found;
    found.序号 = statement.int64(0);
    found.条形码 = statement.text(1);
    found.书名 = statement.text(2);
    found.金额 = statement.text(3);
    found.所有者 = statement.text(4);
    found.count = db.scalar(u"SELECT count(*) FROM 图书目录"_s).toLongLong();
    return found;
}

}  // namespace books
