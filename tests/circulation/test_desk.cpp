// The lending page on the real window: what a scan into the scan box does,
// what the panels and the loan list show after a card, a lend and a return.
#include "data/datacontrol.h"
#include "window_fixture.h"
#include "ui/grid.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Messages are compared as whole strings, so the leading spaces here must match exactly.
const QString kNoSuchCard = u"    无此阅览证号！"_s;
const QString kNoReaderYet = u"目前借阅人员的编号还未输入，不能进行书籍的借阅归还操作！"_s;
const QString kNoSuchBook = u"在数据库中无此书藉！"_s;
// The lend date for seeded loans. The panels show it unpadded, as 2024-2-1.
const QDate kEarlier(2024, 2, 1);

}  // namespace

// Each test gets a new WindowFixture, and init opens the lending page before any scan. Messages
// and pauses go to the ScriptedDesktop, where the tests read them back.
class TestDesk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scanOutcomes_data();
    void scanOutcomes();
    void cardScanShowsReaderAndKeepsBookPanel();
    void currentReaderOutlivesTheRegister();
    void lendShowsCopyAndNewLoan();
    void returnShowsBothDatesAndMovesLoanDown();
    void returnWithoutOpenLoanShelvesCopy();
    void allOutRefusalNamesHolders();
    void loanListOrder();
    void otherKeysAreTyped_data();
    void otherKeysAreTyped();
    void scanBoxIgnoresInputMethod();
    void failedLendLeavesNothingAndDeskStaysUsable();
    void listFailingAfterReturnSaysReturnWasWritten();

private:
    Form1& form() { return fixture_->form(); }
    circulation::LendingPage& page() { return fixture_->desk(); }
    testing::ScriptedDesktop& desktop() { return fixture_->desktop(); }
    testing::Seeder& seed() { return fixture_->seed(); }
    void scan(const QString& text);
    QStringList gridColumn(int column);
    void verifyReadyForNextScan();

    std::unique_ptr<testing::WindowFixture> fixture_;
};

void TestDesk::init()
{
    fixture_ = std::make_unique<testing::WindowFixture>();
    // Opening the lending page leaves the scan box Text3 focused. scanBoxIgnoresInputMethod checks
    // this before its first scan.
    form().tushuchujie_Click();
}

void TestDesk::cleanup()
{
    fixture_.reset();
}

// Types the text into the scan box and ends it with Enter, the way a scanner delivers a code.
void TestDesk::scan(const QString& text)
{
    testing::type(page().Text3, text);
    testing::pressEnter(page().Text3);
}

// Starts at row 1 because row 0 of the loan grid holds the column headers, as loanListOrder
// checks.
QStringList TestDesk::gridColumn(int column)
{
    QStringList result;
    Grid* grid = page().MSHFlexGrid2;
    for (int r = 1; r < grid->Rows(); ++r) {
        result << grid->TextMatrix(r, column);
    }
    return result;
}

// Called after every scan: the box must be empty and still focused so the next scan lands in it.
void TestDesk::verifyReadyForNextScan()
{
    QVERIFY(page().Text3->text().isEmpty());
    QVERIFY(page().Text3->hasFocus());
}

// The seed in scanOutcomes gives A0001 an open loan of ISBN-2 and B0002 an open loan of ISBN-3.
// ISBN-1 and 12345 are on the shelf, so openLoans starts at 2: a lend makes 3 and a return makes
// 1.
void TestDesk::scanOutcomes_data()
{
    QTest::addColumn<QString>("before");  // card scanned before, if any
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<QString>("current");  // 当前阅览证 afterwards
    QTest::addColumn<QString>("word");     // the status word afterwards
    QTest::addColumn<QString>("barcode");  // the book panel's barcode afterwards
    QTest::addColumn<int>("openLoans");

    const QString allOut =
        u"《三》 已被阅览证号为 B0002(李四) 的读者借走，此次操作为误操作,或为非登记在数据库中的外来书籍！"_s;
    // The panels start with "旧" to show what a scan leaves alone.
    QTest::newRow("card found") << ""
                                << "A0001"
                                << ""
                                << "A0001"
                                << "旧"
                                << "旧" << 2;
    // A known card replaces the current one without any message.
    QTest::newRow("card replaces current") << "B0002"
                                           << "A0001"
                                           << ""
                                           << "A0001"
                                           << "旧"
                                           << "旧" << 2;
    // An unknown card shows the message and leaves the previous current card, and every panel,
    // untouched.
    QTest::newRow("unknown card keeps current") << "A0001"
                                                << "Z9999" << kNoSuchCard << "A0001"
                                                << "旧"
                                                << "旧" << 2;
    QTest::newRow("unknown card, no reader yet") << ""
                                                 << "Z9999" << kNoSuchCard << ""
                                                 << "旧"
                                                 << "旧" << 2;
    // A copy exists with barcode 12345, yet a five-character entry is handled as a card. It gives
    // the no-such-card message and no loan.
    QTest::newRow("five-character barcode is a card") << "A0001"
                                                      << "12345" << kNoSuchCard << "A0001"
                                                      << "旧"
                                                      << "旧" << 2;
    // Without a current reader, a barcode is refused before any book lookup, and the book panel
    // keeps its old text.
    QTest::newRow("barcode, no reader yet") << ""
                                            << "ISBN-1" << kNoReaderYet << ""
                                            << "旧"
                                            << "旧" << 2;
    // An empty entry has zero characters, so it is not taken as a card. It gets the no-reader
    // refusal here, and with a reader (the "empty entry" row) it counts as an unknown book.
    QTest::newRow("empty entry, no reader yet") << ""
                                                << "" << kNoReaderYet << ""
                                                << "旧"
                                                << "旧" << 2;
    // An unknown book clears the barcode panel but leaves the status word as it was.
    QTest::newRow("unknown barcode") << "A0001"
                                     << "NOPE-1" << kNoSuchBook << "A0001"
                                     << "旧"
                                     << "" << 2;
    QTest::newRow("empty entry") << "A0001"
                                 << "" << kNoSuchBook << "A0001"
                                 << "旧"
                                 << "" << 2;
    QTest::newRow("held by the reader: return") << "A0001"
                                                << "ISBN-2"
                                                << ""
                                                << "A0001"
                                                << "入库"
                                                << "ISBN-2" << 1;
    QTest::newRow("not held: lend") << "A0001"
                                    << "ISBN-1"
                                    << ""
                                    << "A0001"
                                    << "出借"
                                    << "ISBN-1" << 3;
    // The only copy of ISBN-3 is out to B0002, so A0001 cannot take it. The message names the
    // holder with card and name, the status word becomes 未识别, and the barcode panel is cleared.
    QTest::newRow("held by another, none on the shelf") << "A0001"
                                                        << "ISBN-3" << allOut << "A0001"
                                                        << "未识别"
                                                        << "" << 2;
}

void TestDesk::scanOutcomes()
{
    QFETCH(QString, before);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QString, current);
    QFETCH(QString, word);
    QFETCH(QString, barcode);
    QFETCH(int, openLoans);

    seed().reader(1, u"A0001"_s, u"张三"_s, u"男"_s);
    seed().reader(2, u"B0002"_s, u"李四"_s);
    seed().book(1, u"ISBN-1"_s, u"《一》"_s, u"10"_s);
    const qint64 two = seed().book(2, u"ISBN-2"_s, u"《二》"_s, u"20"_s, {}, kEarlier, kEarlier, u"A0001"_s);
    const qint64 three = seed().book(3, u"ISBN-3"_s, u"《三》"_s, u"30"_s, {}, kEarlier, kEarlier, u"B0002"_s);
    seed().book(4, u"12345"_s, u"《五位》"_s);
    seed().loan(u"A0001"_s, u"ISBN-2"_s, kEarlier, {}, two);
    seed().loan(u"B0002"_s, u"ISBN-3"_s, kEarlier, {}, three);

    if (!before.isEmpty()) {
        scan(before);
    }
    // The panels are set to 旧 after the before scan, so each expectation tells what the entry
    // itself changed or left alone.
    for (QLabel* label :
         {page().Label18, page().Label11, page().Label9, page().Label13, page().Label15, page().Label17}) {
        label->setText(u"旧"_s);
    }
    // Drops the messages and pauses from the before scan; only the entry's own output is compared.
    desktop().clear();

    scan(entry);

    QCOMPARE(desktop().messages, message.isEmpty() ? QStringList() : QStringList {message});
    QCOMPARE(form().当前阅览证, current);
    QCOMPARE(page().Label28->text(), current);
    QCOMPARE(page().Label18->text(), word);
    QCOMPARE(page().Label11->text(), barcode);
    // Only a written lend or return records one pause of 0. Every refusal records none.
    const bool wrote = word == u"出借"_s || word == u"入库"_s;
    QCOMPARE(desktop().pauses, wrote ? QList<int> {0} : QList<int> {});
    // An open loan is a loan row whose 入库时间 is NULL.
    QCOMPARE(seed().column(u"SELECT count(*) FROM 借阅记录 WHERE 入库时间 IS NULL"_s),
             QStringList {QString::number(openLoans)});
    verifyReadyForNextScan();
}

void TestDesk::cardScanShowsReaderAndKeepsBookPanel()
{
    seed().reader(1, u"A0001"_s, u"张三"_s, u"男"_s);
    seed().reader(2, u"B0002"_s);  // imported without name and sex
    seed().book(1, u"ISBN-1"_s, u"《一》"_s, u"10"_s);

    scan(u"A0001"_s);
    QCOMPARE(page().Label5->text(), u"张三"_s);
    QCOMPARE(page().Label7->text(), u"男"_s);
    scan(u"ISBN-1"_s);
    QCOMPARE(gridColumn(0), QStringList {u"ISBN-1"_s});

    // Both frames are hidden first, so the card scan is seen to show them again.
    page().Frame6->hide();
    page().Frame8->hide();
    scan(u"B0002"_s);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label28->text(), u"B0002"_s);
    // A reader imported without name or sex shows empty labels, not the previous reader's values.
    QCOMPARE(page().Label5->text(), QString());
    QCOMPARE(page().Label7->text(), QString());
    QVERIFY(!page().Frame6->isHidden());
    QVERIFY(!page().Frame8->isHidden());
    // The loan list is the new reader's; the last transaction stays on screen.
    QCOMPARE(page().MSHFlexGrid2->Rows(), 1);
    QCOMPARE(page().Label18->text(), u"出借"_s);
    QCOMPARE(page().Label11->text(), u"ISBN-1"_s);
    QCOMPARE(page().Label9->text(), u"《一》"_s);
    verifyReadyForNextScan();
}

void TestDesk::currentReaderOutlivesTheRegister()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().book(1, u"ISBN-1"_s, u"《一》"_s);
    scan(u"A0001"_s);
    // Empties the reader table and then leaves the lending page and comes back. The current card
    // survives both, and the lend is still recorded under A0001.
    fixture_->db().exec(u"DELETE FROM 用户数据"_s);
    form().tushuluru_Click();
    form().tushuchujie_Click();
    QCOMPARE(form().当前阅览证, u"A0001"_s);
    scan(u"ISBN-1"_s);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label18->text(), u"出借"_s);
    QCOMPARE(seed().column(u"SELECT 阅览证 FROM 借阅记录"_s), QStringList {u"A0001"_s});
    QCOMPARE(gridColumn(0), QStringList {u"ISBN-1"_s});
}

void TestDesk::lendShowsCopyAndNewLoan()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    const qint64 old = seed().book(1, u"OLD-1"_s, u"《旧》"_s, u"5"_s, {}, kEarlier, kEarlier, u"A0001"_s);
    seed().loan(u"A0001"_s, u"OLD-1"_s, kEarlier, {}, old);
    seed().book(2, u"ISBN-1"_s, u"《一》"_s, u"12.5"_s);
    scan(u"A0001"_s);
    QCOMPARE(gridColumn(0), QStringList {u"OLD-1"_s});
    // Set to 旧 so the test sees a lend clear the return-date panel.
    page().Label17->setText(u"旧"_s);

    scan(u"ISBN-1"_s);
    // Today's date in the same unpadded form the panels and the grid use.
    const QString today = data::shownDate(QDate::currentDate());
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label18->text(), u"出借"_s);
    // A lend shows Label25 and hides Label26; returnShowsBothDatesAndMovesLoanDown checks the
    // opposite for a return.
    QVERIFY(!page().Label25->isHidden());
    QVERIFY(page().Label26->isHidden());
    QCOMPARE(page().Label11->text(), u"ISBN-1"_s);
    QCOMPARE(page().Label9->text(), u"《一》"_s);
    QCOMPARE(page().Label13->text(), u"12.5"_s);
    QCOMPARE(page().Label15->text(), today);
    QCOMPARE(page().Label17->text(), QString());
    // The new loan heads the list, open.
    QCOMPARE(gridColumn(0), (QStringList {u"ISBN-1"_s, u"OLD-1"_s}));
    QCOMPARE(page().MSHFlexGrid2->TextMatrix(1, 3), today);
    QCOMPARE(page().MSHFlexGrid2->TextMatrix(1, 4), QString());
    QCOMPARE(desktop().pauses, QList<int> {0});
    verifyReadyForNextScan();

    // Taken back the same day: both dates are today.
    scan(u"ISBN-1"_s);
    QCOMPARE(page().Label18->text(), u"入库"_s);
    QCOMPARE(page().Label15->text(), today);
    QCOMPARE(page().Label17->text(), today);
    // Once returned, the loan sorts below the still-open OLD-1 and carries today as both its lend
    // and return date.
    QCOMPARE(gridColumn(0), (QStringList {u"OLD-1"_s, u"ISBN-1"_s}));
    QCOMPARE(page().MSHFlexGrid2->TextMatrix(2, 3), today);
    QCOMPARE(page().MSHFlexGrid2->TextMatrix(2, 4), today);
}

void TestDesk::returnShowsBothDatesAndMovesLoanDown()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    const qint64 one = seed().book(1, u"ISBN-1"_s, u"《一》"_s, u"10"_s, {}, kEarlier, kEarlier, u"A0001"_s);
    // ISBN-2 is lent one day later than ISBN-1, so it heads the list of open loans.
    const qint64 two = seed().book(2, u"ISBN-2"_s, u"《二》"_s, u"20"_s, {}, kEarlier, kEarlier.addDays(1), u"A0001"_s);
    seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, one);
    seed().loan(u"A0001"_s, u"ISBN-2"_s, kEarlier.addDays(1), {}, two);
    scan(u"A0001"_s);
    QCOMPARE(gridColumn(0), (QStringList {u"ISBN-2"_s, u"ISBN-1"_s}));

    scan(u"ISBN-2"_s);
    const QString today = data::shownDate(QDate::currentDate());
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label18->text(), u"入库"_s);
    QVERIFY(page().Label25->isHidden());
    QVERIFY(!page().Label26->isHidden());
    QCOMPARE(page().Label11->text(), u"ISBN-2"_s);
    QCOMPARE(page().Label9->text(), u"《二》"_s);
    QCOMPARE(page().Label13->text(), u"20"_s);
    // The lend date shown is the loan's own, kEarlier plus one day, unpadded.
    QCOMPARE(page().Label15->text(), u"2024-2-2"_s);
    QCOMPARE(page().Label17->text(), today);
    QCOMPARE(gridColumn(0), (QStringList {u"ISBN-1"_s, u"ISBN-2"_s}));
    QCOMPARE(gridColumn(4), (QStringList {QString(), today}));
    QCOMPARE(desktop().pauses, QList<int> {0});
    verifyReadyForNextScan();

    // Back on the shelf: the next scan of it lends it again.
    scan(u"ISBN-2"_s);
    QCOMPARE(page().Label18->text(), u"出借"_s);
    // The new lend heads the list, while the earlier, returned loan of the same copy stays last.
    QCOMPARE(gridColumn(0), (QStringList {u"ISBN-2"_s, u"ISBN-1"_s, u"ISBN-2"_s}));
}

void TestDesk::returnWithoutOpenLoanShelvesCopy()
{
    // The loan rows were cleared while the copy was out.
    seed().reader(1, u"A0001"_s, u"张三"_s);
    // The copy is marked out to A0001, but no loan row exists.
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《一》"_s, u"10"_s, {}, kEarlier, kEarlier, u"A0001"_s);
    scan(u"A0001"_s);
    scan(u"ISBN-1"_s);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label18->text(), u"入库"_s);
    QCOMPARE(page().Label15->text(), u"2024-2-1"_s);
    QCOMPARE(page().Label17->text(), data::shownDate(QDate::currentDate()));
    QCOMPARE(page().MSHFlexGrid2->Rows(), 1);
    // After the return the copy's card is empty text, since coalesce did not substitute it, and
    // its lend date is NULL. The return writes no loan row.
    QCOMPARE(
        seed().column(u"SELECT coalesce(阅览证, '∅') || '/' || coalesce(出借时间, '∅') FROM 图书目录 WHERE ID = ?"_s,
                      {copy}),
        QStringList {u"/∅"_s});
    QCOMPARE(seed().count(u"借阅记录"_s), 0);
    verifyReadyForNextScan();
}

void TestDesk::allOutRefusalNamesHolders()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().reader(2, u"B0002"_s, u"李四"_s);
    seed().reader(3, u"C0003"_s, u"王五"_s);
    seed().book(1, u"ISBN-1"_s, u"《一》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    // Both copies of ISBN-1 are out. The message uses the title of the copy numbered 1 and lists
    // B0002 before A0001.
    seed().book(2, u"ISBN-1"_s, u"《一(二)》"_s, {}, {}, kEarlier, kEarlier, u"B0002"_s);
    scan(u"C0003"_s);
    // The panels are preset to a returned state, so the test sees the refusal hide both Label25
    // and Label26 and clear Label11.
    page().Label18->setText(u"入库"_s);
    page().Label26->show();
    page().Label11->setText(u"旧"_s);

    scan(u"ISBN-1"_s);
    QCOMPARE(
        desktop().messages,
        QStringList {
            u"《一》 已被阅览证号为 B0002(李四) A0001(张三) 的读者借走，此次操作为误操作,或为非登记在数据库中的外来书籍！"_s});
    QCOMPARE(page().Label18->text(), u"未识别"_s);
    QVERIFY(page().Label25->isHidden());
    QVERIFY(page().Label26->isHidden());
    QCOMPARE(page().Label11->text(), QString());
    QCOMPARE(seed().count(u"借阅记录"_s), 0);
    QVERIFY(desktop().pauses.isEmpty());
    verifyReadyForNextScan();
}

void TestDesk::loanListOrder()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().reader(2, u"B0002"_s, u"李四"_s);
    // Every copy is seeded with number 1 and its own barcode, and the grid shows the barcode in
    // the title brackets. An invalid return date stores NULL, which leaves the loan open.
    auto loan = [&](const QString& barcode, QDate lent, QDate returned, const QString& card = u"A0001"_s) {
        const qint64 copy = seed().book(1, barcode, u"《%1》"_s.arg(barcode), u"1"_s);
        seed().loan(card, barcode, lent, returned.isValid() ? data::Value(returned) : data::Value(), copy);
        return copy;
    };
    // Inserted in this order, so later rows carry larger loan IDs.
    loan(u"R-1"_s, QDate(2024, 1, 10), QDate(2024, 1, 20));
    loan(u"R-2"_s, QDate(2024, 1, 5), QDate(2024, 1, 20));
    loan(u"R-3"_s, QDate(2024, 1, 15), QDate(2024, 1, 18));
    loan(u"O-4"_s, QDate(2024, 2, 1), {});
    loan(u"O-5"_s, QDate(2024, 2, 1), {});
    loan(u"O-6"_s, QDate(2024, 3, 1), {});
    // The copy of O-7 is deleted below, so its loan drops out of the list. X-8 is left out because
    // it belongs to B0002.
    const qint64 gone = loan(u"O-7"_s, QDate(2024, 3, 2), {});
    loan(u"X-8"_s, QDate(2024, 3, 3), {}, u"B0002"_s);
    loan(u"R-9"_s, QDate(2024, 1, 10), QDate(2024, 1, 20));
    fixture_->db().exec(u"DELETE FROM 图书目录 WHERE ID = ?"_s, {gone});

    scan(u"A0001"_s);
    // Open loans: newest lend first, then the later loan. Returned loans: the
    // earliest return first, then the newest lend, then the later loan. A loan
    // whose copy was deleted is not listed, nor another reader's.
    QCOMPARE(gridColumn(0), (QStringList {u"O-6"_s, u"O-5"_s, u"O-4"_s, u"R-3"_s, u"R-9"_s, u"R-1"_s, u"R-2"_s}));
    QCOMPARE(gridColumn(3), (QStringList {u"2024-3-1"_s, u"2024-2-1"_s, u"2024-2-1"_s, u"2024-1-15"_s, u"2024-1-10"_s,
                                          u"2024-1-10"_s, u"2024-1-5"_s}));
    QCOMPARE(gridColumn(4), (QStringList {QString(), QString(), QString(), u"2024-1-18"_s, u"2024-1-20"_s,
                                          u"2024-1-20"_s, u"2024-1-20"_s}));
    Grid* grid = page().MSHFlexGrid2;
    const QStringList headers {u"条形码"_s, u"书名"_s, u"金额"_s, u"出借时间"_s, u"入库时间"_s};
    const int widths[] = {1800, 2300, 600, 1300, 1300};
    QCOMPARE(grid->Cols(), 5);
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(grid->TextMatrix(0, c), headers[c]);
        // Each column width may differ from the listed value by less than 15.
        QVERIFY2(qAbs(grid->colWidth(c) - widths[c]) < 15, qPrintable(QString::number(grid->colWidth(c))));
    }
    QCOMPARE(grid->TextMatrix(1, 1), u"《O-6》"_s);
    QCOMPARE(grid->TextMatrix(1, 2), u"1"_s);
    // The card is a bound value of the list's query.
    QCOMPARE(page().Adodc2->boundValues(), data::Values {u"A0001"_s});
}

void TestDesk::otherKeysAreTyped_data()
{
    // Both the main Return key and the keypad Enter end a scan.
    QTest::addColumn<Qt::Key>("enter");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

void TestDesk::otherKeysAreTyped()
{
    QFETCH(Qt::Key, enter);
    // The card holds a quote and a percent sign, yet it is found as plain text and becomes the
    // current card.
    seed().reader(1, u"A'0%1"_s, u"张三"_s);
    testing::type(page().Text3, u"A'0%"_s);
    QCOMPARE(page().Text3->text(), u"A'0%"_s);
    // Backspace edits the typed text normally, so only Enter is treated as the end of a scan.
    QTest::keyClick(page().Text3, Qt::Key_Backspace);
    QTest::keyClicks(page().Text3, u"%1"_s);
    QCOMPARE(page().Text3->text(), u"A'0%1"_s);
    QTest::keyClick(page().Text3, enter);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(form().当前阅览证, u"A'0%1"_s);
    verifyReadyForNextScan();
}

void TestDesk::scanBoxIgnoresInputMethod()
{
    // With a Chinese input method active, the platform asks the focused box
    // whether it takes composed text; the scan box says no, so a scanner's
    // keys arrive as plain keys.
    seed().reader(1, u"A0001"_s, u"张三"_s);
    QVERIFY(page().Text3->hasFocus());
    auto imEnabled = [&](QObject* focused) {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints | Qt::ImCursorRectangle);
        QCoreApplication::sendEvent(focused, &query);
        return query.value(Qt::ImEnabled).toBool();
    };
    QCOMPARE(QGuiApplication::focusObject(), page().Text3);
    // The scan box declines composed input both before and after a scan, and it keeps focus
    // through the scan.
    QVERIFY(!imEnabled(QGuiApplication::focusObject()));
    scan(u"A0001"_s);
    QCOMPARE(QGuiApplication::focusObject(), page().Text3);
    QVERIFY(!imEnabled(QGuiApplication::focusObject()));
    QCOMPARE(form().当前阅览证, u"A0001"_s);
    // The other questions get the line edit's own answers.
    QInputMethodQueryEvent hints(Qt::ImHints);
    QCoreApplication::sendEvent(page().Text3, &hints);
    // Only ImEnabled is answered differently; ImHints matches what the line edit gives on its own.
    QCOMPARE(hints.value(Qt::ImHints), page().Text3->inputMethodQuery(Qt::ImHints));
    // The query page's boxes keep their input method for Chinese titles.
    QVERIFY(imEnabled(form().queryPage().Text9));
}

void TestDesk::failedLendLeavesNothingAndDeskStaysUsable()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().book(1, u"ISBN-1"_s, u"《一》"_s);
    scan(u"A0001"_s);
    page().Label18->setText(u"旧"_s);
    // This trigger aborts every insert into the loan table, so a lend can mark the copy but cannot
    // write its loan.
    fixture_->db().exec(
        u"CREATE TRIGGER refuse_loan BEFORE INSERT ON 借阅记录 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);

    scan(u"ISBN-1"_s);
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY(desktop().messages[0].contains(u"disk full"_s));
    // The copy's card is still NULL and no loan row exists, so the copy update and the loan insert
    // failed together. The database error text reaches the one message.
    QCOMPARE(seed().column(u"SELECT coalesce(阅览证, '∅') FROM 图书目录"_s), QStringList {u"∅"_s});
    QCOMPARE(seed().count(u"借阅记录"_s), 0);
    // The status word keeps its old text, only the barcode panel is cleared, and no pause is
    // recorded.
    QCOMPARE(page().Label18->text(), u"旧"_s);
    QCOMPARE(page().Label11->text(), QString());
    QVERIFY(desktop().pauses.isEmpty());
    verifyReadyForNextScan();

    // Once the trigger is gone, the same scan lends normally, so the failure left the page usable.
    fixture_->db().exec(u"DROP TRIGGER refuse_loan"_s);
    desktop().clear();
    scan(u"ISBN-1"_s);
    QVERIFY(desktop().messages.isEmpty());
    QCOMPARE(page().Label18->text(), u"出借"_s);
    QCOMPARE(gridColumn(0), QStringList {u"ISBN-1"_s});
}

void TestDesk::listFailingAfterReturnSaysReturnWasWritten()
{
    seed().reader(1, u"A0001"_s, u"张三"_s);
    const qint64 copy = seed().book(1, u"ISBN-1"_s, u"《一》"_s, {}, {}, kEarlier, kEarlier, u"A0001"_s);
    seed().loan(u"A0001"_s, u"ISBN-1"_s, kEarlier, {}, copy);
    scan(u"A0001"_s);
    // The return touches only the copy and the loan; the list also reads the
    // readers, which are now out of reach.
    fixture_->db().exec(u"ALTER TABLE 用户数据 RENAME TO 用户数据_别处"_s);

    scan(u"ISBN-1"_s);
    // The only message opens with a notice that the lend or return was written. The status word
    // still reads 入库, and the database holds no open loan.
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages[0].startsWith(u"借还已经记入数据库，但借阅列表未能刷新。"_s),
             qPrintable(desktop().messages[0]));
    QCOMPARE(page().Label18->text(), u"入库"_s);
    QCOMPARE(seed().column(u"SELECT count(*) FROM 借阅记录 WHERE 入库时间 IS NULL"_s), QStringList {u"0"_s});
    verifyReadyForNextScan();
}

QTEST_MAIN(TestDesk)
#include "test_desk.moc"
