// The reader page on the real window: adding and changing readers with the
// card rules, clearing the register, the pick from the grid, the boxes'
// select-all and the duplicate-card check that the import calls.
#include "grids.h"
#include "data/database.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::clickRow;
using testing::fill;
using testing::highlightedRows;
using testing::rowText;
using testing::typeInto;

namespace {

// The one message every refused card length must produce, for add and change alike; cardLengthRule
// compares the message list to it whole.
const QString kCardLength = u"阅览证号只允许为5位数！"_s;
// clear() expects this text twice: once as the question put to the user and once among the
// recorded messages.
const QString kClearQuestion = u"警告：此按钮的作用为清空用户数据，请确认是否真的需要清空用户数据？"_s;

// Builds the expected duplicate-card message around the holder's name with two spaces after it; a
// holder stored without a name gives an empty gap, as in the "holder without name" row.
QString duplicate(const QString& holder)
{
    return u"输入的阅览证号与数据库中 "_s + holder + u"  的阅览证号重名，新输入的阅览证号需重新输入！"_s;
}

// Names the card, not the reader, so changeOfReaderWithCopiesOut expects copiesOut(u"R0001"_s)
// whichever box was edited.
QString copiesOut(const QString& card)
{
    return card + u" 还有所借书藉没有归还，先进行归还完毕才可以修改阅览号！"_s;
}

}  // namespace

// Each test builds a fresh WindowFixture and reads its outcome from the scripted desktop's
// recorded messages, questions and pauses, from the grid and from the register.
class TestReaderPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addPutsReaderOnTop();
    void cardLengthRule_data();
    void cardLengthRule();
    void addRefusesDuplicate_data();
    void addRefusesDuplicate();
    void changeOverwritesPickedReader();
    void changeKeepingCardIsNoDuplicate();
    void changeToAnotherReadersCardIsRefused();
    void changeOfReaderWithCopiesOut_data();
    void changeOfReaderWithCopiesOut();
    void changeWithoutPickChangesNewest();
    void changeOnEmptyRegisterIsRefused();
    void clear_data();
    void clear();
    void pickCopiesRowIntoBoxes();
    void boxesSelectAllOnFocus_data();
    void boxesSelectAllOnFocus();
    void duplicateCheck_data();
    void duplicateCheck();
    void uniqueIndexRefusalShowsDuplicateMessage();
    void typedTextIsData_data();
    void typedTextIsData();
    void failedChangeKeepsRegister();
    void listFailingAfterWriteSaysWriteWasRecorded_data();
    void listFailingAfterWriteSaysWriteWasRecorded();

private:
    Form1& form() { return fx_->form(); }
    readers::ReaderPage& page() { return fx_->readers(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    testing::Seeder& seed() { return fx_->seed(); }
    // Readers numbered 1..count, cards R0001.., names 读者1..
    void seedReaders(int count);
    void openPage() { form().jieyuerenyuanluru->trigger(); }
    void typeReader(const QString& name, const QString& card, const QString& sex = u"男"_s,
                    const QString& phone = u"123"_s, const QString& address = u"一楼"_s);
    // One string per stored reader in ID order, with Null shown as empty, so a reader seeded with
    // only a card and name reads like "3|AB123|小写|||".
    QStringList register_()
    {
        return seed().column(
            u"SELECT 序号 || '|' || 阅览证 || '|' || ifnull(姓名, '') || '|' || ifnull(性别, '') || '|' "
            u"|| ifnull(联系电话, '') || '|' || ifnull(地址, '') FROM 用户数据 ORDER BY ID"_s);
    }

    std::unique_ptr<testing::WindowFixture> fx_;
};

// A new fixture per test, so seeded rows and the TEMP triggers some tests create never carry over
// into the next test.
void TestReaderPage::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
}

void TestReaderPage::cleanup()
{
    fx_.reset();
}

void TestReaderPage::seedReaders(int count)
{
    for (int k = 1; k <= count; ++k) {
        // The card is zero-padded to four digits: k = 3 gives R0003, 读者3, 555-3 and 3号楼.
        seed().reader(k, u"R%1"_s.arg(k, 4, 10, QChar(u'0')), u"读者%1"_s.arg(k), u"女"_s, u"555-%1"_s.arg(k),
                      u"%1号楼"_s.arg(k));
    }
}

void TestReaderPage::typeReader(const QString& name, const QString& card, const QString& sex, const QString& phone,
                                const QString& address)
{
    fill(page().Text5, name);
    fill(page().Text4, card);
    fill(page().Text6, sex);
    fill(page().Text7, phone);
    // Text8 is emptied before typing, so the typed address is its whole text.
    page().Text8->clear();
    typeInto(page().Text8, address);
}

void TestReaderPage::addPutsReaderOnTop()
{
    seedReaders(2);
    openPage();
    typeReader(u"张三"_s, u"A1B2C"_s, u"男"_s, u"13800001111"_s, u"东街\n3号"_s);
    QTest::mouseClick(page().Command3, Qt::LeftButton);

    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(desktop().pauses, QList<int> {0});
    Grid* grid = page().MSHFlexGrid3;
    // Two seeded readers plus the new one plus the header row make 4, and the new reader is in row
    // 1, so the grid lists the newest first.
    QCOMPARE(grid->Rows(), 4);
    QCOMPARE(rowText(grid, 1), u"3|A1B2C|张三|男|13800001111|东街\n3号"_s);
    QCOMPARE(register_().last(), u"3|A1B2C|张三|男|13800001111|东街\n3号"_s);
    for (QLineEdit* box : {page().Text4, page().Text5, page().Text6, page().Text7}) {
        QCOMPARE(box->text(), QString());
    }
    QCOMPARE(page().Text8->toPlainText(), QString());
    // After a successful add the five boxes are empty and the cursor is back in Text5.
    QCOMPARE(QApplication::focusWidget(), page().Text5);
}

void TestReaderPage::cardLengthRule_data()
{
    // change picks Command4 over Command3; accepted cards land as number 2 on an add but overwrite
    // reader 1 on a change, since reader 1 is then the newest.
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("add, 5 mixed") << false << u"A1B2C"_s << true;
    QTest::newRow("add, 5 Chinese") << false << u"甲乙丙丁戊"_s << true;
    QTest::newRow("add, 4") << false << u"1234"_s << false;
    QTest::newRow("add, 6") << false << u"123456"_s << false;
    QTest::newRow("add, empty") << false << u""_s << false;
    QTest::newRow("change, 5") << true << u"99999"_s << true;
    QTest::newRow("change, 4") << true << u"9999"_s << false;
    QTest::newRow("change, 6") << true << u"999999"_s << false;
}

void TestReaderPage::cardLengthRule()
{
    QFETCH(bool, change);
    QFETCH(QString, card);
    QFETCH(bool, accepted);
    seedReaders(1);
    openPage();
    const QStringList before = register_();
    typeReader(u"王五"_s, card);
    QTest::mouseClick(change ? page().Command4 : page().Command3, Qt::LeftButton);
    if (accepted) {
        QCOMPARE(desktop().messages, QStringList());
        QCOMPARE(register_().last(), u"%1|%2|王五|男|123|一楼"_s.arg(change ? 1 : 2).arg(card));
    } else {
        QCOMPARE(desktop().messages, QStringList {kCardLength});
        QCOMPARE(register_(), before);
        QCOMPARE(page().Text4->text(), card);
        QCOMPARE(page().Text5->text(), u"王五"_s);
        // A refusal writes nothing and pauses nothing, and the typed text stays in the boxes for
        // correction.
        QCOMPARE(desktop().pauses, QList<int>());
    }
}

void TestReaderPage::addRefusesDuplicate_data()
{
    // A null QVariant seeds a holder without a name, which the message shows as empty.
    QTest::addColumn<QVariant>("holderName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("same card") << QVariant(u"李四"_s) << u"A0001"_s << u"李四"_s;
    // Cards compare as the file's unique index does: Latin letters without case.
    QTest::newRow("other case") << QVariant(u"李四"_s) << u"a0001"_s << u"李四"_s;
    QTest::newRow("holder without name") << QVariant() << u"A0001"_s << u""_s;
}

void TestReaderPage::addRefusesDuplicate()
{
    QFETCH(QVariant, holderName);
    QFETCH(QString, typed);
    QFETCH(QString, shownName);
    seedReaders(2);
    // Reader 3 holds A0001; the typed card matches it exactly or with other letter case.
    seed().reader(3, u"A0001"_s, holderName);
    openPage();
    const QStringList before = register_();
    typeReader(u"新人"_s, typed);
    QTest::mouseClick(page().Command3, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {duplicate(shownName)});
    QCOMPARE(register_(), before);
    QCOMPARE(page().Text4->text(), typed);
    QCOMPARE(page().Text5->text(), u"新人"_s);
}

void TestReaderPage::changeOverwritesPickedReader()
{
    seedReaders(3);
    openPage();
    Grid* grid = page().MSHFlexGrid3;
    // With three readers shown newest first, row 1 is reader 3 and row 2 is reader 2.
    clickRow(grid, 2);  // reader 2
    QCOMPARE(page().Text4->text(), u"R0002"_s);
    typeReader(u"改名"_s, u"C0002"_s, u"男"_s, u"999"_s, u"西街"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);

    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(register_(), QStringList({u"1|R0001|读者1|女|555-1|1号楼"_s, u"2|C0002|改名|男|999|西街"_s,
                                       u"3|R0003|读者3|女|555-3|3号楼"_s}));
    QCOMPARE(rowText(grid, 2), u"2|C0002|改名|男|999|西街"_s);
    // After the change the grid's current row and highlight stay on the edited reader.
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(highlightedRows(grid), QList<int> {2});
    QCOMPARE(page().Text4->text(), u"C0002"_s);  // the boxes keep their text
    QCOMPARE(page().Text5->text(), u"改名"_s);
}

void TestReaderPage::changeKeepingCardIsNoDuplicate()
{
    seedReaders(2);
    openPage();
    clickRow(page().MSHFlexGrid3, 1);
    fill(page().Text5, u"只改姓名"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(register_().last(), u"2|R0002|只改姓名|女|555-2|2号楼"_s);
    // A change of the letters' case only is the same card, not another's.
    seed().reader(3, u"ab123"_s, u"小写"_s);
    // Triggering the menu action again reloads the page, so the newly seeded reader 3 is in row 1.
    form().jieyuerenyuanluru->trigger();
    clickRow(page().MSHFlexGrid3, 1);
    fill(page().Text4, u"AB123"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(register_().last(), u"3|AB123|小写|||"_s);
}

void TestReaderPage::changeToAnotherReadersCardIsRefused()
{
    seedReaders(3);
    openPage();
    // Reader 3 tries to take reader 1's card, and the message names reader 1 as the holder.
    clickRow(page().MSHFlexGrid3, 1);  // reader 3
    fill(page().Text4, u"R0001"_s);
    const QStringList before = register_();
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {duplicate(u"读者1"_s)});
    QCOMPARE(register_(), before);
    QCOMPARE(page().Text4->text(), u"R0001"_s);
    QCOMPARE(highlightedRows(page().MSHFlexGrid3), QList<int> {1});  // the pick's highlight stays
}

void TestReaderPage::changeOfReaderWithCopiesOut_data()
{
    // 4 selects Text4, 5 selects Text5 and anything else Text7, as the ternary below does.
    QTest::addColumn<int>("box");  // the one box edited: 4 card, 5 name, 7 phone
    QTest::addColumn<QString>("text");
    QTest::newRow("phone only") << 7 << u"000"_s;
    QTest::newRow("name only") << 5 << u"新名"_s;
    QTest::newRow("card") << 4 << u"Z9999"_s;
}

void TestReaderPage::changeOfReaderWithCopiesOut()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    seedReaders(2);
    // The copy seeded with card R0001 blocks any change to reader 1, even of the phone or name
    // alone.
    seed().book(1, u"B1"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 1), QDate(2015, 7, 1), u"R0001"_s);
    // A copy returned by the other reader carries the empty card: no hold.
    seed().book(2, u"B2"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 1), {}, u""_s);
    openPage();
    // With two readers shown newest first, row 2 is R0001.
    clickRow(page().MSHFlexGrid3, 2);  // R0001
    QLineEdit* edited = box == 4 ? page().Text4 : box == 5 ? page().Text5 : page().Text7;
    fill(edited, text);
    const QStringList before = register_();
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {copiesOut(u"R0001"_s)});
    QCOMPARE(register_(), before);
    QCOMPARE(edited->text(), text);

    // The other reader, whose copy is back, may be changed.
    desktop().clear();
    clickRow(page().MSHFlexGrid3, 1);
    fill(page().Text7, u"777"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(register_().last(), u"2|R0002|读者2|女|777|2号楼"_s);
}

void TestReaderPage::changeWithoutPickChangesNewest()
{
    seedReaders(2);
    openPage();
    typeReader(u"盲改"_s, u"N0000"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(register_(), QStringList({u"1|R0001|读者1|女|555-1|1号楼"_s, u"2|N0000|盲改|男|123|一楼"_s}));
    // With no pick, the change goes to the newest reader, and that reader's row 1 becomes
    // highlighted.
    QCOMPARE(highlightedRows(page().MSHFlexGrid3), QList<int> {1});
}

void TestReaderPage::changeOnEmptyRegisterIsRefused()
{
    openPage();
    typeReader(u"无人"_s, u"E0000"_s);
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {u"借阅人员名单中没有人员，无法修改！"_s});
    // Nothing is written and no pause happens when there is nobody to change.
    QCOMPARE(seed().count(u"用户数据"_s), qint64(0));
    QCOMPARE(page().Text4->text(), u"E0000"_s);
    QCOMPARE(desktop().pauses, QList<int>());
}

void TestReaderPage::clear_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("withReaders");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("否") << false << true << false;
    // Answering 是 on an empty register clears nothing: no pause, and the grid keeps only its
    // header row.
    QTest::newRow("是, empty register") << true << false << false;
    QTest::newRow("是") << true << true << true;
}

void TestReaderPage::clear()
{
    QFETCH(bool, answer);
    QFETCH(bool, withReaders);
    QFETCH(bool, cleared);
    if (withReaders) {
        seedReaders(3);
    }
    seed().book(1, u"B1"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 1), QDate(2015, 7, 1), u"R0001"_s);
    // Two loan rows; a real clear removes both along with the readers.
    seed().loan(u"R0001"_s, u"B1"_s, QDate(2015, 7, 1), {}, 1);
    seed().loan(u"R0002"_s, u"B1"_s, QDate(2015, 6, 1), QDate(2015, 6, 9), 1);
    form().当前阅览证 = u"R0001"_s;
    openPage();
    page().Text5->setText(u"typed"_s);
    desktop().answers = {answer};
    QTest::mouseClick(page().Command6, Qt::LeftButton);

    QCOMPARE(desktop().questions, QStringList {kClearQuestion});
    QCOMPARE(desktop().messages, QStringList {kClearQuestion});
    // Three readers remain only when there were readers and the clear did not happen.
    QCOMPARE(seed().count(u"用户数据"_s), qint64(withReaders && !cleared ? 3 : 0));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(cleared ? 0 : 2));
    QCOMPARE(desktop().pauses, cleared ? QList<int> {0} : QList<int>());
    // Rows counts the header row, so three readers give 4.
    QCOMPARE(page().MSHFlexGrid3->Rows(), withReaders && !cleared ? 4 : 1);
    // The copy that is out stays out; the lending page's reader stays.
    QCOMPARE(seed().column(u"SELECT 阅览证 || ' ' || 出借时间 FROM 图书目录"_s), QStringList {u"R0001 2015-07-01"_s});
    QCOMPARE(form().当前阅览证, u"R0001"_s);
    QCOMPARE(page().Text5->text(), u"typed"_s);
}

void TestReaderPage::pickCopiesRowIntoBoxes()
{
    seedReaders(2);
    // Reader 3 has a null name, sex and phone, and an address with a line break.
    seed().reader(3, u"N0003"_s, {}, {}, {}, u"南街\n5号"_s);
    openPage();
    Grid* grid = page().MSHFlexGrid3;
    // Opening the page highlights no row until a row is clicked.
    QCOMPARE(highlightedRows(grid), QList<int>());  // the page highlights nothing by itself
    clickRow(grid, 2);
    QCOMPARE(page().Text4->text(), u"R0002"_s);
    QCOMPARE(page().Text5->text(), u"读者2"_s);
    QCOMPARE(page().Text6->text(), u"女"_s);
    QCOMPARE(page().Text7->text(), u"555-2"_s);
    QCOMPARE(page().Text8->toPlainText(), u"2号楼"_s);
    QCOMPARE(highlightedRows(grid), QList<int> {2});
    clickRow(grid, 1);
    QCOMPARE(highlightedRows(grid), QList<int> {1});
    QCOMPARE(page().Text4->text(), u"N0003"_s);
    QCOMPARE(page().Text5->text(), QString());  // Null shows as empty
    QCOMPARE(page().Text8->toPlainText(), u"南街\n5号"_s);
    QCOMPARE(desktop().messages, QStringList());
}

void TestReaderPage::boxesSelectAllOnFocus_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("reason");  // Qt::FocusReason; MouseFocusReason: a real click
    // Three ways for focus to arrive, for each of the five boxes: 15 rows.
    for (const QString& box : {u"Text4"_s, u"Text5"_s, u"Text6"_s, u"Text7"_s, u"Text8"_s}) {
        QTest::newRow(qPrintable(box + u", tab"_s)) << box << int(Qt::TabFocusReason);
        QTest::newRow(qPrintable(box + u", moved by the program"_s)) << box << int(Qt::OtherFocusReason);
        QTest::newRow(qPrintable(box + u", mouse"_s)) << box << int(Qt::MouseFocusReason);
    }
}

void TestReaderPage::boxesSelectAllOnFocus()
{
    QFETCH(QString, box);
    QFETCH(int, reason);
    seedReaders(1);
    openPage();
    clickRow(page().MSHFlexGrid3, 1);
    QWidget* widget = form().findChild<QWidget*>(box);
    QVERIFY(widget);
    // Focus starts elsewhere so that reaching the box is a real focus change.
    page().Command3->setFocus();  // somewhere else first
    if (reason == Qt::MouseFocusReason) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        widget->setFocus(Qt::FocusReason(reason));
    }
    // Lets queued events run before the focus and the selection are read.
    QCoreApplication::processEvents();
    QVERIFY(widget->hasFocus());
    auto* line = qobject_cast<QLineEdit*>(widget);
    // Text8 is not a QLineEdit, so the cast gives null and its plain text and cursor selection are
    // used instead.
    const QString whole = line ? line->text() : page().Text8->toPlainText();
    const QString selected = line ? line->selectedText() : page().Text8->textCursor().selectedText();
    QVERIFY(!whole.isEmpty());
    QCOMPARE(selected, whole);
    // Typing replaces the whole text.
    QTest::keyClicks(widget, u"x"_s);
    QCOMPARE(line ? line->text() : page().Text8->toPlainText(), u"x"_s);
}

void TestReaderPage::duplicateCheck_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("holder");
    // "unchanged" as holder means the name passed in must be left untouched when there is no
    // duplicate.
    QTest::newRow("empty register") << 0 << u"R0001"_s << u"无重名"_s << u"unchanged"_s;
    QTest::newRow("first") << 3 << u"R0001"_s << u"有重名"_s << u"读者1"_s;
    QTest::newRow("third") << 3 << u"R0003"_s << u"有重名"_s << u"读者3"_s;
    QTest::newRow("free") << 3 << u"R0004"_s << u"无重名"_s << u"unchanged"_s;
    // With R0001 to R0003 stored, an underscore read as a pattern would match; the expected 无重名
    // means it is compared as plain text.
    QTest::newRow("wildcards are text") << 3 << u"R000_"_s << u"无重名"_s << u"unchanged"_s;
}

void TestReaderPage::duplicateCheck()
{
    QFETCH(int, readers);
    QFETCH(QString, card);
    QFETCH(QString, result);
    QFETCH(QString, holder);
    // 检测阅览证重名 is called directly, without opening the page.
    seedReaders(readers);
    QString name = u"unchanged"_s;
    QCOMPARE(page().检测阅览证重名(card, &name), result);
    QCOMPARE(name, holder);
    QCOMPARE(page().检测阅览证重名(card), result);  // the name is optional
}

void TestReaderPage::uniqueIndexRefusalShowsDuplicateMessage()
{
    seedReaders(1);
    openPage();
    // Stands in for another writer who takes the card between the check and
    // the write: the file's unique index refuses the insert.
    fx_->db().exec(u"CREATE TEMP TRIGGER take_card BEFORE INSERT ON 用户数据 WHEN NEW.姓名 = '后来者' "
                   u"BEGIN INSERT INTO 用户数据 (序号, 阅览证, 姓名) VALUES (0, NEW.阅览证, '抢先者'); END"_s);
    typeReader(u"后来者"_s, u"T0001"_s);
    QTest::mouseClick(page().Command3, Qt::LeftButton);
    // Only the message's start and end are checked, not the holder's name between them.
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages[0].startsWith(u"输入的阅览证号与数据库中 "_s), qPrintable(desktop().messages[0]));
    QVERIFY(desktop().messages[0].endsWith(u"  的阅览证号重名，新输入的阅览证号需重新输入！"_s));
    // The row the trigger put in is gone together with the refused statement; only reader 1
    // remains.
    QCOMPARE(register_(), QStringList {u"1|R0001|读者1|女|555-1|1号楼"_s});
    QCOMPARE(page().Text5->text(), u"后来者"_s);
}

void TestReaderPage::typedTextIsData_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lookalike");
    // Each lookalike is stored first; typed text treated as a pattern or as unescaped SQL would
    // match it or break the statement.
    QTest::newRow("quote") << u"O'N01"_s << u"O'Neil"_s << u"ON001"_s;
    QTest::newRow("percent") << u"%%%%%"_s << u"100%"_s << u"abcde"_s;
    QTest::newRow("underscore") << u"R000_"_s << u"_x_"_s << u"R0001"_s;
    QTest::newRow("backslash") << u"\\\\a\\b"_s << u"a\\b"_s << u"aa\\b\\"_s;
}

void TestReaderPage::typedTextIsData()
{
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(QString, lookalike);
    seed().reader(1, lookalike, u"相似者"_s);
    openPage();
    typeReader(name, card);
    QTest::mouseClick(page().Command3, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    // Stored exactly as typed, as reader 2.
    QCOMPARE(register_().last(), u"2|%1|%2|男|123|一楼"_s.arg(card, name));
    // The same card again is a duplicate, named by its holder.
    typeReader(u"又一个"_s, card);
    QTest::mouseClick(page().Command3, Qt::LeftButton);
    // The duplicate message names the holder by the name typed for the first add.
    QCOMPARE(desktop().messages, QStringList {duplicate(name)});
    QCOMPARE(seed().count(u"用户数据"_s), qint64(2));
}

void TestReaderPage::failedChangeKeepsRegister()
{
    seedReaders(2);
    openPage();
    // Every UPDATE of the register aborts with the given error text.
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON 用户数据 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    clickRow(page().MSHFlexGrid3, 1);
    fill(page().Text5, u"改不了"_s);
    const QStringList before = register_();
    QTest::mouseClick(page().Command4, Qt::LeftButton);
    QCOMPARE(desktop().messages.size(), 1);
    // The failure message begins with the fixed prefix; the reason follows it.
    QVERIFY(desktop().messages[0].startsWith(u"操作没有完成"_s));
    QCOMPARE(register_(), before);
    // The boxes keep the edit so it can be tried again.
    QCOMPARE(page().Text5->text(), u"改不了"_s);
}

void TestReaderPage::listFailingAfterWriteSaysWriteWasRecorded_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("cards");  // of the register afterwards, by number

    // add appends N0003 as a third reader; change, with no pick, overwrites the newest, reader 2.
    QTest::newRow("add") << u"Command3"_s << u"借阅人员已经记入数据库，但借阅人员列表未能刷新。"_s
                         << QStringList {u"R0001"_s, u"R0002"_s, u"N0003"_s};
    QTest::newRow("change") << u"Command4"_s << u"修改已经记入数据库，但借阅人员列表未能刷新。"_s
                            << QStringList {u"R0001"_s, u"N0003"_s};
}

// The write commits; the list cannot be read afterwards. The user must learn
// that the reader was recorded, not that the data stayed as it was.
void TestReaderPage::listFailingAfterWriteSaysWriteWasRecorded()
{
    QFETCH(QString, button);
    QFETCH(QString, told);
    QFETCH(QStringList, cards);
    seedReaders(2);
    openPage();
    typeReader(u"新读者"_s, u"N0003"_s);
    // The pause comes after the write has committed; renaming the table then makes reloading the
    // list fail.
    desktop().duringPause = [&] { fx_->db().exec(u"ALTER TABLE 用户数据 RENAME TO 用户数据_别处"_s); };
    // The button is looked up by its object name from the data row.
    QTest::mouseClick(form().findChild<QPushButton*>(button), Qt::LeftButton);

    QCOMPARE(desktop().messages.size(), 1);
    // The message starts with the row's text and a reason line follows.
    QVERIFY2(desktop().messages[0].startsWith(told + u"\n原因："_s), qPrintable(desktop().messages[0]));
    // The table is renamed back before the register is read.
    fx_->db().exec(u"ALTER TABLE 用户数据_别处 RENAME TO 用户数据"_s);
    QCOMPARE(seed().column(u"SELECT 阅览证 FROM 用户数据 ORDER BY 序号"_s), cards);
}

QTEST_MAIN(TestReaderPage)
#include "test_reader_page.moc"
