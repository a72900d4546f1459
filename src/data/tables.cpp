#include "data/tables.h"

#include "data/database.h"

using namespace Qt::StringLiterals;

namespace data {

qint64 nextNumber(Connection& db, Numbered table)
{
    // The catalogue's index on 序号 finds the largest at once; the register
    // is small enough to read whole.
    static const QString largest[] = {
        u"SELECT ifnull(max(序号), 0) + 1 FROM 图书目录"_s,
        u"SELECT ifnull(max(序号), 0) + 1 FROM 用户数据"_s,
    };
    return db.scalar(largest[int(table)]).toLongLong();
}

void deleteAllLoans(Connection& db)
{
    db.exec(u"DELETE FROM 借阅记录"_s);
}

}  // namespace data
