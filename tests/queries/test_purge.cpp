// The purge of returned loans from the query page, on the real window.
#include "page_support.h"

#include "data/datacontrol.h"
#include "ui/grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using querytest::gridRows;

class TestPurge : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void beforeAnyQuery();
    void answeredNo();
    void afterLoanSearch_data();
    void afterLoanSearch();
    void afterTypingOnly();
    void emptyTable();
    void moreOpenThanReturned_data();
    void moreOpenThanReturned();
    void failedDeleteChangesNothing();
    void whileLongListIsReading();
    void listFailingAfterPurgeSaysPurgeWasDone();

private:
    QStringList openLoans();
    std::unique_ptr<testing::WindowFixture> f_;
};

namespace {

const QString kQuestion =
    u"警告：此按钮的作用为删除已入库书籍的借阅记录（外借的书籍借阅记录不删除），请确认是否真的需要删除？"_s;
const QString kDone = u"所有阅览者的借阅记录全部清空！"_s;

}  // namespace

void TestPurge::init()
{
    f_ = std::make_unique<testing::WindowFixture>();
    querytest::seedCatalogue(*f_);
    f_->form().jieyueqingkuang_Click();
}

void TestPurge::cleanup()
{
    f_.reset();
}

QStringList TestPurge::openLoans()
{
    return f_->seed().column(u"SELECT 条形码 FROM 借阅记录 WHERE 入库时间 IS NULL ORDER BY ID"_s);
}

void TestPurge::beforeAnyQuery()
{
    Form1& form = f_->form();
    const QStringList openIds = f_->seed().column(u"SELECT ID FROM 借阅记录 WHERE 入库时间 IS NULL ORDER BY ID"_s);
    const qint64 lastId = f_->db().scalar(u"SELECT max(ID) FROM 借阅记录"_s).toLongLong();
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().questions, QStringList {kQuestion});
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QCOMPARE(f_->desktop().pauses.size(), 1);
    // Every returned loan is gone, whatever its reader or copy; the open
    // ones stay, that of a former reader too.
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans);
    QCOMPARE(openLoans(), (QStringList {u"978001"_s, u"978006"_s, u"978004"_s}));
    QCOMPARE(f_->seed().column(u"SELECT ID FROM 借阅记录 ORDER BY ID"_s), openIds);
    // A later loan still gets a larger ID than every earlier one.
    QVERIFY(f_->seed().loan(u"00001"_s, u"978003"_s, QDate(2015, 7, 1), {}, 3) > lastId);
    // Copies and readers are not touched.
    QCOMPARE(f_->seed().count(u"图书目录"_s), querytest::kCopies);
    QCOMPARE(f_->seed().count(u"用户数据"_s), 8);
    // No query had run: the grid stays empty.
    QCOMPARE(form.查询方式, QString());
    QCOMPARE(form.queryPage().MSHFlexGrid4->Cols(), 0);
    QCOMPARE(form.queryPage().Adodc4->recordSource(), QString());
}

void TestPurge::answeredNo()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command9);
    f_->desktop().clear();
    f_->desktop().answers = {false};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages, QStringList {kQuestion});
    QVERIFY(f_->desktop().pauses.isEmpty());
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kLoans);
}

void TestPurge::afterLoanSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QStringList>("rowsAfter");  // barcode|returned
    QTest::newRow("by name") << QString() << u"张"_s << 4 << QStringList {u"978001|"_s};
    QTest::newRow("by card, no open loan") << u"00003"_s << QString() << 2 << QStringList {};
}

void TestPurge::afterLoanSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(int, rowsBefore);
    QFETCH(QStringList, rowsAfter);
    Form1& form = f_->form();
    testing::type(form.queryPage().Text10, typed);
    querytest::commit(form.queryPage().Text10, committed);
    testing::pressEnter(form.queryPage().Text10);
    QCOMPARE(form.queryPage().MSHFlexGrid4->Rows() - 1, rowsBefore);
    const int widthBefore = form.queryPage().MSHFlexGrid4->colWidth(2);

    f_->desktop().clear();
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QCOMPARE(f_->desktop().pauses.size(), 1);
    // The grid ran its search again: only the open loans of it are left.
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, {3, 5}), rowsAfter);
    QCOMPARE(form.queryPage().MSHFlexGrid4->TextMatrix(0, 0), u"阅览证"_s);
    QCOMPARE(form.queryPage().MSHFlexGrid4->colWidth(2), widthBefore);
    QCOMPARE(form.查询方式, u"个人查询"_s);
}

void TestPurge::afterTypingOnly()
{
    // A key in the title box names a query that never ran: there is
    // nothing in the grid to run again.
    Form1& form = f_->form();
    testing::type(form.queryPage().Text9, u"x"_s);
    QCOMPARE(form.查询方式, u"按书名模糊"_s);
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QCOMPARE(form.queryPage().MSHFlexGrid4->Cols(), 0);
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans);
}

void TestPurge::emptyTable()
{
    Form1& form = f_->form();
    f_->db().exec(u"DELETE FROM 借阅记录"_s);
    testing::click(form.queryPage().Command11);
    const QStringList before = gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 2, 3, 4, 5});
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QVERIFY(f_->desktop().pauses.isEmpty());  // nothing written, nothing to wait for
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 2, 3, 4, 5}), before);
}

void TestPurge::moreOpenThanReturned_data()
{
    QTest::addColumn<int>("returned");  // returned loans left beside the three open ones
    QTest::newRow("only open loans") << 0;
    QTest::newRow("fewer returned than open") << 2;
}

void TestPurge::moreOpenThanReturned()
{
    QFETCH(int, returned);
    Form1& form = f_->form();
    f_->db().exec(u"DELETE FROM 借阅记录 WHERE 入库时间 IS NOT NULL AND ID NOT IN "
                  u"(SELECT ID FROM 借阅记录 WHERE 入库时间 IS NOT NULL ORDER BY ID LIMIT ?)"_s,
                  {returned});
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans + returned);
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    // Nothing or little to delete is still a purge that reports and pauses.
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QCOMPARE(f_->desktop().pauses.size(), 1);
    QCOMPARE(openLoans(), (QStringList {u"978001"_s, u"978006"_s, u"978004"_s}));
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans);
}

void TestPurge::failedDeleteChangesNothing()
{
    Form1& form = f_->form();
    // A loan the file refuses to delete halfway through the purge.
    f_->db().exec(u"CREATE TRIGGER 拒删 BEFORE DELETE ON 借阅记录 WHEN old.条形码 = '978009' "
                  u"BEGIN SELECT RAISE(ABORT, '拒绝删除'); END"_s);
    testing::click(form.queryPage().Command11);
    f_->desktop().clear();
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages.size(), 2);
    QCOMPARE(f_->desktop().messages[0], kQuestion);
    QVERIFY(f_->desktop().messages[1] != kDone);
    QVERIFY(f_->desktop().messages[1].contains(u"拒绝删除"_s));
    QVERIFY(f_->desktop().pauses.isEmpty());
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kLoans);
}

void TestPurge::whileLongListIsReading()
{
    // A list longer than the grid reads at once keeps reading the loan
    // table while the purge empties it.
    Form1& form = f_->form();
    f_->db().transaction([&] {
        for (int i = 0; i < 600; ++i) {
            f_->seed().loan(u"00001"_s, u"978002"_s, QDate(2014, 1, 1).addDays(i), QDate(2014, 1, 2).addDays(i), 2);
        }
    });
    querytest::commit(form.queryPage().Text10, u"张"_s);
    testing::pressEnter(form.queryPage().Text10);
    QVERIFY(!form.queryPage().Adodc4->allFetched());
    f_->desktop().answers = {true};
    testing::click(form.queryPage().Command18);
    QCOMPARE(f_->desktop().messages, (QStringList {kQuestion, kDone}));
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans);
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, {3, 5}), QStringList {u"978001|"_s});
}

// The purge commits; the list cannot be read afterwards. The user must learn
// that the returned loans are gone, not that the data stayed as it was.
void TestPurge::listFailingAfterPurgeSaysPurgeWasDone()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command11);
    f_->desktop().clear();
    f_->desktop().answers = {true};
    f_->desktop().duringPause = [&] { f_->db().exec(u"ALTER TABLE 图书目录 RENAME TO 图书目录_别处"_s); };
    testing::click(form.queryPage().Command18);

    QCOMPARE(f_->desktop().messages.size(), 3);
    QCOMPARE(f_->desktop().messages[1], kDone);
    QVERIFY2(f_->desktop().messages[2].startsWith(u"已归还的借阅记录已经删除，但查询结果未能刷新。\n原因："_s),
             qPrintable(f_->desktop().messages[2]));
    QCOMPARE(f_->seed().count(u"借阅记录"_s), querytest::kOpenLoans);
}

QTEST_MAIN(TestPurge)
#include "test_purge.moc"
