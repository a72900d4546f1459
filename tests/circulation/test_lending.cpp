// Lend and return on the database alone, without a window: which copy is
// lent, what a lend and a return write, and that each is all-or-nothing.
#include "circulation/lending.h"
#include "library_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using circulation::ScanResult;

// Lets the data columns of scanDecidesAndActs hold ScanResult::Kind, since QTest::addColumn and
// QFETCH need the type known to Qt's metatype system.
Q_DECLARE_METATYPE(circulation::ScanResult::Kind)

namespace {

// In the data tables a card of "∅" stands for Null.
data::Value cardValue(const QString& card)
{
    // Only the exact sign maps to an invalid Value. Any other text maps to a string value, the
    // empty string included, so "" (a copy back on the shelf) and "∅" (a card never set) stay
    // distinct cases.
    return card == u"∅"_s ? data::Value() : data::Value(card);
}

// The day every lend and return under test is given. It reads back from the database as the ISO
// day string the tests compare against.
const QDate kToday(2024, 3, 5);
// The lend date of copies and loans that are out before a test acts. It is also the return date of
// loans seeded as closed.
const QDate kEarlier(2024, 2, 1);

}  // namespace

// Drives circulation::scanBarcode, lend, giveBack, readerWithCard and allOutMessage against a
// seeded database. Each test checks the returned result and then reads the rows back with
// loanField, copyField and the seeder.
class TestLending : public QObject {
    Q_OBJECT

private slots:
    // Builds a new LibraryFixture before every test function, so seeded rows and triggers made by
    // one test never meet the next.
    void init();
    // Destroys the fixture after each test function; db() and seed() are usable only between init
    // and cleanup.
    void cleanup();

    void scanDecidesAndActs_data();
    void scanDecidesAndActs();
    void picksCopyToLend_data();
    void picksCopyToLend();
    void allOutMessageNamesEveryHolder();
    void lendWritesCopyAndLoan();
    void holderListHasNoLimit();
    void scannedTextIsData_data();
    void scannedTextIsData();
    void cardWithQuoteIsData();
    void largeCopyIdsLendAndReturn();
    void lendIsAllOrNothing();
    void returnWritesLoanAndCopy();
    void returnClosesOnlyTheOpenLoanOfThatCopy();
    void returnAfterBarcodeWasModified();
    void returnPicksLatestOfSeveralOpenLoans();
    void returnWithoutOpenLoanStillShelvesCopy();
    void returnIsAllOrNothing();

private:
    data::Connection& db() { return fixture_->db(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    // Reads one column of the loan with the given ID. A Null or missing value comes back as "∅",
    // so results compare in the same notation as the data tables.
    QString loanField(qint64 loanId, const QString& column);
    // Reads one column of the copy with the given ID, with the same "∅" convention as loanField.
    QString copyField(qint64 copyId, const QString& column);

    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestLending::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
}

void TestLending::cleanup()
{
    fixture_.reset();
}

// Column names come from the tests themselves.
QString TestLending::loanField(qint64 loanId, const QString& column)
{
    // Only the ID is bound as a parameter. The column name is spliced into the statement text.
    const data::Value v = db().scalar(u"SELECT "_s + column + u" FROM 借阅记录 WHERE ID = ?"_s, {loanId});
    // An empty string stays empty and only an invalid value becomes "∅". That is how tests tell a
    // shelved copy's empty card from a Null one.
    return v.isValid() ? v.toString() : u"∅"_s;
}

QString TestLending::copyField(qint64 copyId, const QString& column)
{
    // Same read as loanField, but from the copy table.
    const data::Value v = db().scalar(u"SELECT "_s + column + u" FROM 图书目录 WHERE ID = ?"_s, {copyId});
    return v.isValid() ? v.toString() : u"∅"_s;
}

void TestLending::scanDecidesAndActs_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("card");
    QTest::addColumn<ScanResult::Kind>("expected");
    QTest::addColumn<int>("loansAfter");  // one open loan of X-1 is there before

    // An unknown barcode finds no copy, so nothing is written and the one seeded loan stays the
    // only row.
    QTest::newRow("no copy") << u"X-404"_s << u"A0001"_s << ScanResult::NoCopy << 1;
    // A null barcode is handled like an unknown one, not as an error.
    QTest::newRow("empty barcode") << QString() << u"A0001"_s << ScanResult::NoCopy << 1;
    // A0001 holds X-1 under the seeded open loan, so the scan is a return. Returning updates that
    // row instead of adding one, so the count stays 1.
    QTest::newRow("held by the reader") << u"X-1"_s << u"A0001"_s << ScanResult::Returned << 1;
    // X-2 has a shelf copy (ID 2), but A0001 holds copy 3. The scan returns rather than lending a
    // second copy.
    QTest::newRow("held by the reader, shelf copy too") << u"X-2"_s << u"A0001"_s << ScanResult::Returned << 1;
    // X-1's only copy is out to A0001, so B0002 is refused and nothing changes.
    QTest::newRow("held by another reader") << u"X-1"_s << u"B0002"_s << ScanResult::AllOut << 1;
    // X-3 is on the shelf and held by no one, so a lend adds a second loan row.
    QTest::newRow("on the shelf") << u"X-3"_s << u"A0001"_s << ScanResult::Lent << 2;
}

void TestLending::scanDecidesAndActs()
{
    QFETCH(QString, barcode);
    QFETCH(QString, card);
    QFETCH(ScanResult::Kind, expected);
    QFETCH(int, loansAfter);
    // The seventh argument is the copy's lend date and the eighth its card. Copy 1 is out to
    // A0001, and its ID is tied to the open loan below.
    const qint64 out = seed().book(1, u"X-1"_s, u"《一》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    // The empty card with no lend date puts this X-2 copy on the shelf.
    seed().book(2, u"X-2"_s, u"《二》"_s, {}, {}, kEarlier, {}, u""_s);
    // A second X-2 copy is out to A0001 with no loan row behind it.
    seed().book(3, u"X-2"_s, u"《二》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    seed().book(4, u"X-3"_s, u"《三》"_s);
    // The only loan row: A0001's open loan of copy 1, with no return date.
    seed().loan(u"A0001"_s, u"X-1"_s, kEarlier, {}, out);

    const ScanResult scan = circulation::scanBarcode(db(), barcode, card, kToday);
    QCOMPARE(scan.kind, expected);
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(loansAfter));
    QCOMPARE(scan.returned.returned, expected == ScanResult::Returned);
    QCOMPARE(scan.lent.lent, expected == ScanResult::Lent);
    // Barcodes of every copy with a lend date, in ID order. Before the scan this is X-1 and X-2
    // (copy 3).
    const QStringList lentCopies = seed().column(u"SELECT 条形码 FROM 图书目录 WHERE 出借时间 IS NOT NULL ORDER BY ID"_s);
    if (expected == ScanResult::Returned) {
        QVERIFY(!lentCopies.contains(barcode) || barcode == u"X-2"_s);
        // A return reports the scan day as its return date.
        QCOMPARE(scan.returned.入库时间, kToday);
    } else if (expected == ScanResult::Lent) {
        QVERIFY(lentCopies.contains(barcode));
    } else {
        // Refusals and unknown codes leave both seeded out copies as they were.
        QCOMPARE(lentCopies, (QStringList {u"X-1"_s, u"X-2"_s}));
    }
}

void TestLending::picksCopyToLend_data()
{
    QTest::addColumn<QStringList>("cards");    // of the copies with one barcode, in order of entry
    QTest::addColumn<int>("lentCopy");         // index into cards, -1 when refused
    QTest::addColumn<QStringList>("holders");  // card(name) when refused, in message order

    // A copy whose card was never set can be lent.
    QTest::newRow("never lent") << QStringList {u"∅"_s} << 0 << QStringList {};
    QTest::newRow("returned before") << QStringList {u""_s} << 0 << QStringList {};
    // The copy with an empty card is chosen over the Null one, even though the Null copy was
    // entered first.
    QTest::newRow("empty card before Null") << QStringList {u"∅"_s, u""_s} << 1 << QStringList {};
    // Between two equal shelf copies, the first entered is lent.
    QTest::newRow("oldest of equal shelf copies") << QStringList {u""_s, u""_s} << 0 << QStringList {};
    // Copies 1 and 3 are out, so the Null-card copy between them is the only candidate.
    QTest::newRow("two out, one on the shelf") << QStringList {u"A0001"_s, u"∅"_s, u"C0003"_s} << 1 << QStringList {};
    QTest::newRow("one out") << QStringList {u"A0001"_s} << -1 << QStringList {u"A0001(张三)"_s};
    // Holders come back in descending card order, not entry order. C0003 matches no seeded reader,
    // so its name is empty.
    QTest::newRow("all out, cards descending") << QStringList {u"A0001"_s, u"C0003"_s, u"B0002"_s} << -1
                                               << QStringList {u"C0003()"_s, u"B0002(李四)"_s, u"A0001(张三)"_s};
}

void TestLending::picksCopyToLend()
{
    QFETCH(QStringList, cards);
    QFETCH(int, lentCopy);
    QFETCH(QStringList, holders);
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().reader(2, u"B0002"_s, u"李四"_s);
    // D0004 is the borrower in every row, so it never appears among the holders.
    seed().reader(3, u"D0004"_s, u"王五"_s);
    // C0003 names no reader: listed with an empty name.
    QList<qint64> ids;
    for (int i = 0; i < cards.size(); ++i) {
        const data::Value card = cardValue(cards[i]);
        // Only a non-empty card counts as out and gets a lend date. Null and empty cards leave the
        // lend date Null.
        const bool out = card.isValid() && !card.toString().isEmpty();
        // Every copy shares barcode B-7. The titles carry the index so the chosen copy can be
        // recognised, and ids keeps entry order.
        ids << seed().book(i + 1, u"B-7"_s, u"《书%1》"_s.arg(i), u"12.5"_s, {}, kEarlier,
                           out ? data::Value(kEarlier) : data::Value(), card);
    }

    const circulation::LendResult result = circulation::lend(db(), u"B-7"_s, u"D0004"_s, kToday);
    if (lentCopy < 0) {
        QVERIFY(!result.lent);
        QStringList named;
        for (const circulation::Holder& h : result.holders) {
            named << h.card + u'(' + h.name + u')';
        }
        QCOMPARE(named, holders);
        // A refusal writes no loan row.
        QCOMPARE(seed().count(u"借阅记录"_s), 0);
        // It also writes the borrower's card onto no copy. seed().column returns text, so the
        // count compares as "0".
        QCOMPARE(seed().column(u"SELECT count(*) FROM 图书目录 WHERE 阅览证 = 'D0004'"_s), QStringList {u"0"_s});
        return;
    }
    QVERIFY(result.lent);
    QCOMPARE(result.copy.id, ids[lentCopy]);
    QCOMPARE(result.copy.书名, u"《书%1》"_s.arg(lentCopy));
    // The chosen copy now carries the borrower's card.
    QCOMPARE(copyField(ids[lentCopy], u"阅览证"_s), u"D0004"_s);
    // The other copies stay as they were.
    for (int i = 0; i < cards.size(); ++i) {
        if (i != lentCopy) {
            // copyField's "∅" lines up with the table notation, so Null cards are checked as Null
            // and not as empty.
            QCOMPARE(copyField(ids[i], u"阅览证"_s), cards[i]);
        }
    }
}

void TestLending::allOutMessageNamesEveryHolder()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().book(1, u"B-7"_s, u"《旧书》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    // Z0009 matches no seeded reader, so it is listed as "Z0009()".
    seed().book(2, u"B-7"_s, u"《新书》"_s, {}, {}, kEarlier, kEarlier, u"Z0009"_s);
    const circulation::LendResult result = circulation::lend(db(), u"B-7"_s, u"B0002"_s, kToday);
    QVERIFY(!result.lent);
    // The title is that of the last copy visited.
    QCOMPARE(
        circulation::allOutMessage(result),
        u"《旧书》 已被阅览证号为 Z0009() A0001(张三) 的读者借走，此次操作为误操作,或为非登记在数据库中的外来书籍！"_s);
}

void TestLending::lendWritesCopyAndLoan()
{
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s, u"9.8"_s);
    // The scanned text is lower case, yet it finds the copy stored as "ISBN-1".
    const circulation::LendResult result = circulation::lend(db(), u"isbn-1"_s, u"A0001"_s, kToday);
    QVERIFY(result.lent);
    QCOMPARE(result.copy.条形码, u"ISBN-1"_s);
    QCOMPARE(result.copy.金额, u"9.8"_s);
    QCOMPARE(result.copy.出借时间, kToday);
    QCOMPARE(copyField(copy, u"阅览证"_s), u"A0001"_s);
    // The copy's lend date is stored as a day string.
    QCOMPARE(copyField(copy, u"出借时间"_s), u"2024-03-05"_s);
    QCOMPARE(seed().count(u"借阅记录"_s), 1);
    // The loan keeps the barcode as scanned, the day without time, and is open.
    QCOMPARE(loanField(result.loanId, u"阅览证"_s), u"A0001"_s);
    // The loan keeps the lower-case text as scanned, not the copy's stored barcode.
    QCOMPARE(loanField(result.loanId, u"条形码"_s), u"isbn-1"_s);
    QCOMPARE(loanField(result.loanId, u"出借时间"_s), u"2024-03-05"_s);
    // A Null return date is what marks the loan as open.
    QCOMPARE(loanField(result.loanId, u"入库时间"_s), u"∅"_s);
    // The loan points at the copy by its ID.
    QCOMPARE(loanField(result.loanId, u"书藉ID"_s), QString::number(copy));
}

void TestLending::holderListHasNoLimit()
{
    for (int i = 0; i < 60; ++i) {
        // Cards run R0000 to R0059, padded to four digits, so text order matches number order.
        seed().book(i + 1, u"B-60"_s, u"《书》"_s, {}, {}, kEarlier, kEarlier, u"R%1"_s.arg(i, 4, 10, QChar(u'0')));
    }
    // The shelf copy is entered last, so lending it shows the search passes all sixty out copies.
    seed().book(61, u"B-60"_s, u"《书》"_s);  // on the shelf behind sixty copies out
    QVERIFY(circulation::lend(db(), u"B-60"_s, u"A0001"_s, kToday).lent);

    // Moves the new lend to R9999, so A0001 holds nothing and all sixty-one copies are out to
    // others.
    db().exec(u"UPDATE 图书目录 SET 阅览证 = 'R9999' WHERE 阅览证 = 'A0001'"_s);
    const circulation::LendResult refused = circulation::lend(db(), u"B-60"_s, u"A0001"_s, kToday);
    QVERIFY(!refused.lent);
    // Every holder is kept: sixty plus R9999.
    QCOMPARE(refused.holders.size(), 61);
    const QString message = circulation::allOutMessage(refused);
    // Descending card order puts R9999 first, then the highest R numbers.
    QVERIFY(message.contains(u"R9999() R0059() R0058()"_s));
    // R0000 is last and is followed directly by the message's closing text.
    QVERIFY(message.contains(u"R0001() R0000() 的读者借走"_s));
}

void TestLending::scannedTextIsData_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("lentTitle");  // empty when nothing matches

    QTest::newRow("quote") << u"O'Neil-1"_s << u"《引号》"_s;
    // Only the "50%" copy is lent, not "500", so the percent sign is matched literally.
    QTest::newRow("percent") << u"50%"_s << u"《百分号》"_s;
    // A lone percent sign matches no barcode.
    QTest::newRow("percent alone matches no pattern") << u"%"_s << QString();
    // An underscore matches only itself, so "500" is not lent.
    QTest::newRow("underscore matches no pattern") << u"50_"_s << QString();
    // Statement text is just an unknown barcode. The seeded loan row survives, as the count check
    // shows.
    QTest::newRow("statement text") << u"'; DELETE FROM 借阅记录; --"_s << QString();
    QTest::newRow("double quote") << u"a\"b-1"_s << u"《双引号》"_s;
}

void TestLending::scannedTextIsData()
{
    QFETCH(QString, scanned);
    QFETCH(QString, lentTitle);
    seed().book(1, u"O'Neil-1"_s, u"《引号》"_s);
    seed().book(2, u"50%"_s, u"《百分号》"_s);
    seed().book(3, u"500"_s, u"《五百》"_s);
    seed().book(4, u"a\"b-1"_s, u"《双引号》"_s);
    // A closed loan of copy ID 99 gives the loan table one row that a stray statement could
    // remove.
    seed().loan(u"Z0009"_s, u"旧"_s, kEarlier, kEarlier, 99);

    const ScanResult first = circulation::scanBarcode(db(), scanned, u"A0001"_s, kToday);
    QCOMPARE(first.kind, lentTitle.isEmpty() ? ScanResult::NoCopy : ScanResult::Lent);
    if (lentTitle.isEmpty()) {
        // On NoCopy nothing was added, and the seeded row is still there.
        QCOMPARE(seed().count(u"借阅记录"_s), 1);
        return;
    }
    const circulation::LendResult& lent = first.lent;
    QCOMPARE(lent.copy.书名, lentTitle);
    // The loan stores the scanned text unchanged, quotes included.
    QCOMPARE(loanField(lent.loanId, u"条形码"_s), scanned);
    // The same reader scanning the same code again returns the copy. This closes the very loan the
    // first scan opened.
    const ScanResult second = circulation::scanBarcode(db(), scanned, u"A0001"_s, kToday);
    QCOMPARE(second.kind, ScanResult::Returned);
    const circulation::ReturnResult& back = second.returned;
    QVERIFY(back.loanClosed);
    QCOMPARE(back.loanId, lent.loanId);
}

void TestLending::cardWithQuoteIsData()
{
    seed().reader(1, u"O'Ne1"_s, u"欧"_s, u"男"_s);
    seed().reader(2, u"%%%%%"_s, u"百"_s);
    QCOMPARE(circulation::readerWithCard(db(), u"O'Ne1"_s)->姓名, u"欧"_s);
    // An underscore in a card does not match the quote-holding card.
    QVERIFY(!circulation::readerWithCard(db(), u"O'Ne_"_s));
    // Percent signs do not match the "%%%%%" card either.
    QVERIFY(!circulation::readerWithCard(db(), u"%%%%1"_s));
    // That reader was seeded without the fourth argument, so the field reads back as an empty
    // string.
    QCOMPARE(circulation::readerWithCard(db(), u"%%%%%"_s)->性别, QString());

    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s);
    const circulation::LendResult lent = circulation::lend(db(), u"ISBN-1"_s, u"O'Ne1"_s, kToday);
    QVERIFY(lent.lent);
    QCOMPARE(copyField(copy, u"阅览证"_s), u"O'Ne1"_s);
    // Returning by a card with a quote finds and closes its loan.
    QVERIFY(circulation::giveBack(db(), u"ISBN-1"_s, u"O'Ne1"_s, kToday).loanClosed);
}

void TestLending::largeCopyIdsLendAndReturn()
{
    // Past what a 16-bit number holds, and past 32 bits as well.
    for (const qint64 id : {qint64(32767), qint64(32768), qint64(65536 + 12), qint64(5000000000)}) {
        const QString barcode = u"L-%1"_s.arg(id);
        // Inserted directly, with the exact ID under test given explicitly.
        db().exec(
            u"INSERT INTO 图书目录 (ID, 序号, 条形码, 书名, 录入日期) VALUES (?, ?, ?, '《大号》', '2024-01-01')"_s,
            {id, 1, barcode});
        const circulation::LendResult lent = circulation::lend(db(), barcode, u"A0001"_s, kToday);
        QVERIFY(lent.lent);
        // The loan stores the full copy ID without truncation.
        QCOMPARE(loanField(lent.loanId, u"书藉ID"_s), QString::number(id));
        const circulation::ReturnResult back = circulation::giveBack(db(), barcode, u"A0001"_s, kToday);
        // The return finds the same large-ID copy and the same loan.
        QCOMPARE(back.copy.id, id);
        QCOMPARE(back.loanId, lent.loanId);
        // The loan's return date is the return day.
        QCOMPARE(loanField(lent.loanId, u"入库时间"_s), u"2024-03-05"_s);
    }
}

void TestLending::lendIsAllOrNothing()
{
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s);
    // The trigger aborts every insert into the loan table. The lend therefore fails after its copy
    // update, as the comment below describes.
    db().exec(u"CREATE TRIGGER refuse_loan BEFORE INSERT ON 借阅记录 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    // The failure reaches the caller as data::DbError.
    QVERIFY_THROWS_EXCEPTION(data::DbError, circulation::lend(db(), u"ISBN-1"_s, u"A0001"_s, kToday));
    // The copy written first is rolled back with the loan row.
    QCOMPARE(copyField(copy, u"阅览证"_s), u"∅"_s);
    QCOMPARE(copyField(copy, u"出借时间"_s), u"∅"_s);
    QCOMPARE(seed().count(u"借阅记录"_s), 0);

    // With the trigger gone, the same copy lends normally. That shows the failed attempt left it
    // on the shelf.
    db().exec(u"DROP TRIGGER refuse_loan"_s);
    QVERIFY(circulation::lend(db(), u"ISBN-1"_s, u"A0001"_s, kToday).lent);
}

void TestLending::returnWritesLoanAndCopy()
{
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s, u"3"_s, {}, kEarlier, kEarlier, u"A0001"_s);
    const qint64 loan = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, copy);
    const circulation::ReturnResult back = circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, kToday);
    // returned reports that the copy was shelved; loanClosed reports that a loan row was closed.
    QVERIFY(back.returned);
    QVERIFY(back.loanClosed);
    QCOMPARE(back.loanId, loan);
    // The result reports the copy's lend date as it was before the return.
    QCOMPARE(back.copy.出借时间, kEarlier);
    QCOMPARE(back.copy.金额, u"3"_s);
    // The return day is written into the loan.
    QCOMPARE(loanField(loan, u"入库时间"_s), u"2024-03-05"_s);
    // The original lend day is kept.
    QCOMPARE(loanField(loan, u"出借时间"_s), u"2024-02-01"_s);
    // Back on the shelf: the empty card, not Null, and no lend date.
    QCOMPARE(copyField(copy, u"阅览证"_s), QString());
    QCOMPARE(copyField(copy, u"出借时间"_s), u"∅"_s);
    // The heldCopy query, bound to barcode and card, no longer finds a copy held by A0001.
    QVERIFY(!db().scalar(circulation::sql::heldCopy, {u"ISBN-1"_s, u"A0001"_s}).isValid());

    // Nothing held: nothing written.
    const circulation::ReturnResult again = circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, kToday);
    // A second return finds nothing held, so returned is false.
    QVERIFY(!again.returned);
}

void TestLending::returnClosesOnlyTheOpenLoanOfThatCopy()
{
    // Two copies share the barcode; the reader holds the second. He borrowed
    // and returned it earlier the same day; another reader's loan of the first
    // copy is open.
    const qint64 first = seed().book(1, u"ISBN-1"_s, u"《书》"_s, {}, {}, kEarlier, kToday, u"B0002"_s);
    const qint64 second = seed().book(2, u"ISBN-1"_s, u"《书》"_s, {}, {}, kEarlier, kToday, u"A0001"_s);
    const qint64 closedSameDay = seed().loan(u"A0001"_s, u"ISBN-1"_s, kToday, kToday, second);
    const qint64 othersOpen = seed().loan(u"B0002"_s, u"ISBN-1"_s, kToday, {}, first);
    const qint64 open = seed().loan(u"A0001"_s, u"ISBN-1"_s, kToday, {}, second);
    const qint64 otherCopyEarlier = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, kEarlier, first);
    // Rows that no lend of this page would leave, with later IDs: a closed
    // loan and another reader's open loan of the same copy.
    const qint64 closedLater = seed().loan(u"A0001"_s, u"ISBN-1"_s, kToday, kToday, second);
    const qint64 othersOfSameCopy = seed().loan(u"B0002"_s, u"ISBN-1"_s, kToday, {}, second);

    // Returning on the following day sets this return date apart from the same-day dates already
    // in the table.
    const QDate returnDay = kToday.addDays(1);
    const circulation::ReturnResult back = circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, returnDay);
    QCOMPARE(back.copy.id, second);
    // Of A0001's loans of copy 2, only the one with no return date and its copy ID is closed.
    QCOMPARE(back.loanId, open);
    QCOMPARE(loanField(open, u"入库时间"_s), u"2024-03-06"_s);
    QCOMPARE(loanField(closedSameDay, u"入库时间"_s), u"2024-03-05"_s);
    // B0002's open loan of the other copy stays open.
    QCOMPARE(loanField(othersOpen, u"入库时间"_s), u"∅"_s);
    QCOMPARE(loanField(otherCopyEarlier, u"入库时间"_s), u"2024-02-01"_s);
    QCOMPARE(loanField(closedLater, u"入库时间"_s), u"2024-03-05"_s);
    // Another reader's open loan of the same copy also stays open.
    QCOMPARE(loanField(othersOfSameCopy, u"入库时间"_s), u"∅"_s);
    // The other copy remains out to B0002.
    QCOMPARE(copyField(first, u"阅览证"_s), u"B0002"_s);
}

void TestLending::returnAfterBarcodeWasModified()
{
    const qint64 copy = seed().book(1, u"OLD-1"_s, u"《书》"_s);
    const circulation::LendResult lent = circulation::lend(db(), u"OLD-1"_s, u"A0001"_s, kEarlier);
    QVERIFY(lent.lent);
    // Changes the copy's barcode after the lend; the loan row still holds the old one.
    db().exec(u"UPDATE 图书目录 SET 条形码 = 'NEW-1' WHERE ID = ?"_s, {copy});

    // The return uses the new barcode, found on the copy.
    const circulation::ReturnResult back = circulation::giveBack(db(), u"NEW-1"_s, u"A0001"_s, kToday);
    QVERIFY(back.loanClosed);
    QCOMPARE(back.loanId, lent.loanId);
    // The result reports the copy's current barcode.
    QCOMPARE(back.copy.条形码, u"NEW-1"_s);
    QCOMPARE(loanField(lent.loanId, u"入库时间"_s), u"2024-03-05"_s);
    // The loan's stored barcode is not rewritten.
    QCOMPARE(loanField(lent.loanId, u"条形码"_s), u"OLD-1"_s);
}

void TestLending::returnPicksLatestOfSeveralOpenLoans()
{
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    const qint64 older = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, copy);
    // Both open loans share the same lend date, so only the later row separates them.
    const qint64 latest = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, copy);
    const circulation::ReturnResult back = circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, kToday);
    QCOMPARE(back.loanId, latest);
    QCOMPARE(loanField(latest, u"入库时间"_s), u"2024-03-05"_s);
    // The older open loan is left open.
    QCOMPARE(loanField(older, u"入库时间"_s), u"∅"_s);
}

void TestLending::returnWithoutOpenLoanStillShelvesCopy()
{
    // The loans were cleared while the copy was out.
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    // The copy's only loan is already closed.
    const qint64 closed = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, kEarlier, copy);
    const circulation::ReturnResult back = circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, kToday);
    QVERIFY(back.returned);
    // The copy is shelved even though no loan was closed.
    QVERIFY(!back.loanClosed);
    QCOMPARE(back.copy.出借时间, kEarlier);
    QCOMPARE(copyField(copy, u"阅览证"_s), QString());
    QCOMPARE(copyField(copy, u"出借时间"_s), u"∅"_s);
    QCOMPARE(loanField(closed, u"入库时间"_s), u"2024-02-01"_s);
    // No loan row is added to make up for the missing one.
    QCOMPARE(seed().count(u"借阅记录"_s), 1);
}

void TestLending::returnIsAllOrNothing()
{
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《书》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    const qint64 loan = seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, copy);
    // The trigger aborts every update of the copy table, so the return fails after closing the
    // loan.
    db().exec(u"CREATE TRIGGER refuse_shelf BEFORE UPDATE ON 图书目录 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    // The failure reaches the caller as data::DbError.
    QVERIFY_THROWS_EXCEPTION(data::DbError, circulation::giveBack(db(), u"ISBN-1"_s, u"A0001"_s, kToday));
    // The loan closed first is opened again with the copy still out.
    QCOMPARE(loanField(loan, u"入库时间"_s), u"∅"_s);
    QCOMPARE(copyField(copy, u"阅览证"_s), u"A0001"_s);
    // The copy keeps its earlier lend day.
    QCOMPARE(copyField(copy, u"出借时间"_s), u"2024-02-01"_s);
}

// Generates main, which creates the application object and runs every private slot as a test.
QTEST_MAIN(TestLending)
#include "test_lending.moc"
