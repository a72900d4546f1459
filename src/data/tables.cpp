/*
 * Numbers and clears the catalogue and the reader register, choosing each table's SQL through
 * statementsOf. Clearing either table also deletes every loan, in one transaction.
 */
#include "data/tables.h"

#include "data/database.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

struct Statements {
    QString next;
    QString notEmpty;
    QString deleteAll;
};

const Statements& statementsOf(NumberedTable table)
{
    // The catalogue's index on 序号 finds its largest at once; the register
    // is small enough to read whole.
    static const Statements catalogue {u"SELECT ifnull(max(序号), 0) + 1 FROM 图书目录"_s,
                                       u"SELECT 1 FROM 图书目录 LIMIT 1"_s, u"DELETE FROM 图书目录"_s};
    static const Statements register_ {u"SELECT ifnull(max(序号), 0) + 1 FROM 用户数据"_s,
                                       u"SELECT 1 FROM 用户数据 LIMIT 1"_s, u"DELETE FROM 用户数据"_s};
    return table == NumberedTable::Catalogue ? catalogue : register_;
}

}  // namespace

qint64 nextNumber(Connection& db, NumberedTable table)
{
    // An empty table has a NULL max, so ifnull makes the next number 1; otherwise it is the
    // largest 序号 plus one, so 41 after 40.
    return db.scalar(statementsOf(table).next).toLongLong();
}

bool clearWithLoans(Connection& db, NumberedTable table)
{
    const Statements& sql = statementsOf(table);
    return db.transaction([&] {
        // The probe yields a row only when the table has one. Without one, nothing is deleted,
        // loans included, and false comes back.
        if (!db.scalar(sql.notEmpty).isValid()) {
            return false;
        }
        db.exec(sql.deleteAll);
        deleteAllLoans(db);
        return true;
    });
}

void deleteAllLoans(Connection& db)
{
    db.exec(u"DELETE FROM 借阅记录"_s);
}

}  // namespace data
