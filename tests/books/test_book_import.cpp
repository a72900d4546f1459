// The book import without a window: reading and checking 书籍批量录入.xls as
// our own writer makes it, the question's number, the write pass's numbers,
// titles and values, and that a failure anywhere leaves the tables as they
// were.
#include "books/book_import.h"
#include "data/database.h"
#include "data/settings.h"
#include "library_fixture.h"
#include "support/import_support.h"
#include "workbooks/import_file.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Lines = QList<QStringList>;

namespace {

const QString kNoData = u"书籍批量录入.xls文件中没有实存的数据，此次导入结束！"_s;

QString fiveCharacters(int row)
{
    return u"在“书籍批量录入.xls”文件的第%1行中发现条形码号为5位的数据，5位数据为阅览证号的专用数位，请改成非5位。"_s
        .arg(row);
}

// A line of the file: barcode, title, price, owner, quantity.
QStringList line(const QString& barcode, const QString& quantity = {}, const QString& title = u"语文"_s)
{
    return {barcode, title, u"12.50"_s, u"图书室"_s, quantity};
}

}  // namespace

class TestBookImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void check_data();
    void check();
    void copies_data();
    void copies();
    void titles_data();
    void titles();
    void questionCountsWrittenCopies();
    void numbersFollowLargestStored();
    void emptyCatalogueStartsAtOne();
    void cellsReadAsTheyShow();
    void failedWriteLeavesTables();
    void missingFileBecomesTemplate();
    void instructionsNameTheDataFolder();

private:
    data::Connection& db() { return fixture_->db(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    // Writes the file into the data folder and reads it back as the import does.
    books::BookImport importOf(const Lines& lines)
    {
        testing::writeImportFile(fixture_->file(data::bookImportFileName()), books::importHeader(), lines);
        return books::checkBookImport(fixture_->dataDir());
    }
    QStringList catalogue()
    {
        return seed().column(u"SELECT 序号 || ' ' || quote(条形码) || ' ' || quote(书名) || ' ' || quote(金额) || ' ' "
                             u"|| quote(所有者) || ' ' || quote(录入日期) FROM 图书目录 ORDER BY ID"_s);
    }

    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestBookImport::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
}

void TestBookImport::cleanup()
{
    fixture_.reset();
}

void TestBookImport::check_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<int>>("rows");  // the sheet rows taken, when not refused

    QTest::newRow("one line") << Lines {line(u"ISBN-1"_s)} << QString() << QList<int> {2};
    QTest::newRow("A2 empty, data below") << Lines {{u""_s, u"语文"_s}, line(u"ISBN-1"_s)} << kNoData << QList<int> {};
    QTest::newRow("header only") << Lines {} << kNoData << QList<int> {};
    // Row 4 has a title but no barcode: the data end there, and the
    // 5-character barcode below is never looked at.
    QTest::newRow("empty A ends the data")
        << Lines {line(u"ISBN-1"_s), line(u"ISBN-2"_s), {u""_s, u"数学"_s}, line(u"12345"_s)} << QString()
        << QList<int> {2, 3};
    QTest::newRow("5 characters in row 7")
        << Lines {line(u"1234"_s),   line(u"123456"_s), line(u"ISBN-3"_s), line(u"ISBN-4"_s),
                  line(u"ISBN-5"_s), line(u"A1B2C"_s),  line(u"ISBN-7"_s)}
        << fiveCharacters(7) << QList<int> {};
    QTest::newRow("5 characters in row 2") << Lines {line(u"12345"_s)} << fiveCharacters(2) << QList<int> {};
    QTest::newRow("4 and 6 characters pass")
        << Lines {line(u"1234"_s), line(u"123456"_s)} << QString() << QList<int> {2, 3};
    QTest::newRow("5 Chinese characters") << Lines {line(u"青禾文库书"_s)} << fiveCharacters(2) << QList<int> {};
    // A number reads as its General text: 12345 is five characters, and
    // 123 shown as 00123 is three.
    QTest::newRow("number of 5 digits") << Lines {line(u"n:12345"_s)} << fiveCharacters(2) << QList<int> {};
    QTest::newRow("123 shown as 00123") << Lines {line(u"n:123|00000"_s)} << QString() << QList<int> {2};
    QTest::newRow("quantity past the limit")
        << Lines {line(u"ISBN-1"_s), line(u"ISBN-2"_s, u"n:9787111234567"_s)}
        << u"在“书籍批量录入.xls”文件的第3行中发现数量为“9787111234567”的数据，同一条形码一次最多导入100000本，"
           u"请改正后再导入。"_s
        << QList<int> {};
    QTest::newRow("quantity at the limit") << Lines {line(u"ISBN-1"_s, u"n:100000"_s)} << QString() << QList<int> {2};
}

void TestBookImport::check()
{
    QFETCH(Lines, lines);
    QFETCH(QString, refusal);
    QFETCH(QList<int>, rows);
    const books::BookImport checked = importOf(lines);
    QCOMPARE(checked.refusal, refusal);
    QList<int> taken;
    for (const books::ImportLine& l : checked.lines) {
        taken << l.row;
    }
    QCOMPARE(taken, rows);
    if (!refusal.isEmpty()) {
        QCOMPARE(checked.copies, qint64(0));
    }
}

void TestBookImport::copies_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<qint64>("copies");
    QTest::newRow("empty") << u""_s << qint64(1);
    QTest::newRow("3") << u"3"_s << qint64(3);
    QTest::newRow("2本") << u"2本"_s << qint64(2);
    QTest::newRow("0") << u"0"_s << qint64(0);
    QTest::newRow("negative") << u"-2"_s << qint64(0);
    QTest::newRow("no leading number") << u"约3本"_s << qint64(0);
    QTest::newRow("blank only") << u" "_s << qint64(0);
    QTest::newRow("fraction") << u"2.5"_s << qint64(2);
    QTest::newRow("below one") << u"0.9"_s << qint64(0);
    QTest::newRow("leading point") << u".5"_s << qint64(0);
    QTest::newRow("plus sign") << u"+3"_s << qint64(3);
    QTest::newRow("blanks inside") << u" 1 2 本"_s << qint64(12);
    QTest::newRow("second point ends") << u"3.5.1"_s << qint64(3);
    QTest::newRow("exponent") << u"1E+2"_s << qint64(100);
    QTest::newRow("e without digits") << u"3e本"_s << qint64(3);
    QTest::newRow("full-width digits") << u"３"_s << qint64(0);
    QTest::newRow("huge saturates") << u"1E+300"_s << books::kMaxCopiesPerLine + 1;
}

void TestBookImport::copies()
{
    QFETCH(QString, quantity);
    QFETCH(qint64, copies);
    QCOMPARE(books::copiesOf(quantity), copies);
}

void TestBookImport::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << u"语文"_s << u"《语文》"_s;
    QTest::newRow("bracketed") << u"《语文》"_s << u"《语文》"_s;
    QTest::newRow("odd brackets") << u"《《语文》"_s << u"《语文》"_s;
    QTest::newRow("inner brackets") << u"读《论语》札记"_s << u"《读论语札记》"_s;
    QTest::newRow("empty") << u""_s << u"《》"_s;
}

void TestBookImport::titles()
{
    QFETCH(QString, title);
    QFETCH(QString, stored);
    const books::BookImport checked = importOf({line(u"ISBN-1"_s, {}, title)});
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(1));
    QCOMPARE(seed().column(u"SELECT 书名 FROM 图书目录"_s), QStringList {stored});
}

// The question counts the copies the write pass adds, not the lines, and a
// fraction counts as the whole copies it writes.
void TestBookImport::questionCountsWrittenCopies()
{
    const books::BookImport checked = importOf({line(u"ISBN-1"_s, u"3"_s), line(u"ISBN-2"_s),
                                                line(u"ISBN-3"_s, u"n:2.5"_s), line(u"ISBN-4"_s, u"0"_s),
                                                line(u"ISBN-5"_s, u"-1"_s), line(u"ISBN-6"_s, u"两本"_s)});
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QCOMPARE(checked.question(), u"书籍批量录入.xls文件中检索到共有6条记录，是否确定导入？（是/否）"_s);
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(6));
    QCOMPARE(seed().count(u"图书目录"_s), qint64(6));
}

// Numbering goes on from the largest stored number, gap or not, one number
// per copy across the lines in file order; the copies of a line share its
// values; every record carries the day of the import; empty cells are Null.
void TestBookImport::numbersFollowLargestStored()
{
    seed().book(1, u"OLD-1"_s, u"《旧书》"_s);
    seed().book(40, u"OLD-40"_s, u"《旧书》"_s);
    seed().book(2, u"OLD-2"_s, u"《旧书》"_s);
    const QStringList before = catalogue();
    const books::BookImport checked = importOf({
        {u"ISBN-A"_s, u"语文"_s, u"n:12.5|0.00"_s, u""_s, u"2"_s},
        {u"ISBN-B"_s, u"《数学》"_s, u""_s, u"班级"_s, u""_s},
        {u"ISBN-C"_s, u"不要"_s, u"1"_s, u"图书室"_s, u"0"_s},
        {u"ISBN-A"_s, u"语文"_s, u"9"_s, u"图书室"_s, u"1本"_s},
    });
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(4));
    const QStringList added {
        u"41 'ISBN-A' '《语文》' '12.5' NULL '2024-09-01'"_s,
        u"42 'ISBN-A' '《语文》' '12.5' NULL '2024-09-01'"_s,
        u"43 'ISBN-B' '《数学》' NULL '班级' '2024-09-01'"_s,
        u"44 'ISBN-A' '《语文》' '9' '图书室' '2024-09-01'"_s,
    };
    QCOMPARE(catalogue(), before + added);
    // The loan fields are left to the database: a new copy is in stock.
    QCOMPARE(seed().column(u"SELECT count(*) FROM 图书目录 WHERE 序号 > 40 AND 出借时间 IS NULL AND 阅览证 IS NULL "
                           u"AND 入库时间 IS NULL"_s),
             QStringList {u"4"_s});
}

void TestBookImport::emptyCatalogueStartsAtOne()
{
    const books::BookImport checked = importOf({line(u"ISBN-1"_s, u"2"_s), line(u"ISBN-2"_s)});
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(3));
    QCOMPARE(seed().column(u"SELECT 序号 || ' ' || 条形码 FROM 图书目录 ORDER BY ID"_s),
             (QStringList {u"1 ISBN-1"_s, u"2 ISBN-1"_s, u"3 ISBN-2"_s}));
}

// Every cell reads as the spreadsheet shows its value in the General form,
// whatever its number format: numbers without a trailing .0 or an exponent,
// dates as 2015-6-14, text that looks like a number as it stands.
void TestBookImport::cellsReadAsTheyShow()
{
    const books::BookImport checked = importOf({
        {u"n:9787111234567"_s, u"n:1984"_s, u"n:12.5|0.00"_s, u"d:2015-06-14"_s, u"n:2|0.00"_s},
        {u"000123"_s, u"n:0.1"_s, u"n:30|\"¥\"#,##0.00"_s, u"n:7|@"_s, u""_s},
    });
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(3));
    QCOMPARE(catalogue(), (QStringList {
                              u"1 '9787111234567' '《1984》' '12.5' '2015-6-14' '2024-09-01'"_s,
                              u"2 '9787111234567' '《1984》' '12.5' '2015-6-14' '2024-09-01'"_s,
                              u"3 '000123' '《0.1》' '30' '7' '2024-09-01'"_s,
                          }));
}

// One transaction: a failure on the third record takes back the first two,
// and the user is told that nothing was imported.
void TestBookImport::failedWriteLeavesTables()
{
    seed().book(1, u"OLD-1"_s, u"《旧书》"_s);
    seed().reader(1, u"A0001"_s, u"张三"_s);
    const QStringList before = testing::snapshot(db());
    db().exec(u"CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON 图书目录 WHEN NEW.序号 = 4 "
              u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    const books::BookImport checked = importOf({line(u"ISBN-1"_s, u"2"_s), line(u"ISBN-2"_s, u"2"_s)});
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QString told;
    try {
        books::writeBookImport(db(), checked, QDate(2024, 9, 1));
    } catch (const data::DbError& error) {
        told = workbooks::importWriteFailed(data::bookImportFileName(), error.message());
    }
    QVERIFY2(told.startsWith(u"从“书籍批量录入.xls”导入时数据库出错："_s), qPrintable(told));
    QVERIFY2(told.contains(u"disk full"_s), qPrintable(told));
    QVERIFY2(told.endsWith(u"。已经写入的记录全部撤销，此次没有导入任何数据。"_s), qPrintable(told));
    QCOMPARE(testing::snapshot(db()), before);
    // The connection is usable afterwards and the next import numbers on.
    db().exec(u"DROP TRIGGER refuse_third"_s);
    QCOMPARE(books::writeBookImport(db(), checked, QDate(2024, 9, 1)), qint64(4));
    QCOMPARE(seed().column(u"SELECT max(序号) FROM 图书目录"_s), QStringList {u"5"_s});
}

// A missing file is refused with its name and folder, and a template with
// the header row takes its place for the user to fill in.
void TestBookImport::missingFileBecomesTemplate()
{
    const QStringList before = testing::snapshot(db());
    const books::BookImport checked = books::checkBookImport(fixture_->dataDir());
    QVERIFY(!checked.ok());
    QVERIFY(checked.lines.empty());
    QVERIFY2(checked.refusal.contains(u"“书籍批量录入.xls”"_s), qPrintable(checked.refusal));
    QVERIFY2(checked.refusal.contains(QDir::toNativeSeparators(fixture_->dataDir())), qPrintable(checked.refusal));
    QCOMPARE(testing::snapshot(db()), before);

    QCOMPARE(testing::firstRow(fixture_->file(data::bookImportFileName())),
             (QStringList {u"条形码"_s, u"书名"_s, u"金额"_s, u"所有者"_s, u"数量"_s}));
    // The template is an empty file now: the next try finds no data.
    QCOMPARE(books::checkBookImport(fixture_->dataDir()).refusal, kNoData);
}

void TestBookImport::instructionsNameTheDataFolder()
{
    QCOMPARE(
        books::importInstructions(fixture_->dataDir()),
        u"    批量导入说明：导入文件位于数据文件夹“%1”下的“书籍批量录入.xls”，其中“第5列”的“数量”指同一条形码书的本数，"
        u"不填表示1本。"_s.arg(QDir::toNativeSeparators(fixture_->dataDir())));
}

QTEST_MAIN(TestBookImport)
#include "test_book_import.moc"
