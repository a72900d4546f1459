// The book page on the real window: adding and modifying copies, the barcode
// lookup and the pick from the grid, typed into the boxes and clicked as a
// librarian does.
#include "grids.h"
#include "data/database.h"
#include "window_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::clickRow;
using testing::fill;
using testing::highlightedRows;
using testing::rowText;

namespace {

// Expected texts of the page's messages; tests compare whole message lists against these, so a
// change in the page's wording must be made here too.
const QString kBarcodeIsCard = u"5位编号为阅览证的专有编号，书籍条形码不可能也不可以为5位，以免阅览证和条形浑淆。"_s;
const QString kFillEveryBox = u"请把各数据填写完整！"_s;
const QString kRestart = u"此提示窗口为设计人设定的正常的无错提示：本程序在此时必需要重启方可！按确定将自动退出"_s;
const QString kFound = u"找到相同条形码的书藉！"_s;

// Formats a date the way the catalogue's 录入日期 column stores it, so a copy written during the run
// can be checked against the current date.
QString today()
{
    return data::storedDate(QDate::currentDate());
}

// Formats a date the way the grid displays it, e.g. the seeded QDate(2015, 6, 2) appears in a row
// as "2015-6-2".
QString shownToday()
{
    return data::shownDate(QDate::currentDate());
}

}  // namespace

// Each slot gets a fresh WindowFixture from init and loses it in cleanup, so no catalogue rows,
// recorded messages, pauses or endings carry over from one test to the next.
class TestBookPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addPutsNewCopyOnTop();
    void barcodeLengthRule_data();
    void barcodeLengthRule();
    void addRefusesEmptyBox_data();
    void addRefusesEmptyBox();
    void titleBrackets_data();
    void titleBrackets();
    void firstCopyEndsTheProgram();
    void sameBarcodeMakesSecondCopy();
    void modifyOverwritesPickedCopy();
    void modifyWithoutPickChangesNewest();
    void modifyOnEmptyCatalogueIsRefused();
    void pickCopiesRowIntoBoxes();
    void lookupShowsFirstCopy();
    void lookupOfFreeBarcodeShowsNothing();
    void enterOnlyActsInBarcodeBox();
    void typedTextIsData_data();
    void typedTextIsData();
    void failedAddKeepsBoxesAndCatalogue();
    void listFailingAfterWriteSaysWriteWasRecorded_data();
    void listFailingAfterWriteSaysWriteWasRecorded();

private:
    // These accessors go through fx_ and are only valid between init and cleanup, while the
    // fixture exists.
    Form1& form() { return fx_->form(); }
    books::BookPage& page() { return fx_->books(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    testing::Seeder& seed() { return fx_->seed(); }
    // Seeds copies numbered 1..count with barcodes B001.. and titles 《书1》..
    void seedCopies(int count);
    // Opens the page through its menu action; tests seed first, so the seeded copies are in the
    // catalogue when the page is opened.
    void openPage() { form().tushuluru->trigger(); }
    void typeCopy(const QString& barcode, const QString& title, const QString& amount, const QString& owner);

    std::unique_ptr<testing::WindowFixture> fx_;
};

void TestBookPage::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
}

void TestBookPage::cleanup()
{
    fx_.reset();
}

// For k = 1 the barcode pads to width 3 as "B001", the amount becomes "11.00" and the date
// 2015-6-1; k = 2 gives "B002", "12.00". A count above 30 would ask for a June day that does not
// exist.
void TestBookPage::seedCopies(int count)
{
    for (int k = 1; k <= count; ++k) {
        seed().book(k, u"B%1"_s.arg(k, 3, 10, QChar(u'0')), u"《书%1》"_s.arg(k), u"1%1.00"_s.arg(k), u"图书室"_s,
                    QDate(2015, 6, k));
    }
}

// Text1[0..3] are in turn barcode, title, amount and owner; every test relies on this order.
void TestBookPage::typeCopy(const QString& barcode, const QString& title, const QString& amount, const QString& owner)
{
    fill(page().Text1[0], barcode);
    fill(page().Text1[1], title);
    fill(page().Text1[2], amount);
    fill(page().Text1[3], owner);
}

// With two seeded copies the new one gets 序号 3, and the grid holds a header plus three rows,
// newest first, so the new copy is row 1 and copy 2 moves to row 2.
void TestBookPage::addPutsNewCopyOnTop()
{
    seedCopies(2);
    openPage();
    typeCopy(u"9787111"_s, u"三国演义"_s, u"25.50"_s, u"二年级"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);

    Grid* grid = page().MSHFlexGrid1;
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(grid->Rows(), 4);
    QCOMPARE(rowText(grid, 1), u"3|9787111|《三国演义》|25.50|二年级|"_s + shownToday());
    QCOMPARE(rowText(grid, 2), u"2|B002|《书2》|12.00|图书室|2015-6-2"_s);
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(grid->TopRow(), 1);
    QCOMPARE(highlightedRows(grid), QList<int> {1});
    // The owner stays for the next copy; the focus waits for its barcode.
    QCOMPARE(page().Text1[0]->text(), QString());
    QCOMPARE(page().Text1[1]->text(), QString());
    QCOMPARE(page().Text1[2]->text(), QString());
    QCOMPARE(page().Text1[3]->text(), u"二年级"_s);
    QCOMPARE(QApplication::focusWidget(), page().Text1[0]);
    // A successful add asks the desktop for exactly one pause, with the value 0, and ends nothing.
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(desktop().endings, 0);
    QCOMPARE(seed().column(u"SELECT 录入日期 FROM 图书目录 WHERE 序号 = 3"_s), QStringList {today()});
    // All three copies, the new one included, carry no loan time and no card, so an added copy
    // starts out not lent.
    QCOMPARE(seed().column(u"SELECT count(*) FROM 图书目录 WHERE 出借时间 IS NULL AND 阅览证 IS NULL"_s),
             QStringList {u"3"_s});
}

// Only length 5 is refused, whatever the characters are; 4 and 6 pass. Add uses Command1, modify
// uses Command2.
void TestBookPage::barcodeLengthRule_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("add, 4") << false << u"1234"_s << true;
    QTest::newRow("add, 5") << false << u"12345"_s << false;
    QTest::newRow("add, 5 letters") << false << u"A1B2C"_s << false;
    QTest::newRow("add, 6") << false << u"123456"_s << true;
    QTest::newRow("modify, 4") << true << u"1234"_s << true;
    QTest::newRow("modify, 5") << true << u"12345"_s << false;
    QTest::newRow("modify, 6") << true << u"123456"_s << true;
}

void TestBookPage::barcodeLengthRule()
{
    QFETCH(bool, modify);
    QFETCH(QString, barcode);
    QFETCH(bool, accepted);
    seedCopies(2);
    openPage();
    typeCopy(barcode, u"书"_s, u"1"_s, u"图书室"_s);
    QTest::mouseClick(modify ? page().Command2 : page().Command1, Qt::LeftButton);

    const QStringList barcodes = seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号"_s);
    if (accepted) {
        QCOMPARE(desktop().messages, QStringList());
        // Modify without a pick overwrites the newest copy, so the list stays two long with its
        // last barcode replaced; add appends a third.
        QCOMPARE(barcodes, modify ? QStringList({u"B001"_s, barcode}) : QStringList({u"B001"_s, u"B002"_s, barcode}));
    } else {
        // A refusal writes nothing and asks for no pause, and it leaves the boxes and the
        // highlighted row as they were.
        QCOMPARE(desktop().messages, QStringList {kBarcodeIsCard});
        QCOMPARE(barcodes, QStringList({u"B001"_s, u"B002"_s}));
        QCOMPARE(page().Text1[0]->text(), barcode);
        QCOMPARE(page().Text1[1]->text(), u"书"_s);
        QCOMPARE(highlightedRows(page().MSHFlexGrid1), QList<int> {1});
        QCOMPARE(desktop().pauses, QList<int>());
    }
}

// Only truly empty boxes are refused. Whitespace is content: the "blanks count" row is stored
// verbatim, with the two-space title wrapped as 《  》.
void TestBookPage::addRefusesEmptyBox_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no barcode") << QStringList {u""_s, u"书"_s, u"1"_s, u"图书室"_s} << false;
    QTest::newRow("no title") << QStringList {u"B9"_s, u""_s, u"1"_s, u"图书室"_s} << false;
    QTest::newRow("no amount") << QStringList {u"B9"_s, u"书"_s, u""_s, u"图书室"_s} << false;
    QTest::newRow("no owner") << QStringList {u"B9"_s, u"书"_s, u"1"_s, u""_s} << false;
    QTest::newRow("all empty") << QStringList {u""_s, u""_s, u""_s, u""_s} << false;
    QTest::newRow("blanks count") << QStringList {u" "_s, u"  "_s, u" "_s, u" "_s} << true;
}

void TestBookPage::addRefusesEmptyBox()
{
    QFETCH(QStringList, boxes);
    QFETCH(bool, accepted);
    seedCopies(1);
    openPage();
    typeCopy(boxes[0], boxes[1], boxes[2], boxes[3]);
    QTest::mouseClick(page().Command1, Qt::LeftButton);

    if (accepted) {
        QCOMPARE(desktop().messages, QStringList());
        // Joining the columns with '|' yields one string per row, which makes the kept spaces
        // visible in the comparison.
        QCOMPARE(seed().column(
                     u"SELECT 条形码 || '|' || 书名 || '|' || 金额 || '|' || 所有者 FROM 图书目录 WHERE 序号 = 2"_s),
                 QStringList {u" |《  》| | "_s});
    } else {
        QCOMPARE(desktop().messages, QStringList {kFillEveryBox});
        QCOMPARE(seed().count(u"图书目录"_s), 1);
        for (int i = 0; i < 4; ++i) {
            // A refused add keeps all four boxes exactly as typed, so the librarian can correct
            // them.
            QCOMPARE(page().Text1[i]->text(), boxes[i]);
        }
    }
}

// Storing always wraps the typed title in one more pair of 《》. Copying back into the box removes
// every 《 and 》, inner ones too, so "读《论语》笔记" comes back as "读论语笔记".
void TestBookPage::titleBrackets_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("copiedBack");
    QTest::newRow("plain") << u"红楼梦"_s << u"《红楼梦》"_s << u"红楼梦"_s;
    QTest::newRow("with brackets") << u"《红楼梦》"_s << u"《《红楼梦》》"_s << u"红楼梦"_s;
    QTest::newRow("brackets inside") << u"读《论语》笔记"_s << u"《读《论语》笔记》"_s << u"读论语笔记"_s;
    QTest::newRow("Latin") << u"Harry Potter"_s << u"《Harry Potter》"_s << u"Harry Potter"_s;
}

void TestBookPage::titleBrackets()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, copiedBack);
    seedCopies(1);
    openPage();
    typeCopy(u"T-1"_s, typed, u"10"_s, u"图书室"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(seed().column(u"SELECT 书名 FROM 图书目录 WHERE 序号 = 2"_s), QStringList {stored});
    // Row 1 is the newest copy and column 2 holds the title, which the grid shows with its
    // brackets.
    QCOMPARE(page().MSHFlexGrid1->TextMatrix(1, 2), stored);

    // Back into the boxes through a pick, and through the lookup.
    clickRow(page().MSHFlexGrid1, 1);
    QCOMPARE(page().Text1[1]->text(), copiedBack);
    // Clearing the title first shows that the lookup fills the box itself instead of leaving the
    // text from the pick.
    page().Text1[1]->clear();
    fill(page().Text1[0], u"T-1"_s);
    testing::pressEnter(page().Text1[0]);
    QCOMPARE(page().Text1[1]->text(), copiedBack);

    // Modify stores the box's text in one pair of brackets again.
    QTest::mouseClick(page().Command2, Qt::LeftButton);
    QCOMPARE(seed().column(u"SELECT 书名 FROM 图书目录 WHERE 序号 = 2"_s),
             QStringList {u"《"_s + copiedBack + u"》"_s});
}

// An empty catalogue shows only the header row. The first add shows kRestart and asks the desktop
// to end the program; the scripted desktop only counts the ending, so the test can go on.
void TestBookPage::firstCopyEndsTheProgram()
{
    openPage();
    QCOMPARE(page().MSHFlexGrid1->Rows(), 1);
    typeCopy(u"A-0001"_s, u"第一本书"_s, u"1"_s, u"图书室"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);

    QCOMPARE(desktop().messages, QStringList {kRestart});
    QCOMPARE(desktop().endings, 1);
    // The copy is written and shown before the program ends.
    QCOMPARE(seed().column(u"SELECT 序号 || 条形码 FROM 图书目录"_s), QStringList {u"1A-0001"_s});
    QCOMPARE(rowText(page().MSHFlexGrid1, 1).section(u'|', 0, 2), u"1|A-0001|《第一本书》"_s);

    // The second copy ends nothing.
    desktop().clear();
    typeCopy(u"A-0002"_s, u"第二本书"_s, u"1"_s, u"图书室"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(desktop().endings, 0);
}

// The lookup fills the boxes from copy 2; adding then inserts a new row with 序号 4 and its own ID,
// so duplicate barcodes are accepted.
void TestBookPage::sameBarcodeMakesSecondCopy()
{
    seedCopies(3);
    openPage();
    fill(page().Text1[0], u"B002"_s);
    testing::pressEnter(page().Text1[0]);
    QCOMPARE(desktop().messages, QStringList {kFound});
    // The lookup only informs: 新增 adds a second copy with the boxes it filled.
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(seed().column(u"SELECT 序号 FROM 图书目录 WHERE 条形码 = 'B002' ORDER BY ID"_s),
             QStringList({u"2"_s, u"4"_s}));
    QCOMPARE(seed().column(u"SELECT count(DISTINCT ID) FROM 图书目录 WHERE 条形码 = 'B002'"_s), QStringList {u"2"_s});
}

// With three copies shown newest first, row 2 is copy 2. A loan on B002 is seeded first to show
// that changing the barcode leaves 借阅记录 alone.
void TestBookPage::modifyOverwritesPickedCopy()
{
    seedCopies(3);
    seed().loan(u"A0001"_s, u"B002"_s, QDate(2015, 7, 1), {}, 2);
    openPage();
    clickRow(page().MSHFlexGrid1, 2);  // copy 2
    QCOMPARE(page().Text1[0]->text(), u"B002"_s);
    typeCopy(u"B002-X"_s, u"新书名"_s, u"99"_s, u"三年级"_s);
    QTest::mouseClick(page().Command2, Qt::LeftButton);

    Grid* grid = page().MSHFlexGrid1;
    QCOMPARE(desktop().messages, QStringList());
    // Only row 2 changes, and its entry date becomes today. Rows 1 and 3 keep copies 3 and 1.
    QCOMPARE(rowText(grid, 2), u"2|B002-X|《新书名》|99|三年级|"_s + shownToday());
    QCOMPARE(rowText(grid, 1), u"3|B003|《书3》|13.00|图书室|2015-6-3"_s);
    QCOMPARE(rowText(grid, 3), u"1|B001|《书1》|11.00|图书室|2015-6-1"_s);
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(highlightedRows(grid), QList<int> {2});
    // Unlike add, modify keeps the boxes filled with what was written.
    QCOMPARE(page().Text1[0]->text(), u"B002-X"_s);
    QCOMPARE(page().Text1[3]->text(), u"三年级"_s);
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(seed().column(u"SELECT 录入日期 FROM 图书目录 WHERE 序号 = 2"_s), QStringList {today()});
    // Same copy (same ID), same number; its loan history is untouched.
    QCOMPARE(seed().column(u"SELECT ID FROM 图书目录 WHERE 条形码 = 'B002-X'"_s), QStringList {u"2"_s});
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 借阅记录"_s), QStringList {u"B002"_s});
}

// Without a pick, modify targets the newest copy (序号 2, grid row 1). Empty amount and owner are
// stored as empty strings, hence the trailing "//".
void TestBookPage::modifyWithoutPickChangesNewest()
{
    seedCopies(2);
    openPage();
    typeCopy(u"NEW-01"_s, u"改"_s, u""_s, u""_s);  // modify does not test for empty boxes
    QTest::mouseClick(page().Command2, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(
        seed().column(u"SELECT 条形码 || '/' || 书名 || '/' || 金额 || '/' || 所有者 FROM 图书目录 ORDER BY 序号"_s),
        QStringList({u"B001/《书1》/11.00/图书室"_s, u"NEW-01/《改》//"_s}));
    QCOMPARE(highlightedRows(page().MSHFlexGrid1), QList<int> {1});
}

// On an empty catalogue modify writes nothing, asks for no pause and keeps the boxes, showing its
// own message instead.
void TestBookPage::modifyOnEmptyCatalogueIsRefused()
{
    openPage();
    typeCopy(u"X-1"_s, u"书"_s, u"1"_s, u"图书室"_s);
    QTest::mouseClick(page().Command2, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {u"图书目录中没有书籍，无法修改！"_s});
    QCOMPARE(seed().count(u"图书目录"_s), 0);
    QCOMPARE(page().Text1[0]->text(), u"X-1"_s);
    QCOMPARE(desktop().pauses, QList<int>());
}

// With three copies, row r holds 序号 3 - r + 1, so clicking row 3 picks copy 1, whose amount and
// owner were set to NULL here.
void TestBookPage::pickCopiesRowIntoBoxes()
{
    seedCopies(3);
    fx_->db().exec(u"UPDATE 图书目录 SET 金额 = NULL, 所有者 = NULL WHERE 序号 = 1"_s);
    openPage();
    Grid* grid = page().MSHFlexGrid1;
    QCOMPARE(highlightedRows(grid), QList<int> {1});
    clickRow(grid, 3);
    QCOMPARE(grid->Row(), 3);
    QCOMPARE(highlightedRows(grid), QList<int> {3});
    QCOMPARE(page().Text1[0]->text(), u"B001"_s);
    // The pick copies the title without its brackets.
    QCOMPARE(page().Text1[1]->text(), u"书1"_s);
    QCOMPARE(page().Text1[2]->text(), QString());  // Null shows as empty
    QCOMPARE(page().Text1[3]->text(), QString());
    QCOMPARE(desktop().messages, QStringList());

    // The pick reads the catalogue again: a change made elsewhere shows.
    fx_->db().exec(u"UPDATE 图书目录 SET 书名 = '《别处改的》' WHERE 序号 = 2"_s);
    clickRow(grid, 2);
    QCOMPARE(page().Text1[1]->text(), u"别处改的"_s);
    QCOMPARE(highlightedRows(grid), QList<int> {2});
}

// Copy 5 reuses B002, so two copies share it; the lookup must choose the one with the lowest 序号.
// The owner box is cleared first to prove the lookup refills it.
void TestBookPage::lookupShowsFirstCopy()
{
    seedCopies(4);
    seed().book(5, u"B002"_s, u"《书2 第二本》"_s, u"5"_s, u"四年级"_s);
    openPage();
    page().Text1[3]->clear();
    fill(page().Text1[0], u"B002"_s);
    // Watches returnPressed to see whether the page consumes Enter before the line edit sees it.
    QSignalSpy returns(page().Text1[0], &QLineEdit::returnPressed);
    testing::pressEnter(page().Text1[0]);

    QCOMPARE(returns.count(), 0);  // the key was swallowed
    QCOMPARE(desktop().messages, QStringList {kFound});
    // The first copy entered carries 序号 2: it stands in row 5 - 2 + 1 = 4.
    QCOMPARE(page().Text1[0]->text(), u"B002"_s);
    QCOMPARE(page().Text1[1]->text(), u"书2"_s);
    QCOMPARE(page().Text1[2]->text(), u"12.00"_s);
    QCOMPARE(page().Text1[3]->text(), u"图书室"_s);
    Grid* grid = page().MSHFlexGrid1;
    QCOMPARE(grid->Row(), 4);
    // Column 0 holds 序号, confirming that the highlighted row is copy 2.
    QCOMPARE(grid->TextMatrix(4, 0), u"2"_s);
    QCOMPARE(highlightedRows(grid), QList<int> {4});
    QCOMPARE(desktop().pauses, QList<int>());  // nothing written
}

// A lookup that finds nothing shows no message and leaves the other boxes and the grid row from
// the earlier pick of row 2 (copy 1) as they were.
void TestBookPage::lookupOfFreeBarcodeShowsNothing()
{
    seedCopies(2);
    openPage();
    clickRow(page().MSHFlexGrid1, 2);
    desktop().clear();
    fill(page().Text1[0], u"NOPE-1"_s);
    testing::pressEnter(page().Text1[0]);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(page().Text1[0]->text(), u"NOPE-1"_s);
    QCOMPARE(page().Text1[1]->text(), u"书1"_s);
    QCOMPARE(page().MSHFlexGrid1->Row(), 2);

    // A five-character code is looked up like any other.
    seed().book(3, u"12345"_s, u"《五位》"_s);
    fill(page().Text1[0], u"12345"_s);
    testing::pressEnter(page().Text1[0]);
    QCOMPARE(desktop().messages, QStringList {kFound});
    QCOMPARE(page().Text1[1]->text(), u"五位"_s);
    QCOMPARE(page().MSHFlexGrid1->Row(), 1);
}

// Only the barcode box handles Enter. In boxes 1 to 3 the key reaches the line edit, returnPressed
// fires once, and no lookup message appears.
void TestBookPage::enterOnlyActsInBarcodeBox()
{
    seedCopies(2);
    openPage();
    for (int i = 1; i < 4; ++i) {
        fill(page().Text1[i], u"B001"_s);
        QSignalSpy returns(page().Text1[i], &QLineEdit::returnPressed);
        testing::pressEnter(page().Text1[i]);
        QCOMPARE(returns.count(), 1);  // passed through to the box
    }
    fill(page().Text1[0], u"B001"_s);
    // Other keys in the barcode box are typed as usual: Key_A appends a lowercase "a".
    QTest::keyClick(page().Text1[0], Qt::Key_A);
    QCOMPARE(page().Text1[0]->text(), u"B001a"_s);
    QCOMPARE(desktop().messages, QStringList());
    // The keypad's Enter looks up as well.
    fill(page().Text1[0], u"B001"_s);
    QTest::keyClick(page().Text1[0], Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(desktop().messages, QStringList {kFound});
}

// Each barcode holds a character that matters to SQL quoting or LIKE patterns, next to a decoy a
// careless query could match instead. For example, the pattern "a_b" matches "axb", and "50%"
// matches "50x".
void TestBookPage::typedTextIsData_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("decoy");
    QTest::newRow("quote") << u"O'Brien-1"_s << u"It's'"_s << u"OBrien-1"_s;
    QTest::newRow("percent") << u"50%"_s << u"100%"_s << u"50x"_s;
    QTest::newRow("underscore") << u"a_b"_s << u"_下划线_"_s << u"axb"_s;
    QTest::newRow("backslash") << u"c:\\x\\y"_s << u"a\\b"_s << u"c:x"_s;
    QTest::newRow("SQL") << u"1' OR '1'='1"_s << u"x'); DROP TABLE 图书目录;--"_s << u"1"_s;
}

void TestBookPage::typedTextIsData()
{
    QFETCH(QString, barcode);
    QFETCH(QString, title);
    QFETCH(QString, decoy);
    // The decoy is seeded as copy 1 before opening, so the typed copy becomes 序号 2 and grid row 1.
    seed().book(1, decoy, u"《诱饵》"_s);
    openPage();
    typeCopy(barcode, title, u"1"_s, u"图书室"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 WHERE 序号 = 2"_s), QStringList {barcode});
    QCOMPARE(seed().column(u"SELECT 书名 FROM 图书目录 WHERE 序号 = 2"_s), QStringList {u"《"_s + title + u"》"_s});

    // The lookup finds exactly this barcode, never the look-alike.
    fill(page().Text1[0], barcode);
    testing::pressEnter(page().Text1[0]);
    QCOMPARE(desktop().messages, QStringList {kFound});
    QCOMPARE(page().Text1[1]->text(), title);
    QCOMPARE(page().MSHFlexGrid1->Row(), 1);

    // And modify writes it back unchanged.
    QTest::mouseClick(page().Command2, Qt::LeftButton);
    // Modify after the lookup rewrites copy 2 with the same boxes and leaves the decoy untouched.
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号"_s), QStringList({decoy, barcode}));
}

void TestBookPage::failedAddKeepsBoxesAndCatalogue()
{
    seedCopies(2);
    openPage();
    // A temporary trigger aborts every insert into the catalogue, so the add fails inside the
    // database.
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse_add BEFORE INSERT ON 图书目录 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    typeCopy(u"F-1"_s, u"失败"_s, u"1"_s, u"图书室"_s);
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(desktop().messages.size(), 1);
    // The failure is reported in one message that starts with the fixed prefix and does not end
    // the program.
    QVERIFY(desktop().messages[0].startsWith(u"操作没有完成"_s));
    QCOMPARE(seed().count(u"图书目录"_s), 2);
    QCOMPARE(page().Text1[0]->text(), u"F-1"_s);
    QCOMPARE(page().Text1[1]->text(), u"失败"_s);
    QCOMPARE(desktop().endings, 0);
    // The window stays usable.
    fx_->db().exec(u"DROP TRIGGER refuse_add"_s);
    desktop().clear();
    // The boxes were kept, so clicking Add again with no retyping now succeeds and makes the third
    // copy.
    QTest::mouseClick(page().Command1, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(seed().count(u"图书目录"_s), 3);
}

void TestBookPage::listFailingAfterWriteSaysWriteWasRecorded_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("told");
    // Without a pick, modify replaces the newest barcode B002 with NEW-01, and delete removes
    // B002, leaving only B001.
    QTest::addColumn<QStringList>("barcodes");  // of the catalogue afterwards, by number

    QTest::newRow("add") << u"Command1"_s << u"图书资料已经记入数据库（请勿重复新增），但图书列表未能刷新。"_s
                         << QStringList {u"B001"_s, u"B002"_s, u"NEW-01"_s};
    QTest::newRow("modify") << u"Command2"_s << u"修改已经记入数据库，但图书列表未能刷新。"_s
                            << QStringList {u"B001"_s, u"NEW-01"_s};
    QTest::newRow("delete") << u"Command5"_s << u"这本书已经从图书目录中删除，但图书列表未能刷新。"_s
                            << QStringList {u"B001"_s};
}

// The write commits; the list cannot be read afterwards (its table is out of
// reach for a moment). The user must learn that the write happened, never
// that the data stayed as it was: adding again would make a second copy.
void TestBookPage::listFailingAfterWriteSaysWriteWasRecorded()
{
    QFETCH(QString, button);
    QFETCH(QString, told);
    QFETCH(QStringList, barcodes);
    seedCopies(2);
    openPage();
    typeCopy(u"NEW-01"_s, u"新书"_s, u"9.90"_s, u"图书室"_s);
    // The hook runs during the pause the page requests after writing. Renaming the table there
    // lets the write commit but makes the following list reload fail.
    desktop().duringPause = [&] { fx_->db().exec(u"ALTER TABLE 图书目录 RENAME TO 图书目录_别处"_s); };
    // The button is found by its object name on the form, so one data row per command drives the
    // same steps.
    QTest::mouseClick(form().findChild<QPushButton*>(button), Qt::LeftButton);

    QCOMPARE(desktop().messages.size(), 1);
    // The message must be the expected text followed by a newline and the 原因： line; QVERIFY2
    // prints the actual message if it is not.
    QVERIFY2(desktop().messages[0].startsWith(told + u"\n原因："_s), qPrintable(desktop().messages[0]));
    QCOMPARE(desktop().endings, 0);
    // The table gets its name back before the check, so the query sees what the write committed.
    fx_->db().exec(u"ALTER TABLE 图书目录_别处 RENAME TO 图书目录"_s);
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号"_s), barcodes);
}

// QTEST_MAIN creates the QApplication that widgets and focus need. The moc include supplies the
// meta-object code for this Q_OBJECT class, which is defined in this .cpp.
QTEST_MAIN(TestBookPage)
#include "test_book_page.moc"
