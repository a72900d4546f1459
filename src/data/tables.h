// What more than one subsystem does to the library's tables, written once:
// the running number 序号 of a new copy or reader, clearing the catalogue or
// the register with the loan records, and emptying the loan records. Every
// value is bound.
#pragma once

#include <QtGlobal>

namespace data {

class Connection;

// The tables whose rows carry a running number 序号.
enum class NumberedTable {
    Catalogue,  // 图书目录, the copies
    Register,   // 用户数据, the readers
};

// The 序号 of the next row added to `table`, by an add on a page and by an
// import alike: the largest stored plus one, 1 in an empty table; an import
// counts up from there. While the numbering runs unbroken from 1 this is the
// number of rows plus one. After a gap or a doubled number it still is a
// number no row has, above every other, so the new row stands first in the
// newest-first lists. Call it inside the write's transaction, so that no
// other writer takes the number meanwhile.
qint64 nextNumber(Connection& db, NumberedTable table);

// Deletes every row of `table` and every loan record with them, in one
// transaction. False, with nothing deleted (the loans included), when the
// table held no row.
bool clearWithLoans(Connection& db, NumberedTable table);

// Deletes every loan record (借阅记录), inside the caller's transaction.
void deleteAllLoans(Connection& db);

}  // namespace data
