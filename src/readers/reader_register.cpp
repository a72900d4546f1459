#include "readers/reader_register.h"

#include "data/database.h"
#include "data/tables.h"

using namespace Qt::StringLiterals;

namespace readers {

namespace sql {

const QString readerList = u"SELECT 用户数据.序号, 用户数据.阅览证, 用户数据.姓名, 用户数据.性别, 用户数据.联系电话, "
                           u"用户数据.地址 FROM 用户数据 order by ID desc"_s;

const QString holder = u"SELECT 姓名 FROM 用户数据 WHERE 阅览证 = ? AND ID <> ? ORDER BY ID LIMIT 1"_s;

const QString copyOut = u"SELECT 1 FROM 图书目录 WHERE 阅览证 = ? LIMIT 1"_s;

const QString addReader =
    u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s;

// The card is unique, so number and card together name exactly one reader
// even where an import has left two readers with one number.
const QString readerByNumberAndCard = u"SELECT ID FROM 用户数据 WHERE 序号 = ? AND 阅览证 = ? ORDER BY ID LIMIT 1"_s;

const QString changeReader =
    u"UPDATE 用户数据 SET 姓名 = ?, 阅览证 = ?, 性别 = ?, 联系电话 = ?, 地址 = ? WHERE ID = ?"_s;

}  // namespace sql

std::optional<QString> cardHolder(data::Connection& db, const QString& card, qint64 exceptId)
{
    data::Statement statement = db.prepare(sql::holder);
    statement.bindAll({card, exceptId});
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.text(0);
}

bool holdsCopies(data::Connection& db, const QString& card)
{
    return db.scalar(sql::copyOut, {card}).isValid();
}

namespace {

// The check comes first and names the holder; the unique index is the second
// guard behind it. Should the index refuse the write all the same, the user
// is told of the duplicate, not of a database error; the transaction has
// rolled back by then.
template <typename Write>
Outcome guardedWrite(data::Connection& db, const QString& card, Write&& write)
{
    try {
        return db.transaction(write);
    } catch (const data::DbError& error) {
        // 用户数据 has one unique index besides its key: the card.
        if (!error.isUniqueViolation()) {
            throw;
        }
        return {Outcome::Duplicate, cardHolder(db, card).value_or(QString())};
    }
}

}  // namespace

Outcome addReader(data::Connection& db, const ReaderFields& fields)
{
    return guardedWrite(db, fields.阅览证, [&]() -> Outcome {
        if (const auto holder = cardHolder(db, fields.阅览证)) {
            return {Outcome::Duplicate, *holder};
        }
        db.exec(sql::addReader, {data::nextNumber(db, data::NumberedTable::Register), fields.阅览证, fields.姓名,
                                 fields.性别, fields.联系电话, fields.地址});
        return {};
    });
}

Outcome changeReader(data::Connection& db, qint64 序号, const QString& oldCard, const ReaderFields& fields)
{
    return guardedWrite(db, fields.阅览证, [&]() -> Outcome {
        const data::Value id = db.scalar(sql::readerByNumberAndCard, {序号, oldCard});
        if (!id.isValid()) {
            return {Outcome::NotFound, {}};
        }
        const qint64 target = id.toLongLong();
        // The reader's own row never counts: keeping the card is no duplicate.
        if (const auto holder = cardHolder(db, fields.阅览证, target)) {
            return {Outcome::Duplicate, *holder};
        }
        // Copies out carry the old card; changing any field of such a reader
        // waits until they are back.
        if (holdsCopies(db, oldCard)) {
            return {Outcome::HoldsCopies, {}};
        }
        db.exec(sql::changeReader, {fields.姓名, fields.阅览证, fields.性别, fields.联系电话, fields.地址, target});
        return {};
    });
}

bool clearRegister(data::Connection& db)
{
    return data::clearWithLoans(db, data::NumberedTable::Register);
}

}  // namespace readers
