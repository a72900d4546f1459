#include "circulation/lending.h"

using namespace Qt::StringLiterals;

namespace circulation {

namespace sql {

const QString loanList =
    u"SELECT 图书目录.条形码 AS 条形码, 图书目录.书名 AS 书名, 图书目录.金额 AS 金额, "_s
    u"借阅记录.出借时间 AS 出借时间, 借阅记录.入库时间 AS 入库时间  "_s
    u"FROM 图书目录 INNER JOIN (借阅记录 LEFT JOIN 用户数据 ON 借阅记录.阅览证 = 用户数据.阅览证) ON 图书目录.ID = 借阅记录.书藉ID "_s
    u"WHERE (((借阅记录.阅览证) = ?)) "_s
    u"ORDER BY 借阅记录.入库时间 , 借阅记录.出借时间 DESC , 借阅记录.ID DESC"_s;

const QString reader = u"SELECT 姓名, 性别 FROM 用户数据 WHERE 阅览证 = ? ORDER BY ID LIMIT 1"_s;

const QString barcodeExists = u"SELECT 1 FROM 图书目录 WHERE 条形码 = ? LIMIT 1"_s;

const QString heldCopy =
    u"SELECT ID, 条形码, 书名, 金额, 出借时间 FROM 图书目录 WHERE 条形码 = ? AND 阅览证 = ? ORDER BY ID LIMIT 1"_s;

// Every copy with the barcode and who holds it. Descending by card puts the
// held copies first, then the returned ones (empty card), then the ones never
// lent (Null card, which SQLite sorts last in descending order). Among equal
// cards the oldest copy comes first, so the same shelf copy is always the
// one lent.
const QString copyList =
    u"SELECT 图书目录.阅览证, 用户数据.姓名, 图书目录.条形码, 图书目录.出借时间, 图书目录.书名, 图书目录.金额, 图书目录.ID "_s
    u"FROM 图书目录 LEFT JOIN 用户数据 ON 图书目录.阅览证 = 用户数据.阅览证 "_s
    u"Where (((图书目录.条形码) = ?)) "_s
    u"ORDER BY 图书目录.阅览证 DESC, 图书目录.ID"_s;

const QString markLent = u"UPDATE 图书目录 SET 阅览证 = ?, 出借时间 = ? WHERE ID = ?"_s;

// 书藉ID takes the copy's whole ID, however large.
const QString addLoan = u"INSERT INTO 借阅记录 (阅览证, 条形码, 出借时间, 书藉ID) VALUES (?, ?, ?, ?)"_s;

// The loan being undone is this copy's open loan of this reader. It is found
// by the copy's ID, not by barcode and date: the barcode may have been
// modified while the copy was out, and the same reader may have borrowed and
// returned the same copy earlier that day. Should several be open, the latest.
const QString openLoan =
    u"SELECT ID FROM 借阅记录 WHERE 书藉ID = ? AND 阅览证 = ? AND 入库时间 IS NULL ORDER BY ID DESC LIMIT 1"_s;

const QString closeLoan = u"UPDATE 借阅记录 SET 入库时间 = ? WHERE ID = ?"_s;

// Back on the shelf: the empty card (not Null) and no lend date.
const QString shelve = u"UPDATE 图书目录 SET 阅览证 = '', 出借时间 = NULL WHERE ID = ?"_s;

}  // namespace sql

namespace {

bool exists(data::Connection& db, const QString& sql, const data::Values& values)
{
    data::Statement statement = db.prepare(sql);
    statement.bindAll(values);
    return statement.step();
}

}  // namespace

std::optional<Reader> readerWithCard(data::Connection& db, const QString& card)
{
    data::Statement statement = db.prepare(sql::reader);
    statement.bind(1, card);
    if (!statement.step()) {
        return std::nullopt;
    }
    return Reader {statement.text(0), statement.text(1)};
}

LendResult lend(data::Connection& db, const QString& barcode, const QString& card, const QDate& today)
{
    // The copy list is read inside the transaction too, so the copy found on
    // the shelf is still on the shelf when it is written.
    return db.transaction([&] {
        LendResult result;
        std::optional<Copy> onShelf;
        {
            data::Statement copies = db.prepare(sql::copyList);
            copies.bind(1, barcode);
            while (copies.step()) {
                if (copies.isNull(0) || copies.text(0).isEmpty()) {
                    onShelf = Copy {copies.int64(6), copies.text(2), copies.text(4), copies.text(5), today};
                    break;
                }
                result.holders << Holder {copies.text(0), copies.text(1)};
                result.title = copies.text(4);
            }
        }
        if (!onShelf) {
            return result;
        }
        result.holders.clear();
        result.title.clear();

        db.exec(sql::markLent, {card, today, onShelf->id});
        db.exec(sql::addLoan, {card, barcode, today, onShelf->id});
        result.loanId = db.lastInsertId();
        result.lent = true;
        result.copy = *onShelf;
        return result;
    });
}

QString allOutMessage(const LendResult& refused)
{
    QString holders;
    for (const Holder& holder : refused.holders) {
        holders += holder.card + u'(' + holder.name + u')' + u' ';
    }
    return refused.title + u" 已被阅览证号为 "_s + holders
           + u"的读者借走，此次操作为误操作,或为非登记在数据库中的外来书籍！"_s;
}

ReturnResult giveBack(data::Connection& db, const QString& barcode, const QString& card, const QDate& today)
{
    return db.transaction([&] {
        ReturnResult result;
        {
            data::Statement held = db.prepare(sql::heldCopy);
            held.bindAll({barcode, card});
            if (!held.step()) {
                return result;
            }
            result.copy = Copy {held.int64(0), held.text(1), held.text(2), held.text(3),
                                data::parseStoredDate(held.text(4))};
        }
        const data::Value open = db.scalar(sql::openLoan, {result.copy.id, card});
        if (open.isValid()) {
            result.loanId = open.toLongLong();
            db.exec(sql::closeLoan, {today, result.loanId});
            result.loanClosed = true;
        }
        db.exec(sql::shelve, {result.copy.id});
        result.returned = true;
        result.入库时间 = today;
        return result;
    });
}

ScanResult scanBarcode(data::Connection& db, const QString& barcode, const QString& card, const QDate& today)
{
    return db.transaction([&] {
        ScanResult scan;
        if (!exists(db, sql::barcodeExists, {barcode})) {
            return scan;
        }
        scan.returned = giveBack(db, barcode, card, today);
        if (scan.returned.returned) {
            scan.kind = ScanResult::Returned;
            return scan;
        }
        scan.lent = lend(db, barcode, card, today);
        scan.kind = scan.lent.lent ? ScanResult::Lent : ScanResult::AllOut;
        return scan;
    });
}

}  // namespace circulation
