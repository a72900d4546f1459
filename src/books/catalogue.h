// The catalogue's database work, apart from the window: adding, modifying,
// deleting (with the renumbering of the later copies), clearing and looking
// up copies of 图书目录. Each function writes in one transaction, so a
// failure leaves the catalogue as it was; every value is bound.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace data {
class Connection;
}

namespace books {

// The statements of the catalogue; the comment names the values bound, in
// order. The benchmarks run exactly these against the engine.
namespace sql {
// The book grid: newest copy first.
extern const QString catalogueList;  // none
extern const QString count;          // none
// A new copy, added on the page or by the import.
extern const QString addCopy;        // 序号, 条形码, 书名, 金额, 所有者, 录入日期
extern const QString modifyCopy;     // 条形码, 书名, 金额, 所有者, 录入日期, 序号
extern const QString deleteCopy;     // 序号
extern const QString renumberAfter;  // 序号
extern const QString findBarcode;    // 条形码
}  // namespace sql

// Column widths of the book grid in twips; -1 leaves a column as it is.
inline constexpr int kGridWidths[6] = {800, 2500, 3280, 800, -1, 2600};

// What the four entry boxes hold; the title without its brackets.
struct CopyFields {
    QString 条形码;
    QString 书名;
    QString 金额;
    QString 所有者;
};

// The title as stored: 《title》, whatever brackets the title has already.
QString bracketed(const QString& title);
// A stored title as it goes back into the entry box: every 《 and 》 removed.
QString withoutBrackets(QString stored);

// The grid lists the newest copy first: with `count` copies numbered 1 to
// count, copy k stands in data row count - k + 1. A number outside 1 to
// count (the deleted newest copy, a broken numbering) gives the nearest row.
qint64 gridRowOf(qint64 序号, qint64 count);

struct Added {
    qint64 id = 0;
    qint64 序号 = 0;   // data::nextNumber: the largest stored plus one
    qint64 count = 0;  // copies now, the new one included
};
// Appends a copy with 录入日期 = today.
Added addCopy(data::Connection& db, const CopyFields& fields, const QDate& today);

// Overwrites the copy numbered 序号 (the first such, should there be two) and
// sets its 录入日期 to today; 序号 stays. False when no copy has that number.
bool modifyCopy(data::Connection& db, qint64 序号, const CopyFields& fields, const QDate& today);

struct Deleted {
    bool found = false;    // false: no copy had that number, nothing changed
    qint64 remaining = 0;  // copies left
};
// Deletes the copy numbered 序号 and lowers the number of every later copy
// by one, so that the numbering stays 1 to N. Its loan records stay.
Deleted deleteCopy(data::Connection& db, qint64 序号);

// Deletes every copy and every loan record. False, with nothing deleted,
// when the catalogue was already empty. Readers are not touched.
bool clearCatalogue(data::Connection& db);

struct FoundCopy {
    qint64 序号 = 0;
    QString 条形码;
    QString 书名;  // as stored, with brackets
    QString 金额;
    QString 所有者;
    qint64 count = 0;  // copies in the catalogue
};
// The first copy (in order of entry into the file) with this barcode.
std::optional<FoundCopy> findBarcode(data::Connection& db, const QString& 条形码);

}  // namespace books
