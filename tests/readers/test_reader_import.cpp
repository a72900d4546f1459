// The reader import without a window: reading and checking
// 借阅人员批量录入.xls as our own writer makes it, the refusals and their rows,
// the question's number, the write pass's numbers and values, and that a
// failure anywhere leaves the tables as they were.
#include "data/database.h"
#include "data/settings.h"
#include "library_fixture.h"
#include "readers/reader_import.h"
#include "support/import_support.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Lines = QList<QStringList>;

namespace {

const QString kNoData = u"借阅人员批量录入.xls文件中没有实存的数据，此次导入结束！"_s;

QString notFive(int row)
{
    return u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号非5位的数据，请改成5位。"_s.arg(row);
}

QString held(int row, const QString& name)
{
    return u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号与数据库中 %2  的阅览证号重名，新输入的阅览证号需重新输入！"_s
        .arg(QString::number(row), name);
}

QString twice(int first, int second, const QString& card)
{
    return u"在“借阅人员批量录入.xls”文件中的第%1行和第%2行中发现相同的阅览证号（%"
           u"3），一个阅览证号只能属于一位借阅人员，"
           u"请改正后再导入。"_s.arg(QString::number(first), QString::number(second), card);
}

// A line of the file: card, name, sex, phone, address.
QStringList reader(const QString& card, const QString& name = u"李四"_s)
{
    return {card, name, u"男"_s, u"13800138000"_s, u"东街1号"_s};
}

}  // namespace

class TestReaderImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void check_data();
    void check();
    void questionCountsLines();
    void numbersFollowLargestStored();
    void emptyRegisterStartsAtOne();
    void uncheckedDuplicateRollsBack();
    void failedWriteLeavesTables();
    void missingFileBecomesTemplate();

private:
    data::Connection& db() { return fixture_->db(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    // Writes the file into the data folder, reads and checks it as the import does.
    readers::ReaderImport importOf(const Lines& lines)
    {
        testing::writeImportFile(fixture_->file(data::readerImportFileName()), readers::importHeader(), lines);
        readers::ReaderImport import = readers::readReaderImport(fixture_->dataDir());
        readers::checkReaderImport(db(), import);
        return import;
    }
    QStringList register_()
    {
        return seed().column(u"SELECT 序号 || ' ' || quote(阅览证) || ' ' || quote(姓名) || ' ' || quote(性别) || ' ' "
                             u"|| quote(联系电话) || ' ' || quote(地址) FROM 用户数据 ORDER BY ID"_s);
    }

    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestReaderImport::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().reader(2, u"A0002"_s, {});
}

void TestReaderImport::cleanup()
{
    fixture_.reset();
}

void TestReaderImport::check_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("count");  // lines taken, when not refused

    QTest::newRow("one line") << Lines {reader(u"B0001"_s)} << QString() << 1;
    QTest::newRow("A2 empty, data below") << Lines {{u""_s, u"李四"_s}, reader(u"B0001"_s)} << kNoData << 0;
    QTest::newRow("header only") << Lines {} << kNoData << 0;
    // Row 4 has a name but no card: the data end there; the bad card and
    // the held card below are never looked at.
    QTest::newRow("empty A ends the data")
        << Lines {reader(u"B0001"_s), reader(u"B0002"_s), {u""_s, u"王五"_s}, reader(u"123"_s), reader(u"A0001"_s)}
        << QString() << 2;
    QTest::newRow("4 characters in row 7") << Lines {reader(u"B0001"_s), reader(u"B0002"_s), reader(u"B0003"_s),
                                                     reader(u"B0004"_s), reader(u"B0005"_s), reader(u"B006"_s)}
                                           << notFive(7) << 0;
    QTest::newRow("6 characters in row 2") << Lines {reader(u"B00001"_s)} << notFive(2) << 0;
    QTest::newRow("letters and digits") << Lines {reader(u"A1B2C"_s)} << QString() << 1;
    QTest::newRow("Chinese characters") << Lines {reader(u"青禾文库证"_s)} << QString() << 1;
    // A card typed as a number reads as its digits; 123 shown as 00123 is
    // three characters, as the spreadsheet hands its value out.
    QTest::newRow("number of 5 digits") << Lines {reader(u"n:10001"_s)} << QString() << 1;
    QTest::newRow("123 shown as 00123") << Lines {reader(u"n:123|00000"_s)} << notFive(2) << 0;
    QTest::newRow("text 00123") << Lines {reader(u"00123"_s)} << QString() << 1;
    QTest::newRow("held, named") << Lines {reader(u"B0001"_s), reader(u"A0001"_s)} << held(3, u"张三"_s) << 0;
    QTest::newRow("held, no name") << Lines {reader(u"A0002"_s)} << held(2, u""_s) << 0;
    QTest::newRow("held, other case") << Lines {reader(u"a0001"_s)} << held(2, u"张三"_s) << 0;
    // The length is looked at before the register.
    QTest::newRow("bad length before held") << Lines {reader(u"A00011"_s)} << notFive(2) << 0;
    QTest::newRow("same card twice") << Lines {reader(u"B0001"_s), reader(u"B0002"_s), reader(u"B0003"_s),
                                               reader(u"B0002"_s, u"王五"_s)}
                                     << twice(3, 5, u"B0002"_s) << 0;
    QTest::newRow("same card, other case")
        << Lines {reader(u"b0001"_s), reader(u"B0001"_s)} << twice(2, 3, u"B0001"_s) << 0;
    QTest::newRow("same number and text")
        << Lines {reader(u"n:10001"_s), reader(u"10001"_s)} << twice(2, 3, u"10001"_s) << 0;
    // Only Latin letters fold, as in the register: full-width letters are
    // other characters.
    QTest::newRow("full-width is another card") << Lines {reader(u"Ｂ0001"_s), reader(u"B0001"_s)} << QString() << 2;
    // The first failing row decides, whatever comes below it.
    QTest::newRow("first failure wins") << Lines {reader(u"B0001"_s), reader(u"B0001"_s), reader(u"A0001"_s),
                                                  reader(u"123"_s)}
                                        << twice(2, 3, u"B0001"_s) << 0;
}

void TestReaderImport::check()
{
    QFETCH(Lines, lines);
    QFETCH(QString, refusal);
    QFETCH(int, count);
    const QStringList before = testing::snapshot(db());
    const readers::ReaderImport import = importOf(lines);
    QCOMPARE(import.refusal, refusal);
    QCOMPARE(int(import.lines.size()), count);
    // A refused import has nothing left to write.
    if (!import.ok()) {
        QCOMPARE(readers::writeReaderImport(db(), import), qint64(0));
    }
    QCOMPARE(testing::snapshot(db()), before);
}

void TestReaderImport::questionCountsLines()
{
    const readers::ReaderImport import = importOf({reader(u"B0001"_s), reader(u"B0002"_s), reader(u"B0003"_s)});
    QVERIFY2(import.ok(), qPrintable(import.refusal));
    QCOMPARE(import.question(), u"借阅人员批量录入.xls文件中检索到共有3条记录，是否确定导入？（是/否）"_s);
}

// Numbering goes on from the largest stored number, not from the count;
// empty cells are Null; numbers and dates read as the spreadsheet shows them.
void TestReaderImport::numbersFollowLargestStored()
{
    seed().reader(40, u"A0040"_s, u"赵六"_s);
    const QStringList before = register_();
    const readers::ReaderImport import = importOf({
        {u"B0001"_s, u"李四"_s, u"男"_s, u"n:13800138000"_s, u"东街1号\n二楼"_s},
        {u"n:10002"_s, u""_s, u""_s, u""_s, u""_s},
        {u"B0003"_s, u"n:1"_s, u"女"_s, u"010-1234"_s, u"d:2015-06-14"_s},
    });
    QVERIFY2(import.ok(), qPrintable(import.refusal));
    QCOMPARE(readers::writeReaderImport(db(), import), qint64(3));
    const QStringList added {
        u"41 'B0001' '李四' '男' '13800138000' '东街1号\n二楼'"_s,
        u"42 '10002' NULL NULL NULL NULL"_s,
        u"43 'B0003' '1' '女' '010-1234' '2015-6-14'"_s,
    };
    QCOMPARE(register_(), before + added);
}

void TestReaderImport::emptyRegisterStartsAtOne()
{
    db().exec(u"DELETE FROM 用户数据"_s);
    const readers::ReaderImport import = importOf({reader(u"A0001"_s), reader(u"A0002"_s)});
    QVERIFY2(import.ok(), qPrintable(import.refusal));
    QCOMPARE(readers::writeReaderImport(db(), import), qint64(2));
    QCOMPARE(seed().column(u"SELECT 序号 || ' ' || 阅览证 FROM 用户数据 ORDER BY ID"_s),
             (QStringList {u"1 A0001"_s, u"2 A0002"_s}));
}

// Written without its check, a file with one card on two lines meets the
// register's unique index halfway; the whole write is taken back.
void TestReaderImport::uncheckedDuplicateRollsBack()
{
    testing::writeImportFile(fixture_->file(data::readerImportFileName()), readers::importHeader(),
                             {reader(u"B0001"_s), reader(u"B0002"_s), reader(u"b0001"_s)});
    const readers::ReaderImport unchecked = readers::readReaderImport(fixture_->dataDir());
    QVERIFY2(unchecked.ok(), qPrintable(unchecked.refusal));
    const QStringList before = testing::snapshot(db());
    QVERIFY_THROWS_EXCEPTION(data::DbError, readers::writeReaderImport(db(), unchecked));
    QCOMPARE(testing::snapshot(db()), before);
}

void TestReaderImport::failedWriteLeavesTables()
{
    seed().book(1, u"OLD-1"_s, u"《旧书》"_s);
    const QStringList before = testing::snapshot(db());
    db().exec(u"CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON 用户数据 WHEN NEW.序号 = 4 "
              u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    const readers::ReaderImport import = importOf({reader(u"B0001"_s), reader(u"B0002"_s), reader(u"B0003"_s)});
    QVERIFY2(import.ok(), qPrintable(import.refusal));
    QVERIFY_THROWS_EXCEPTION(data::DbError, readers::writeReaderImport(db(), import));
    QCOMPARE(testing::snapshot(db()), before);
}

void TestReaderImport::missingFileBecomesTemplate()
{
    const QStringList before = testing::snapshot(db());
    readers::ReaderImport import = readers::readReaderImport(fixture_->dataDir());
    QVERIFY(!import.ok());
    QVERIFY2(import.refusal.contains(u"“借阅人员批量录入.xls”"_s), qPrintable(import.refusal));
    QVERIFY2(import.refusal.contains(QDir::toNativeSeparators(fixture_->dataDir())), qPrintable(import.refusal));
    // The check leaves a refusal as it is.
    const QString refusal = import.refusal;
    readers::checkReaderImport(db(), import);
    QCOMPARE(import.refusal, refusal);
    QCOMPARE(testing::snapshot(db()), before);

    QCOMPARE(testing::firstRow(fixture_->file(data::readerImportFileName())),
             (QStringList {u"阅览证"_s, u"姓名"_s, u"性别"_s, u"联系电话"_s, u"地址"_s}));
    QCOMPARE(readers::readReaderImport(fixture_->dataDir()).refusal, kNoData);
}

QTEST_MAIN(TestReaderImport)
#include "test_reader_import.moc"
