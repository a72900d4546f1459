// The database side of the lending desk: looking up a card, deciding what a
// scanned barcode means for the current reader, lending and taking back.
//
// Plain functions on a connection, free of widgets, so that the window only
// reads the scan box, calls one of them and shows the result. Every scanned
// text reaches SQL as a bound value: a quote or a % in a barcode is just a
// character of that barcode.
#pragma once

#include "data/database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace circulation {

// The statements of the desk; the comment names the values bound, in order.
// The benchmark runs exactly these against the engine.
namespace sql {
// The loan list of one reader: open loans first (newest lend first, then the
// latest loan), then returned loans from the earliest return date. SQLite
// sorts NULL first in ascending order, which is what puts the open loans on
// top. The columns are named outright: over a nested join SQLite would head
// them "图书目录.条形码" and so on.
extern const QString loanList;       // card
extern const QString reader;         // card
extern const QString barcodeExists;  // barcode
extern const QString heldCopy;       // barcode, card
extern const QString copyList;       // barcode
extern const QString markLent;       // card, lend date, copy ID
extern const QString addLoan;        // card, barcode, lend date, copy ID
extern const QString openLoan;       // copy ID, card
extern const QString closeLoan;      // return date, loan ID
extern const QString shelve;         // copy ID
}  // namespace sql

// Column widths of the loan list in twips.
inline constexpr int kLoanListWidths[5] = {1800, 2300, 600, 1300, 1300};

struct Reader {
    QString 姓名;  // Null reads as the empty text
    QString 性别;
};

// The first reader with this card, if any.
std::optional<Reader> readerWithCard(data::Connection& db, const QString& card);

// A copy as the book panel shows it.
struct Copy {
    qint64 id = 0;
    QString 条形码;
    QString 书名;
    QString 金额;
    QDate 出借时间;  // invalid when Null
};

struct Holder {
    QString card;
    QString name;  // empty when no reader has the card
};

struct LendResult {
    bool lent = false;
    Copy copy;          // the copy lent, with today's lend date
    qint64 loanId = 0;  // the new open loan row
    // When every copy is out: who holds them, in list order, and the title
    // of the last copy visited.
    QList<Holder> holders;
    QString title;
};

// Lends the first copy on the shelf (card empty or Null) with this barcode to
// `card`: the copy is marked out and an open loan row is added, both in one
// transaction. Copies are visited by card descending (held copies first, then
// those with the empty card, then those never lent), oldest copy first among
// equals. When all are out nothing is written and the holders are returned.
LendResult lend(data::Connection& db, const QString& barcode, const QString& card, const QDate& today);

// The message shown when every copy of a barcode is out.
QString allOutMessage(const LendResult& refused);

struct ReturnResult {
    bool returned = false;    // false when the reader held no such copy
    Copy copy;                // as it was while out (lend date included)
    bool loanClosed = false;  // false when the copy had no open loan row
    qint64 loanId = 0;        // the loan row closed
    QDate 入库时间;           // the day it came back
};

// Takes back the copy with this barcode that `card` holds: closes that copy's
// open loan of this reader (the latest one, should there be several) with
// today's date and puts the copy back on the shelf (card the empty text, lend
// date Null), in one transaction. A copy without an open loan row still goes
// back on the shelf.
ReturnResult giveBack(data::Connection& db, const QString& barcode, const QString& card, const QDate& today);

// What a scanned barcode did for the current reader.
struct ScanResult {
    enum Kind {
        NoCopy,    // no copy carries the barcode: nothing written
        Returned,  // the reader held a copy with it: taken back (giveBack)
        Lent,      // a copy was on the shelf: lent (lend)
        AllOut,    // every copy is out with other readers: nothing written
    };
    Kind kind = NoCopy;
    ReturnResult returned;  // Returned
    LendResult lent;        // Lent and AllOut
};

// The scan box's barcode: a copy the reader holds goes back, else the first
// copy on the shelf is lent. Deciding and acting is one transaction, so what
// was decided still holds when it is written.
ScanResult scanBarcode(data::Connection& db, const QString& barcode, const QString& card, const QDate& today);

}  // namespace circulation
