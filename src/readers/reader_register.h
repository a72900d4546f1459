// The register's database work, apart from the window: the card check,
// adding and changing a reader, clearing the register. Each writing function
// runs in one transaction; every value is bound.
//
// Cards compare as the column does (case-insensitively for Latin letters),
// the same way as the file's unique index on 用户数据.阅览证: what the check
// lets through, the index accepts.
#pragma once

#include <QString>

#include <optional>

namespace data {
class Connection;
}

namespace readers {

// The statements of the register; the comment names the values bound, in
// order.
namespace sql {
// The reader grid: the newest reader first.
extern const QString readerList;  // none
extern const QString holder;      // card, ID passed over
extern const QString copyOut;     // card
// A new reader, added on the page or by the import.
extern const QString addReader;              // 序号, 阅览证, 姓名, 性别, 联系电话, 地址
extern const QString readerByNumberAndCard;  // 序号, card
extern const QString changeReader;           // 姓名, 阅览证, 性别, 联系电话, 地址, ID
}  // namespace sql

// Column widths of the reader grid in twips.
inline constexpr int kGridWidths[6] = {600, 1000, 1000, 600, 1400, 3200};

// What the five entry boxes hold.
struct ReaderFields {
    QString 姓名;
    QString 阅览证;
    QString 性别;
    QString 联系电话;
    QString 地址;
};

// The name of the reader who holds `card` (the empty text when the name is
// missing), or nothing when no reader holds it. The reader with ID exceptId
// is passed over (0 passes over nobody).
std::optional<QString> cardHolder(data::Connection& db, const QString& card, qint64 exceptId = 0);

// True when some copy of the catalogue is out with this card.
bool holdsCopies(data::Connection& db, const QString& card);

struct Outcome {
    enum Kind {
        Done,
        Duplicate,    // another reader holds the card; holder names them
        HoldsCopies,  // the reader to change still has copies out
        NotFound,     // no reader with that number and card
    };
    Kind kind = Done;
    QString holder;
};

// Adds a reader with the next 序号 (data::nextNumber).
Outcome addReader(data::Connection& db, const ReaderFields& fields);

// Changes the reader numbered 序号 who holds oldCard; 序号 stays.
Outcome changeReader(data::Connection& db, qint64 序号, const QString& oldCard, const ReaderFields& fields);

// Deletes every reader and every loan record. False, with nothing deleted,
// when the register was already empty. The catalogue is not touched.
bool clearRegister(data::Connection& db);

}  // namespace readers
