// The loan searches of the query page, by reader and by lend date, on the
// real window.
#include "page_support.h"

#include "ui/grid.h"
#include "ui/widgets.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using querytest::gridRows;

// Tests the reader and date loan searches, and the two date pickers, on a freshly seeded window
// opened at the query page.
class TestLoanQueries : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readerSearch_data();
    void readerSearch();
    void enterInEmptyBoxDoesNothing();
    void pickersShowAndHide();
    void pickerTakesEnter();
    void dateSearch_data();
    void dateSearch();
    void dateSearchNeedsBothDates_data();
    void dateSearchNeedsBothDates();

private:
    // Opens a picker with its button, picks a day and checks that the calendar closes again.
    void pick(QPushButton* button, QCalendarWidget* calendar, const QDate& day);
    std::unique_ptr<testing::WindowFixture> f_;
};

namespace {

// Card, name, barcode, lent and returned: the columns of a loan list.
const QList<int> kAll = {0, 1, 2, 3, 4, 5};
// The loan list header. It starts with the card, unlike the book lists, which start with the
// barcode.
const QStringList kHeader = {u"阅览证"_s, u"姓名"_s, u"书名"_s, u"条形码"_s, u"出借时间"_s, u"入库时间"_s};
// Exact widths, compared on every loan search.
const QList<int> kWidths = {850, 850, 2350, 1900, 1400, 1400};

}  // namespace

void TestLoanQueries::init()
{
    f_ = std::make_unique<testing::WindowFixture>();
    querytest::seedCatalogue(*f_);
    // Opens the query page after seeding, as TestBookQueries::openPage does.
    f_->form().jieyueqingkuang_Click();
}

void TestLoanQueries::cleanup()
{
    f_.reset();
}

void TestLoanQueries::pick(QPushButton* button, QCalendarWidget* calendar, const QDate& day)
{
    testing::click(button);
    QVERIFY(calendar->isVisible());
    querytest::clickDay(calendar, day);
    QVERIFY(!calendar->isVisible());
}

void TestLoanQueries::readerSearch_data()
{
    QTest::addColumn<QString>("typed");      // keys typed into the box
    QTest::addColumn<QString>("committed");  // then text from an input method
    // Rows are read from columns 0, 1, 3, 4 and 5, skipping the title, and compared in grid order.
    QTest::addColumn<QStringList>("rows");   // card|name|barcode|lent|returned

    // 00001 has L1 (open), L2 and L7. L7's copy is gone, so two rows remain, with the open loan
    // first.
    QTest::newRow("card: loans of that card, open first")
        << u"00001"_s << QString()
        << QStringList {u"00001|张三|978001|2015-6-10|"_s, u"00001|张三|978002|2015-5-1|2015-5-20"_s};
    // The card is matched regardless of letter case: AB123 finds ab123.
    QTest::newRow("card in another case")
        << u"AB123"_s << QString() << QStringList {u"ab123|赵六|978005|2015-6-14|2015-6-14"_s};
    // A reader named Tom exists, but input starting with a Latin letter is searched as a card, and
    // no card is Tom.
    QTest::newRow("Latin start is a card, not a name") << u"Tom"_s << QString() << QStringList {};
    // L5 carries card 00009, but there is no such reader, so nothing is listed.
    QTest::newRow("card of a former reader") << u"00009"_s << QString() << QStringList {};
    // Cards must match whole: 0000 is a prefix of five cards yet finds none.
    QTest::newRow("part of a card is no card") << u"0000"_s << QString() << QStringList {};
    // 张 is in both 张三 and 张小明. The rows come grouped by reader, 00001's open loan first, then
    // 00003's two returned loans in lend order.
    QTest::newRow("name fragment: every reader containing it")
        << QString() << u"张"_s
        << QStringList {u"00001|张三|978001|2015-6-10|"_s, u"00001|张三|978002|2015-5-1|2015-5-20"_s,
                        u"00003|张小明|978002|2015-5-25|2015-6-1"_s, u"00003|张小明|978008|2015-6-14|2015-6-15"_s};
    QTest::newRow("name fragment inside a name")
        << QString() << u"小明"_s
        << QStringList {u"00003|张小明|978002|2015-5-25|2015-6-1"_s, u"00003|张小明|978008|2015-6-14|2015-6-15"_s};
    // The name contains a quote and must still match as plain text.
    QTest::newRow("name with a quote") << QString() << u"欧'阳"_s
                                       << QStringList {u"00006|欧'阳|978003|2015-4-1|2015-4-2"_s};
    // Only 百%分 may match. If % were a wildcard, 百分 (00008, L13) would match too.
    QTest::newRow("percent in a name is a percent sign")
        << QString() << u"百%"_s << QStringList {u"00007|百%分|978009|2015-4-5|2015-4-6"_s};
    QTest::newRow("name nobody has") << QString() << u"王"_s << QStringList {};
}

void TestLoanQueries::readerSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(QStringList, rows);
    Form1& form = f_->form();
    // Text10 is the reader box, separate from the title box Text9.
    querytest::fill(form.queryPage().Text10, typed, committed);
    QCOMPARE(form.queryPage().Text10->text(), typed + committed);
    testing::pressEnter(form.queryPage().Text10);

    QCOMPARE(form.查询方式, u"个人查询"_s);
    QCOMPARE(querytest::gridHeader(form.queryPage().MSHFlexGrid4), kHeader);
    QCOMPARE(querytest::gridWidths(form.queryPage().MSHFlexGrid4), kWidths);
    // Not sorted, so the order in the data rows is part of what is checked.
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 3, 4, 5}), rows);
    QVERIFY(f_->desktop().messages.isEmpty());
}

// Enter in an empty reader box records the reader mode but runs no query.
void TestLoanQueries::enterInEmptyBoxDoesNothing()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command9);
    const QStringList before = gridRows(form.queryPage().MSHFlexGrid4, kAll);
    testing::pressEnter(form.queryPage().Text10);
    QCOMPARE(form.查询方式, u"个人查询"_s);
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, kAll), before);
    // The header still starts with 条形码 from the Command9 book list, which shows the grid was not
    // rebuilt.
    QCOMPARE(querytest::gridHeader(form.queryPage().MSHFlexGrid4).value(0), u"条形码"_s);
    QVERIFY(f_->desktop().messages.isEmpty());
}

void TestLoanQueries::pickersShowAndHide()
{
    Form1& form = f_->form();
    // Over the page, at their places on the window.
    QCOMPARE(form.queryPage().Calendar1->parentWidget(), form.centralWidget());
    QCOMPARE(form.queryPage().Calendar1->pos(), QPoint(ui::px(1320), ui::px(2280)));
    QCOMPARE(form.queryPage().Calendar2->pos(), QPoint(ui::px(1320), ui::px(2640)));
    QVERIFY(!form.queryPage().Calendar1->isVisible());
    QVERIFY(!form.queryPage().Calendar2->isVisible());

    testing::click(form.queryPage().Command15);
    QVERIFY(form.queryPage().Calendar1->isVisible());
    QVERIFY(!form.queryPage().Calendar2->isVisible());
    QCOMPARE(form.queryPage().Label36->text(), QString());
    // Opening a picker leaves 查询方式 as it was, still empty.
    QCOMPARE(form.查询方式, QString());  // opening a picker is no query

    querytest::clickDay(form.queryPage().Calendar1, QDate(2015, 6, 14));
    QVERIFY(!form.queryPage().Calendar1->isVisible());
    QCOMPARE(form.queryPage().Label36->text(), u"2015-6-14"_s);
    QCOMPARE(form.起始日期值, QDate(2015, 6, 14));
    QCOMPARE(form.queryPage().Label37->text(), QString());
    // Picking the start date leaves the end date invalid until it is picked itself.
    QVERIFY(!form.终止日期值.isValid());

    testing::click(form.queryPage().Command16);
    QVERIFY(form.queryPage().Calendar2->isVisible());
    querytest::clickDay(form.queryPage().Calendar2, QDate(2015, 12, 1));
    QVERIFY(!form.queryPage().Calendar2->isVisible());
    QCOMPARE(form.queryPage().Label37->text(), u"2015-12-1"_s);
    QCOMPARE(form.终止日期值, QDate(2015, 12, 1));
    QCOMPARE(form.queryPage().Label36->text(), u"2015-6-14"_s);

    // A new day replaces the old one.
    pick(form.queryPage().Command15, form.queryPage().Calendar1, QDate(2016, 2, 29));
    // The leap day 2016-02-29 is accepted and shown as 2016-2-29.
    QCOMPARE(form.queryPage().Label36->text(), u"2016-2-29"_s);
    QCOMPARE(form.起始日期值, QDate(2016, 2, 29));
    QVERIFY(f_->desktop().messages.isEmpty());
}

// The keys go to the table view found inside the calendar. Right moves the selection from 6-3 to
// 6-4, and Return accepts that day and closes the picker.
void TestLoanQueries::pickerTakesEnter()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command16);
    form.queryPage().Calendar2->setSelectedDate(QDate(2015, 6, 3));
    auto* view = form.queryPage().Calendar2->findChild<QTableView*>();
    QVERIFY(view);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!form.queryPage().Calendar2->isVisible());
    QCOMPARE(form.queryPage().Label37->text(), u"2015-6-4"_s);
    QCOMPARE(form.终止日期值, QDate(2015, 6, 4));
}

void TestLoanQueries::dateSearch_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // Rows come from columns 0, 3, 4 and 5: card, barcode, lent, returned.
    QTest::addColumn<QStringList>("rows");  // card|barcode|lent|returned

    // A start after the end is not refused; it just yields an empty list and no message.
    QTest::newRow("start after end lists nothing") << QDate(2015, 6, 14) << QDate(2015, 6, 1) << QStringList {};
    // L4, L8 and L10 are lent on 6-14. L10's 09:30 time of day must not push it outside the
    // one-day range.
    QTest::newRow("one day, a lend time of day included")
        << QDate(2015, 6, 14) << QDate(2015, 6, 14)
        << QStringList {u"00002|978006|2015-6-14|"_s, u"ab123|978005|2015-6-14|2015-6-14"_s,
                        u"00003|978008|2015-6-14|2015-6-15"_s};
    // The bounds are inclusive: L6 (6-01) and L1 (6-10) sit on them, and L9 (6-03) lies between.
    QTest::newRow("a range, both days included")
        << QDate(2015, 6, 1) << QDate(2015, 6, 10)
        << QStringList {u"00001|978001|2015-6-10|"_s, u"00005|978007|2015-6-3|2015-6-4"_s,
                        u"00002|978003|2015-6-1|2015-6-5"_s};
    QTest::newRow("a day without loans") << QDate(2015, 6, 11) << QDate(2015, 6, 11) << QStringList {};
    // Past two months the range is read another way; the rows are the same.
    QTest::newRow("a long range, both days included")
        << QDate(2015, 4, 2) << QDate(2015, 6, 14)
        << QStringList {u"00002|978006|2015-6-14|"_s,          u"00001|978001|2015-6-10|"_s,
                        u"00007|978009|2015-4-5|2015-4-6"_s,   u"00008|978009|2015-4-7|2015-4-8"_s,
                        u"00001|978002|2015-5-1|2015-5-20"_s,  u"00003|978002|2015-5-25|2015-6-1"_s,
                        u"00005|978007|2015-6-3|2015-6-4"_s,   u"00002|978003|2015-6-1|2015-6-5"_s,
                        u"ab123|978005|2015-6-14|2015-6-14"_s, u"00003|978008|2015-6-14|2015-6-15"_s};
}

void TestLoanQueries::dateSearch()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, rows);
    Form1& form = f_->form();
    pick(form.queryPage().Command15, form.queryPage().Calendar1, start);
    pick(form.queryPage().Command16, form.queryPage().Calendar2, end);
    // Command17 runs the date search with the two picked days.
    testing::click(form.queryPage().Command17);

    QCOMPARE(form.查询方式, u"按日期查询"_s);
    QVERIFY(f_->desktop().messages.isEmpty());
    QCOMPARE(querytest::gridHeader(form.queryPage().MSHFlexGrid4), kHeader);
    QCOMPARE(querytest::gridWidths(form.queryPage().MSHFlexGrid4), kWidths);
    // The rows are compared in grid order, not sorted.
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, {0, 3, 4, 5}), rows);
}

void TestLoanQueries::dateSearchNeedsBothDates_data()
{
    QTest::addColumn<bool>("pickStart");
    QTest::addColumn<bool>("pickEnd");
    QTest::newRow("neither") << false << false;
    QTest::newRow("start only") << true << false;
    QTest::newRow("end only") << false << true;
}

void TestLoanQueries::dateSearchNeedsBothDates()
{
    QFETCH(bool, pickStart);
    QFETCH(bool, pickEnd);
    Form1& form = f_->form();
    // A book list is shown first so the test can prove the refused date search leaves it in place.
    testing::click(form.queryPage().Command11);
    const QStringList before = gridRows(form.queryPage().MSHFlexGrid4, kAll);
    if (pickStart) {
        pick(form.queryPage().Command15, form.queryPage().Calendar1, QDate(2015, 6, 1));
    }
    if (pickEnd) {
        pick(form.queryPage().Command16, form.queryPage().Calendar2, QDate(2015, 6, 30));
    }
    testing::click(form.queryPage().Command17);
    // Exactly one message, the same one whichever date is missing.
    QCOMPARE(f_->desktop().messages, QStringList {u"起始日期和终止日期尚未完全选定！"_s});
    // The mode switches to the date search even though no query ran, and the grid stays as before.
    QCOMPARE(form.查询方式, u"按日期查询"_s);
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, kAll), before);
}

QTEST_MAIN(TestLoanQueries)
#include "test_loan_queries.moc"
