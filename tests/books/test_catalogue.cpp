// The catalogue's database work without a window: numbering on add, the
// renumbering on delete, clearing, the barcode lookup, the title brackets.
#include "books/catalogue.h"
#include "data/database.h"
#include "library_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QtTest calls init before each test function and each data row, and cleanup after it. Each case
// therefore works on a newly made LibraryFixture, and its data and connection are dropped before
// the next case starts.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleBrackets_data();
    void titleBrackets();
    void addNumbersInOrder();
    void addNumbersAfterLargest_data();
    void addNumbersAfterLargest();
    void deleteRenumbers_data();
    void deleteRenumbers();
    void deleteOfMissingNumberChangesNothing();
    void deleteTouchesOneOfTwinNumbers();
    void modifyKeepsNumberAndSetsDate();
    void clearTakesLoansAlong();
    void lookupFindsFirstEnteredCopy();
    void failureRollsBackWholeDelete();

private:
    data::Connection& db() { return fixture_->db(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    void seedCopies(int count);
    // Lists the 序号 values in entry (ID) order. A renumbering then shows as changed values at fixed
    // positions, and a deleted copy shows as a shorter list.
    QStringList numbersByEntry() { return seed().column(u"SELECT 序号 FROM 图书目录 ORDER BY ID"_s); }

    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestCatalogue::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
}

void TestCatalogue::cleanup()
{
    fixture_.reset();
}

// Seeds copies numbered 1 to count with barcode Bk and title 《书k》, all inside one transaction. For
// count 3 that gives B1..B3 numbered 1..3, with IDs in the same order.
void TestCatalogue::seedCopies(int count)
{
    db().transaction([&] {
        for (int k = 1; k <= count; ++k) {
            seed().book(k, u"B%1"_s.arg(k), u"《书%1》"_s.arg(k));
        }
    });
}

// bracketed wraps a title in 《》 even when it already has them, so "《书》" is stored as "《《书》》".
// withoutBrackets drops every bracket character: the one-sided "》书《" is stored as "《》书《》" and
// comes back as plain "书".
void TestCatalogue::titleBrackets_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("back");
    QTest::newRow("plain") << u"书"_s << u"《书》"_s << u"书"_s;
    QTest::newRow("bracketed") << u"《书》"_s << u"《《书》》"_s << u"书"_s;
    QTest::newRow("empty") << u""_s << u"《》"_s << u""_s;
    QTest::newRow("one-sided") << u"》书《"_s << u"《》书《》"_s << u"书"_s;
}

void TestCatalogue::titleBrackets()
{
    QFETCH(QString, title);
    QFETCH(QString, stored);
    QFETCH(QString, back);
    QCOMPARE(books::bracketed(title), stored);
    QCOMPARE(books::withoutBrackets(stored), back);
}

void TestCatalogue::addNumbersInOrder()
{
    // A leap day, so the expected text shows the stored date with a zero-padded month: 2020-02-29.
    const QDate day(2020, 2, 29);
    const books::Added first = books::addCopy(db(), {u"X1"_s, u"一"_s, u"1"_s, u"室"_s}, day);
    QCOMPARE(first.序号, qint64(1));
    QCOMPARE(first.count, qint64(1));
    const books::Added second = books::addCopy(db(), {u"X1"_s, u"二"_s, u""_s, u""_s}, day);
    QCOMPARE(second.序号, qint64(2));
    QCOMPARE(second.count, qint64(2));
    QVERIFY(second.id > first.id);
    // SQLite's || yields NULL if any operand is NULL. The non-empty result therefore proves the
    // empty price and owner are stored as empty text, not NULL. The title gains its brackets, and
    // the date is written as yyyy-MM-dd.
    QCOMPARE(
        seed().column(u"SELECT 条形码 || 书名 || 金额 || 所有者 || 录入日期 FROM 图书目录 WHERE ID = ?"_s, {second.id}),
        QStringList {u"X1《二》2020-02-29"_s});
}

// The add numbers as the import does: after the largest stored number, so
// that a numbering an older file left broken gets no number twice and the
// new copy still stands first in the newest-first grid.
void TestCatalogue::addNumbersAfterLargest_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<qint64>("number");
    QTest::newRow("empty") << QList<int> {} << qint64(1);
    QTest::newRow("unbroken") << QList<int> {1, 2, 3} << qint64(4);
    // With {1,3,4} a count-based number would be 3+1 = 4, which already exists. The largest number
    // plus one gives 5.
    QTest::newRow("a count would repeat a number") << QList<int> {1, 3, 4} << qint64(5);
    // With {1,2,5} the count would give 4, below the stored 5, so the new copy would not lead the
    // grid. The largest number plus one gives 6.
    QTest::newRow("a count would stand below the top") << QList<int> {1, 2, 5} << qint64(6);
    // The twins leave 3 rows but a largest number of 2, so the new copy gets 3 while count becomes
    // 4.
    QTest::newRow("twin numbers") << QList<int> {1, 2, 2} << qint64(3);
}

void TestCatalogue::addNumbersAfterLargest()
{
    QFETCH(QList<int>, stored);
    QFETCH(qint64, number);
    for (int k : stored) {
        seed().book(k, u"B%1"_s.arg(k), u"《书%1》"_s.arg(k));
    }
    const books::Added added = books::addCopy(db(), {u"NEW"_s, u"新"_s, u""_s, u""_s}, QDate(2020, 2, 29));
    QCOMPARE(added.序号, number);
    // count is the number of rows after the add, not the new 序号. In the twin row it is 4 while the
    // number is 3.
    QCOMPARE(added.count, qint64(stored.size() + 1));
    QCOMPARE(seed().column(u"SELECT count(*) FROM 图书目录 WHERE 序号 = ?"_s, {number}), QStringList {u"1"_s});
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号 DESC LIMIT 1"_s), QStringList {u"NEW"_s});
}

void TestCatalogue::deleteRenumbers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("left");  // barcodes by number afterwards
    // Deleting number n lowers every number above n by one, so the survivors keep their entry
    // order. In the middle row, B1, B3 and B4 end numbered 1, 2 and 3.
    QTest::newRow("newest") << 4 << 4 << u"B1 B2 B3"_s;
    QTest::newRow("middle") << 4 << 2 << u"B1 B3 B4"_s;
    QTest::newRow("oldest") << 4 << 1 << u"B2 B3 B4"_s;
    QTest::newRow("only") << 1 << 1 << u""_s;
}

void TestCatalogue::deleteRenumbers()
{
    QFETCH(int, count);
    QFETCH(int, number);
    QFETCH(QString, left);
    seedCopies(count);
    const books::Deleted deleted = books::deleteCopy(db(), number);
    QVERIFY(deleted.found);
    QCOMPARE(deleted.remaining, qint64(count - 1));
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号"_s).join(u' '), left);
    // Checks that the numbers stay dense: distinct count, minimum 1 and maximum equal to the rows
    // left. For 4 copies the text is "3/1/3". In the only row the table is empty, and ifnull turns
    // min and max into 0, giving "0/0/0".
    QCOMPARE(
        seed().column(
            u"SELECT count(DISTINCT 序号) || '/' || ifnull(min(序号), 0) || '/' || ifnull(max(序号), 0) FROM 图书目录"_s),
        QStringList {u"%1/%2/%1"_s.arg(count - 1).arg(count > 1 ? 1 : 0)});
}

void TestCatalogue::deleteOfMissingNumberChangesNothing()
{
    seedCopies(3);
    // Number 7 is above every stored number. found is false, remaining still reports 3 rows, and
    // no number moves.
    const books::Deleted deleted = books::deleteCopy(db(), 7);
    QVERIFY(!deleted.found);
    QCOMPARE(deleted.remaining, qint64(3));
    QCOMPARE(numbersByEntry(), QStringList({u"1"_s, u"2"_s, u"3"_s}));
}

void TestCatalogue::deleteTouchesOneOfTwinNumbers()
{
    // A broken numbering (two copies numbered 2) loses one copy, not both.
    seedCopies(3);
    // Adds a second copy numbered 2 with the largest ID. Deleting number 2 removes the
    // earlier-entered B2 and shifts B3 from 3 to 2. TWIN keeps 2 because only numbers above the
    // deleted one are lowered.
    seed().book(2, u"TWIN"_s, u"《双》"_s);
    const books::Deleted deleted = books::deleteCopy(db(), 2);
    QCOMPARE(deleted.remaining, qint64(3));
    QCOMPARE(seed().column(u"SELECT 条形码 || '=' || 序号 FROM 图书目录 ORDER BY ID"_s),
             QStringList({u"B1=1"_s, u"B3=2"_s, u"TWIN=2"_s}));
}

void TestCatalogue::modifyKeepsNumberAndSetsDate()
{
    seedCopies(3);
    // modifyCopy addresses a copy by 序号 and returns false when no copy has it, as number 9 shows.
    QVERIFY(books::modifyCopy(db(), 2, {u"N"_s, u"新"_s, u"9"_s, u"班"_s}, QDate(2021, 1, 5)));
    QVERIFY(!books::modifyCopy(db(), 9, {u"N"_s, u"新"_s, u"9"_s, u"班"_s}, QDate(2021, 1, 5)));
    // The edited row keeps ID 2 and number 2, stores its title with brackets and takes the given
    // date. The other rows keep their seeded defaults: no price, owner 图书室 and date 2015-06-14.
    QCOMPARE(
        seed().column(
            u"SELECT ID || 序号 || 条形码 || 书名 || ifnull(金额, '') || ifnull(所有者, '') || 录入日期 FROM 图书目录 ORDER BY ID"_s),
        QStringList({u"11B1《书1》图书室2015-06-14"_s, u"22N《新》9班2021-01-05"_s, u"33B3《书3》图书室2015-06-14"_s}));
}

void TestCatalogue::clearTakesLoansAlong()
{
    seed().loan(u"A0001"_s, u"B1"_s, QDate(2015, 7, 1), {}, 1);
    seed().reader(1, u"A0001"_s, u"张三"_s);
    QVERIFY(!books::clearCatalogue(db()));  // empty: the loans stay
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(1));
    // With copies present, clearCatalogue returns true and deletes every loan row along with the
    // copies, while the reader row stays.
    seedCopies(2);
    QVERIFY(books::clearCatalogue(db()));
    QCOMPARE(seed().count(u"图书目录"_s), qint64(0));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(0));
    QCOMPARE(seed().count(u"用户数据"_s), qint64(1));
}

void TestCatalogue::lookupFindsFirstEnteredCopy()
{
    seedCopies(3);
    // A second copy with barcode B2, entered later as number 4. The lookup returns the
    // first-entered one, number 2. count reports all 5 copies, not the copies with that barcode.
    seed().book(4, u"B2"_s, u"《第二本》"_s, {}, {});
    // This barcode holds _ and %. The next lines show both are matched literally, not as pattern
    // wildcards: "B_" and "b%" find nothing, while "B_%" finds this copy.
    seed().book(5, u"b_%"_s, u"《怪》"_s);
    const auto found = books::findBarcode(db(), u"B2"_s);
    QVERIFY(found);
    QCOMPARE(found->序号, qint64(2));
    QCOMPARE(found->书名, u"《书2》"_s);
    QCOMPARE(found->count, qint64(5));
    // Barcodes compare as the column does: Latin letters without case.
    QCOMPARE(books::findBarcode(db(), u"b2"_s)->序号, qint64(2));
    QVERIFY(!books::findBarcode(db(), u"B_"_s));
    QVERIFY(!books::findBarcode(db(), u"b%"_s));
    QCOMPARE(books::findBarcode(db(), u"B_%"_s)->序号, qint64(5));
    // gridRowOf maps a number to its row in the newest-first grid as count − number + 1. For
    // number 2 of 5 that is 5 − 2 + 1 = 4.
    QCOMPARE(books::gridRowOf(2, 5), qint64(4));
    QCOMPARE(books::gridRowOf(5, 5), qint64(1));
    // Past either end: the nearest row.
    QCOMPARE(books::gridRowOf(5, 4), qint64(1));
    QCOMPARE(books::gridRowOf(0, 4), qint64(4));
}

void TestCatalogue::failureRollsBackWholeDelete()
{
    seedCopies(4);
    // Deleting number 1 must renumber copies 2 to 4, and this temporary trigger aborts the update
    // of copy 4. deleteCopy throws DbError, and all four numbers, including the copy that was to
    // be deleted, are still there. The delete and the renumbering therefore commit or roll back
    // together.
    db().exec(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON 图书目录 WHEN OLD.序号 = 4 "
              u"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    QVERIFY_THROWS_EXCEPTION(data::DbError, books::deleteCopy(db(), 1));
    QCOMPARE(numbersByEntry(), QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
