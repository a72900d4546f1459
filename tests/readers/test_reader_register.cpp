// The register's database work without a window: the card check, add and
// change with their outcomes, the unique index as second guard, clearing.
#include "data/database.h"
#include "library_fixture.h"
#include "readers/reader_register.h"

#include <QTest>

using namespace Qt::StringLiterals;
using readers::Outcome;

// Each test function gets a fresh fixture through init, so no row or trigger from one test reaches
// the next.
class TestReaderRegister : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cardHolder_data();
    void cardHolder();
    void addNumbersInOrder();
    void addNumbersAfterLargest_data();
    void addNumbersAfterLargest();
    void change_data();
    void change();
    void indexRefusalIsDuplicate();
    void otherFailuresPassOn();
    void clearTakesLoansAlong();

private:
    data::Connection& db() { return fixture_->db(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    // Lists each reader as "number|card|name" in ID order, with a missing name as an empty string,
    // so whole registers compare as string lists before and after a call.
    QStringList register_()
    {
        return seed().column(u"SELECT 序号 || '|' || 阅览证 || '|' || ifnull(姓名, '') FROM 用户数据 ORDER BY ID"_s);
    }

    // Owned here: init builds it, and cleanup destroys it before the next test.
    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestReaderRegister::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
    // The three seeded readers are numbered 1 to 3 in ID order, which the change test relies on
    // when it edits entry number - 1.
    seed().reader(1, u"A0001"_s, u"张三"_s);
    // Reader 2 has no name, so a duplicate of its card reports an empty holder rather than nobody.
    seed().reader(2, u"A0002"_s, {});
    // This card holds a quote, the LIKE wildcards % and _ and a backslash, which the odd-character
    // rows look up.
    seed().reader(3, u"x'%_\\"_s, u"怪卡"_s);
}

void TestReaderRegister::cleanup()
{
    fixture_.reset();
}

void TestReaderRegister::cardHolder_data()
{
    QTest::addColumn<QString>("card");
    // The reader number whose own row the lookup skips; 0 skips no one.
    QTest::addColumn<qint64>("except");
    QTest::addColumn<QVariant>("holder");  // invalid: nobody
    QTest::newRow("found") << u"A0001"_s << qint64(0) << QVariant(u"张三"_s);
    // A lower-case card still finds the holder, so the card comparison ignores case.
    QTest::newRow("lower case") << u"a0001"_s << qint64(0) << QVariant(u"张三"_s);
    QTest::newRow("no name") << u"A0002"_s << qint64(0) << QVariant(u""_s);
    QTest::newRow("free") << u"A0003"_s << qint64(0) << QVariant();
    // Passing reader 1's own number lets reader 1 keep its card during a change without being
    // reported as its own duplicate.
    QTest::newRow("own row passed over") << u"A0001"_s << qint64(1) << QVariant();
    QTest::newRow("other row not passed over") << u"A0001"_s << qint64(2) << QVariant(u"张三"_s);
    QTest::newRow("odd characters") << u"x'%_\\"_s << qint64(0) << QVariant(u"怪卡"_s);
    // Read as a LIKE pattern, "x'%%%" would match the stored "x'%_\", so finding nobody shows that
    // the card is compared exactly.
    QTest::newRow("wildcards match nothing") << u"x'%%%"_s << qint64(0) << QVariant();
}

void TestReaderRegister::cardHolder()
{
    QFETCH(QString, card);
    QFETCH(qint64, except);
    QFETCH(QVariant, holder);
    const std::optional<QString> found = readers::cardHolder(db(), card, except);
    // Any valid holder means a reader was expected; an invalid one means none.
    QCOMPARE(found.has_value(), holder.isValid());
    if (found) {
        QCOMPARE(*found, holder.toString());
    }
}

void TestReaderRegister::addNumbersInOrder()
{
    // With three readers seeded, the new reader gets number 4.
    const Outcome added = readers::addReader(db(), {u"李四"_s, u"B0001"_s, u"男"_s, u"1"_s, u"路"_s});
    QCOMPARE(added.kind, Outcome::Done);
    QCOMPARE(register_().last(), u"4|B0001|李四"_s);
    // "b0001" differs from "B0001" only in case, so it is refused as a duplicate that names 李四,
    // and no fifth row appears.
    const Outcome again = readers::addReader(db(), {u"王五"_s, u"b0001"_s, u""_s, u""_s, u""_s});
    QCOMPARE(again.kind, Outcome::Duplicate);
    QCOMPARE(again.holder, u"李四"_s);
    QCOMPARE(register_().size(), 4);
}

// The add numbers as the import does: after the largest stored number,
// which a numbering an older file or an import left broken never repeats.
void TestReaderRegister::addNumbersAfterLargest_data()
{
    QTest::addColumn<int>("extra");  // the number of a fourth reader; 0 for none
    QTest::addColumn<QString>("added");
    QTest::newRow("unbroken") << 0 << u"4|B0001|李四"_s;
    // With readers numbered 1, 2, 3 and 5, the count plus one gives 5, which is taken; the largest
    // plus one gives 6.
    QTest::newRow("a count would repeat a number") << 5 << u"6|B0001|李四"_s;
    // With numbers 1, 2, 3 and 3, the count plus one would give 5, but the largest plus one gives
    // 4.
    QTest::newRow("twin numbers") << 3 << u"4|B0001|李四"_s;
}

void TestReaderRegister::addNumbersAfterLargest()
{
    QFETCH(int, extra);
    QFETCH(QString, added);
    if (extra > 0) {
        seed().reader(extra, u"A0009"_s, u"后补"_s);
    }
    QCOMPARE(readers::addReader(db(), {u"李四"_s, u"B0001"_s, u"男"_s, u"1"_s, u"路"_s}).kind, Outcome::Done);
    // The register is in ID order, so the new row is last.
    QCOMPARE(register_().last(), added);
}

void TestReaderRegister::change_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("oldCard");
    QTest::addColumn<QString>("newCard");
    QTest::addColumn<bool>("holdsCopy");
    QTest::addColumn<int>("outcome");
    // The holder a Duplicate reports; for "another's card" it is empty because reader 2 has no
    // name.
    QTest::addColumn<QString>("holder");
    QTest::newRow("new card") << qint64(1) << u"A0001"_s << u"C0001"_s << false << int(Outcome::Done) << u""_s;
    QTest::newRow("same card") << qint64(1) << u"A0001"_s << u"A0001"_s << false << int(Outcome::Done) << u""_s;
    QTest::newRow("another's card") << qint64(1) << u"A0001"_s << u"A0002"_s << false << int(Outcome::Duplicate)
                                    << u""_s;
    QTest::newRow("another's, named") << qint64(2) << u"A0002"_s << u"A0001"_s << false << int(Outcome::Duplicate)
                                      << u"张三"_s;
    // Keeping the same card is still refused while a copy is lent on it.
    QTest::newRow("copy out") << qint64(1) << u"A0001"_s << u"A0001"_s << true << int(Outcome::HoldsCopies) << u""_s;
    // The duplicate is named before the copies out are looked at.
    QTest::newRow("copy out and duplicate")
        << qint64(1) << u"A0001"_s << u"A0002"_s << true << int(Outcome::Duplicate) << u""_s;
    // Number 2 holds A0002, not A0001, so the pair matches no row.
    QTest::newRow("number and card disagree")
        << qint64(2) << u"A0001"_s << u"C0001"_s << false << int(Outcome::NotFound) << u""_s;
    QTest::newRow("no such number") << qint64(9) << u"A0001"_s << u"C0001"_s << false << int(Outcome::NotFound)
                                    << u""_s;
}

void TestReaderRegister::change()
{
    QFETCH(qint64, number);
    QFETCH(QString, oldCard);
    QFETCH(QString, newCard);
    QFETCH(bool, holdsCopy);
    QFETCH(int, outcome);
    QFETCH(QString, holder);
    if (holdsCopy) {
        // One catalogue copy is lent on the old card, which is what HoldsCopies looks for.
        seed().book(1, u"B1"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 1), QDate(2015, 7, 1), oldCard);
    }
    const QStringList before = register_();
    const Outcome result = readers::changeReader(db(), number, oldCard, {u"新名"_s, newCard, u""_s, u""_s, u""_s});
    QCOMPARE(int(result.kind), outcome);
    QCOMPARE(result.holder, holder);
    if (result.kind == Outcome::Done) {
        QStringList after = before;
        // Only the changed reader's entry moves to the new name and card; every other row must
        // stay as it was.
        after[int(number) - 1] = u"%1|%2|新名"_s.arg(number).arg(newCard);
        QCOMPARE(register_(), after);
    } else {
        // Any outcome other than Done must leave the register unchanged.
        QCOMPARE(register_(), before);
    }
}

void TestReaderRegister::indexRefusalIsDuplicate()
{
    // Another writer takes the card between the check and the write.
    db().exec(u"CREATE TEMP TRIGGER take_card BEFORE UPDATE ON 用户数据 WHEN NEW.阅览证 = 'D0001' "
              u"BEGIN INSERT INTO 用户数据 (序号, 阅览证, 姓名) VALUES (9, 'D0001', '抢先者'); END"_s);
    const QStringList before = register_();
    // No reader holds D0001 when the check runs, so only the trigger's insert during the update
    // makes the unique index refuse it.
    const Outcome result = readers::changeReader(db(), 1, u"A0001"_s, {u"新名"_s, u"D0001"_s, {}, {}, {}});
    QCOMPARE(result.kind, Outcome::Duplicate);
    QCOMPARE(register_(), before);  // rolled back, the other writer's row with it
}

void TestReaderRegister::otherFailuresPassOn()
{
    // Every insert is aborted for a reason other than a duplicate card, and that failure must
    // reach the caller as DbError, not as an Outcome.
    db().exec(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON 用户数据 BEGIN SELECT RAISE(ABORT, 'full'); END"_s);
    QVERIFY_THROWS_EXCEPTION(data::DbError, readers::addReader(db(), {u"x"_s, u"E0001"_s, {}, {}, {}}));
    // The failed add leaves no row behind.
    QCOMPARE(register_().size(), 3);
}

void TestReaderRegister::clearTakesLoansAlong()
{
    seed().loan(u"A0001"_s, u"B1"_s, QDate(2015, 7, 1), {}, 1);
    seed().book(1, u"B1"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 1), QDate(2015, 7, 1), u"A0001"_s);
    // Returns true when readers were deleted; it removes readers and loans but leaves the
    // catalogue.
    QVERIFY(readers::clearRegister(db()));
    QCOMPARE(seed().count(u"用户数据"_s), qint64(0));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(0));
    QCOMPARE(seed().count(u"图书目录"_s), qint64(1));
    // An empty register: nothing deleted, not even loans.
    seed().loan(u"A0001"_s, u"B1"_s, QDate(2015, 7, 1), {}, 1);
    // With no readers left it returns false and deletes nothing, so the loan seeded after the
    // first clear remains.
    QVERIFY(!readers::clearRegister(db()));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(1));
}

QTEST_MAIN(TestReaderRegister)
#include "test_reader_register.moc"
