// The data control and the grid over it: what every list of the window
// relies on.
#include "data/datacontrol.h"
#include "library_fixture.h"
#include "ui/grid.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each test slot runs against the fixture, control and grid that init() builds before it and
// cleanup() destroys after it, so rows seeded in one test never reach another.
class TestDataControl : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsDatesAndNulls();
    void bindsValuesAndRefreshesWithThem();
    void readsRowsAsNeeded();
    void refreshDropsHighlightKeepsRow_data();
    void refreshDropsHighlightKeepsRow();
    void gridAddressing();
    void failingQueryIsReported();

private:
    // Owns the database; control_ keeps a pointer to its connection, so it must outlive control_.
    std::unique_ptr<testing::LibraryFixture> fixture_;
    std::unique_ptr<data::DataControl> control_;
    // Holds control_.get() without owning it, so it must be destroyed before control_.
    std::unique_ptr<Grid> grid_;
};

void TestDataControl::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
    control_ = std::make_unique<data::DataControl>();
    // The control gets the address of the fixture's connection, which ties the fixture's lifetime
    // to the control's.
    control_->setConnection(&fixture_->db());
    grid_ = std::make_unique<Grid>();
    grid_->setDataControl(control_.get());
    grid_->resize(600, 300);
    // Sized and shown, so the grid has a screen of rows; readsRowsAsNeeded expects that only part
    // of a long result is read at first.
    grid_->show();
}

void TestDataControl::cleanup()
{
    // Destroyed in the reverse order of dependency: the grid before the control it borrows, and
    // the control before the fixture whose connection it points at.
    grid_.reset();
    control_.reset();
    fixture_.reset();
}

void TestDataControl::showsDatesAndNulls()
{
    testing::Seeder seed(fixture_->db());
    // A barcode that looks like a date stays as typed: only the declared
    // type makes a date column.
    seed.book(1, u"2015-06-14"_s, u"《书》"_s, {}, u"图书室"_s, QDate(2015, 6, 14), QDate(2016, 12, 1), {});
    control_->setRecordSource(u"SELECT 条形码, 录入日期, 出借时间, 阅览证, 金额 FROM 图书目录"_s);
    // Row 0 holds the column names and data starts at row 1; declared dates lose their leading
    // zeros, so 2015-06-14 shows as 2015-6-14.
    grid_->refresh();
    QCOMPARE(grid_->TextMatrix(1, 0), u"2015-06-14"_s);
    QCOMPARE(grid_->TextMatrix(1, 1), u"2015-6-14"_s);
    QCOMPARE(grid_->TextMatrix(1, 2), u"2016-12-1"_s);
    QCOMPARE(grid_->TextMatrix(1, 3), QString());  // Null
    QCOMPARE(grid_->TextMatrix(1, 4), QString());  // Null
    QCOMPARE(grid_->TextMatrix(0, 1), u"录入日期"_s);
}

void TestDataControl::bindsValuesAndRefreshesWithThem()
{
    testing::Seeder seed(fixture_->db());
    seed.reader(1, u"A0001"_s, u"张三"_s);
    // left(5) gives O'Nei; because it is passed as a bound value, the apostrophe never becomes
    // part of the SQL text.
    seed.reader(2, u"O'Neil"_s.left(5), u"李四"_s);
    control_->setRecordSource(u"SELECT 姓名 FROM 用户数据 WHERE 阅览证 = ?"_s, {u"O'Nei"_s});
    grid_->refresh();
    // Rows() counts the heading row, so one matching reader gives 2.
    QCOMPARE(grid_->Rows(), 2);
    QCOMPARE(grid_->TextMatrix(1, 0), u"李四"_s);
    fixture_->db().exec(u"UPDATE 用户数据 SET 姓名 = '王五' WHERE 序号 = 2"_s);
    // The refresh reruns the query with the same bound value and so picks up the new name.
    grid_->refresh();
    QCOMPARE(grid_->TextMatrix(1, 0), u"王五"_s);
}

void TestDataControl::readsRowsAsNeeded()
{
    // All 5000 inserts go in one transaction.
    fixture_->db().transaction([&] {
        for (int i = 1; i <= 5000; ++i) {
            testing::Seeder(fixture_->db()).book(i, u"B%1"_s.arg(i), u"《书》"_s);
        }
    });
    control_->setRecordSource(u"SELECT 序号 FROM 图书目录 ORDER BY 序号 DESC"_s);
    grid_->refresh();
    // rowCount() counts only the rows read so far.
    QVERIFY(control_->rowCount() < 5000);  // only the first screen was read
    // In descending order, row r holds 序号 5001 - r, so row 4000 holds 1001; reading it means rows
    // beyond the first screen must be fetched.
    QCOMPARE(grid_->TextMatrix(4000, 0), u"1001"_s);
    QCOMPARE(grid_->Rows(), 5001);
    QCOMPARE(grid_->TextMatrix(5000, 0), u"1"_s);
}

void TestDataControl::refreshDropsHighlightKeepsRow_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("expected");

    // The expected row is the current row if it still exists, else the last data row: 9 with 5
    // rows left gives 5, and an empty list gives 0, the heading row.
    QTest::newRow("same length") << 10 << 4 << 10 << 4;
    QTest::newRow("deep row") << 1000 << 900 << 1000 << 900;
    QTest::newRow("list got shorter") << 10 << 9 << 5 << 5;
    QTest::newRow("list emptied") << 10 << 3 << 0 << 0;
}

void TestDataControl::refreshDropsHighlightKeepsRow()
{
    QFETCH(int, rowsBefore);
    QFETCH(int, current);
    QFETCH(int, rowsAfter);
    QFETCH(int, expected);

    testing::Seeder seed(fixture_->db());
    fixture_->db().transaction([&] {
        for (int i = 1; i <= rowsBefore; ++i) {
            seed.book(i, u"B%1"_s.arg(i), u"《书》"_s);
        }
    });
    control_->setRecordSource(u"SELECT 序号, 条形码 FROM 图书目录 ORDER BY 序号"_s);
    grid_->refresh();
    grid_->setRow(current);
    grid_->setCol(1);
    grid_->setCellBackColor(Qt::red);
    QCOMPARE(grid_->cellBackColor(current, 1), QColor(Qt::red));

    // Keeps 序号 1 to rowsAfter; for example, 10 rows with rowsAfter 5 leave rows 1 to 5.
    fixture_->db().exec(u"DELETE FROM 图书目录 WHERE 序号 > ?"_s, {rowsAfter});
    grid_->refresh();
    QCOMPARE(grid_->Row(), expected);
    // After a refresh, the cell at the old position has no colour set at all, not just a different
    // one.
    QVERIFY(!grid_->cellBackColor(current, 1).isValid());
}

void TestDataControl::gridAddressing()
{
    testing::Seeder seed(fixture_->db());
    for (int i = 1; i <= 100; ++i) {
        seed.book(i, u"B%1"_s.arg(i), u"《书》"_s);
    }
    control_->setRecordSource(u"SELECT 序号, 条形码 FROM 图书目录 ORDER BY 序号"_s);
    grid_->refresh();
    // Two selected columns give exactly two grid columns, with no extra fixed column.
    QCOMPARE(grid_->Cols(), 2);
    grid_->setColWidth(1, 1500);
    QCOMPARE(grid_->colWidth(1), 1500);
    grid_->setRow(50);
    QCOMPARE(grid_->Row(), 50);
    // The top row is set apart from the current row: the top can be 40 while the current row stays
    // 50.
    grid_->setTopRow(40);
    QCOMPARE(grid_->TopRow(), 40);
    QCOMPARE(grid_->TextMatrix(50, 1), u"B50"_s);
}

void TestDataControl::failingQueryIsReported()
{
    control_->setRecordSource(u"SELECT 没有这列 FROM 图书目录"_s);
    // The error from the query comes out of refresh() as data::DbError.
    QVERIFY_THROWS_EXCEPTION(data::DbError, grid_->refresh());
    // After a failure, no rows are left from the failed query.
    QCOMPARE(control_->rowCount(), 0);
    // The grid stays usable with a good query.
    control_->setRecordSource(u"SELECT 序号 FROM 图书目录"_s);
    grid_->refresh();
    // The table is empty here, so only the heading row remains.
    QCOMPARE(grid_->Rows(), 1);
}

QTEST_MAIN(TestDataControl)
#include "test_datacontrol.moc"
