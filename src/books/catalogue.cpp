/*
 * Holds the catalogue's SQL and the functions that run it: adding, modifying, deleting with
 * renumbering, clearing and looking up a barcode. Adding, modifying and deleting each run in one
 * transaction. Deletion shifts every later 序号 down by one so the numbers stay without gaps, which
 * gridRowOf relies on to turn a number into a grid row.
 */
#include "books/catalogue.h"

#include "data/database.h"
#include "data/tables.h"

using namespace Qt::StringLiterals;

namespace books {

namespace sql {

// Newest first: the highest 序号 lands in grid row 1.
const QString catalogueList =
    u"SELECT 图书目录.序号, 图书目录.条形码, 图书目录.书名, 图书目录.金额, 图书目录.所有者,图书目录.录入日期 "_s
    u"FROM 图书目录 "_s
    u"ORDER BY 图书目录.序号 DESC"_s;

const QString count = u"SELECT count(*) FROM 图书目录"_s;

const QString addCopy =
    u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s;

// Should an old file hold two copies with one number, the first entered is
// the one meant.
const QString modifyCopy = u"UPDATE 图书目录 SET 条形码 = ?, 书名 = ?, 金额 = ?, 所有者 = ?, 录入日期 = ? "
                           u"WHERE ID = (SELECT ID FROM 图书目录 WHERE 序号 = ? ORDER BY ID LIMIT 1)"_s;

const QString deleteCopy =
    u"DELETE FROM 图书目录 WHERE ID = (SELECT ID FROM 图书目录 WHERE 序号 = ? ORDER BY ID LIMIT 1)"_s;

// Closes the gap a deletion leaves: with 5 deleted, 6 becomes 5, 7 becomes 6 and so on.
const QString renumberAfter = u"UPDATE 图书目录 SET 序号 = 序号 - 1 WHERE 序号 > ?"_s;

// The first-entered copy with the barcode is the one returned.
const QString findBarcode =
    u"SELECT 序号, 条形码, 书名, 金额, 所有者 FROM 图书目录 WHERE 条形码 = ? ORDER BY ID LIMIT 1"_s;

}  // namespace sql

QString bracketed(const QString& title)
{
    return u"《"_s + title + u"》"_s;
}

QString withoutBrackets(QString stored)
{
    // Every 《 and 》 goes, wherever it stands, not only the outer pair.
    return stored.remove(u'《').remove(u'》');
}

qint64 gridRowOf(qint64 序号, qint64 count)
{
    // With 5 copies, 序号 5 is row 1 and 序号 1 is row 5; a number outside that run is clamped to the
    // first or last row.
    return qBound<qint64>(1, count - 序号 + 1, count);
}

Added addCopy(data::Connection& db, const CopyFields& fields, const QDate& today)
{
    return db.transaction([&] {
        Added added;
        // Fetched inside the transaction, so the number and the insert stand or fall together.
        added.序号 = data::nextNumber(db, data::NumberedTable::Catalogue);
        db.exec(sql::addCopy, {added.序号, fields.条形码, bracketed(fields.书名), fields.金额, fields.所有者, today});
        added.id = db.lastInsertId();
        // Read after the insert, so an add into an empty catalogue gives 1.
        added.count = db.scalar(sql::count).toLongLong();
        return added;
    });
}

bool modifyCopy(data::Connection& db, qint64 序号, const CopyFields& fields, const QDate& today)
{
    return db.transaction([&] {
        db.exec(sql::modifyCopy, {fields.条形码, bracketed(fields.书名), fields.金额, fields.所有者, today, 序号});
        // An unknown 序号 changes no row and gives false.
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
        db.exec(sql::deleteCopy, {序号});
        result.found = db.changes() > 0;
        // Renumbering only follows a real deletion, so an unknown number leaves every 序号 as it
        // was.
        if (result.found) {
            db.exec(sql::renumberAfter, {序号});
        }
        result.remaining = db.scalar(sql::count).toLongLong();
        return result;
    });
}

bool clearCatalogue(data::Connection& db)
{
    return data::clearWithLoans(db, data::NumberedTable::Catalogue);
}

std::optional<FoundCopy> findBarcode(data::Connection& db, const QString& 条形码)
{
    // Only reads, with no transaction; the count comes from a second query.
    data::Statement statement = db.prepare(sql::findBarcode);
    statement.bind(1, 条形码);
    // No row with the barcode gives nothing.
    if (!statement.step()) {
        return std::nullopt;
    }
    FoundCopy found;
    found.序号 = statement.int64(0);
    found.条形码 = statement.text(1);
    found.书名 = statement.text(2);
    found.金额 = statement.text(3);
    found.所有者 = statement.text(4);
    found.count = db.scalar(sql::count).toLongLong();
    return found;
}

}  // namespace books
