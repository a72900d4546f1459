// The book status lists and the title search of the query page, on the real
// window.
#include "page_support.h"

#include "ui/grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using querytest::gridRows;

// Tests the book lists and the title search. Each test gets a freshly seeded window already on the
// query page.
class TestBookQueries : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCopyInStockFirst();
    void copiesInStock();
    void copiesOnLoan();
    void titleSearch_data();
    void titleSearch();
    void typingWithoutEnterKeepsTheGrid();
    void emptyCatalogue_data();
    void emptyCatalogue();
    void newListStartsAtItsTop();
    void failingQueryIsReported();

private:
    void openPage();
    void expectBookList(const QString& mode);
    // Created in init and destroyed in cleanup, so no database or window state carries from one
    // test to the next.
    std::unique_ptr<testing::WindowFixture> f_;
};

namespace {

// Column indexes handed to gridRows. Each row comes back as its cells joined by '|'.
const QList<int> kAll = {0, 1, 2, 3, 4, 5};
// The header every book list must show, in column order. Barcode comes first here, while loan
// lists start with the card.
const QStringList kHeader = {u"条形码"_s, u"书名"_s, u"姓名"_s, u"阅览证"_s, u"联系电话"_s, u"出借时间"_s};
// Column widths compared exactly, so any change to the grid layout must be matched here.
const QList<int> kWidths = {1800, 2300, 800, 850, 1600, 1400};

}  // namespace

void TestBookQueries::init()
{
    f_ = std::make_unique<testing::WindowFixture>();
    querytest::seedCatalogue(*f_);
    // The page is opened after seeding, so the window is built over a full catalogue.
    openPage();
}

void TestBookQueries::cleanup()
{
    f_.reset();
}

void TestBookQueries::openPage()
{
    // Calls the form's jieyueqingkuang_Click handler, which these tests use to bring up the query
    // page.
    f_->form().jieyueqingkuang_Click();
}

// The grid shows a book list, headed and sized as every book list is, and the
// page remembers which one.
void TestBookQueries::expectBookList(const QString& mode)
{
    Form1& form = f_->form();
    // 查询方式 records which query produced the grid; the purge uses it to decide what to run again.
    QCOMPARE(form.查询方式, mode);
    QCOMPARE(querytest::gridHeader(form.queryPage().MSHFlexGrid4), kHeader);
    QCOMPARE(querytest::gridWidths(form.queryPage().MSHFlexGrid4), kWidths);
}

void TestBookQueries::everyCopyInStockFirst()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command11);
    expectBookList(u"所有书籍查询"_s);

    const QStringList rows = gridRows(form.queryPage().MSHFlexGrid4, kAll);
    // Ten rows: seven copies in stock plus the three open loans L1, L4 and L5, whose copies exist.
    QCOMPARE(rows.size(), querytest::kCopies);
    // Copies in stock first, each once, with empty reader columns, whether
    // the card is Null (never lent) or empty (returned).
    QStringList inStock = rows.mid(0, 7);
    // Only the set of in-stock copies is pinned, not their order among themselves, hence the sort
    // before comparing.
    inStock.sort();
    QCOMPARE(inStock, (QStringList {
                          u"978002|《西游记》||||"_s,
                          u"978003|《水浒传》||||"_s,
                          u"978005|《100%的女孩》||||"_s,
                          u"978007|《O'Reilly指南》||||"_s,
                          u"978008|《100分》||||"_s,
                          u"978009|《CaPlus》||||"_s,
                          u"978010|||||"_s,
                      }));
    // Then the lent copies from the oldest loan; a holder who is no longer
    // a reader leaves the reader columns empty.
    QCOMPARE(rows.mid(7), (QStringList {
                              u"978001|《红楼梦》|张三|00001|13800000001|2015-6-10"_s,
                              u"978004|《三国演义》||||2015-6-12"_s,
                              u"978006|《C_Plus》|李四|00002|13800000002|2015-6-14"_s,
                          }));
}

void TestBookQueries::copiesInStock()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command8);
    expectBookList(u"未出借书籍"_s);
    // Column 1, the title, is skipped, so each row is a barcode plus four empty reader fields.
    QStringList rows = gridRows(form.queryPage().MSHFlexGrid4, {0, 2, 3, 4, 5});
    rows.sort();
    QCOMPARE(rows, (QStringList {u"978002||||"_s, u"978003||||"_s, u"978005||||"_s, u"978007||||"_s, u"978008||||"_s,
                                 u"978009||||"_s, u"978010||||"_s}));
}

void TestBookQueries::copiesOnLoan()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command9);
    expectBookList(u"出借书籍"_s);
    QStringList rows = gridRows(form.queryPage().MSHFlexGrid4, kAll);
    // Sorted, so only the content of the lent list is checked here, not its order.
    rows.sort();
    QCOMPARE(rows, (QStringList {
                       u"978001|《红楼梦》|张三|00001|13800000001|2015-6-10"_s,
                       u"978004|《三国演义》||||2015-6-12"_s,
                       u"978006|《C_Plus》|李四|00002|13800000002|2015-6-14"_s,
                   }));
}

void TestBookQueries::titleSearch_data()
{
    QTest::addColumn<QString>("typed");      // keys typed into the box
    QTest::addColumn<QString>("committed");  // then text from an input method
    QTest::addColumn<QStringList>("barcodes");

    // All copies except 978010, whose title is NULL, so no pattern can reach it.
    const QStringList titled = {u"978001"_s, u"978002"_s, u"978003"_s, u"978004"_s, u"978005"_s,
                                u"978006"_s, u"978007"_s, u"978008"_s, u"978009"_s};
    QTest::newRow("Chinese fragment") << QString() << u"梦"_s << QStringList {u"978001"_s};
    QTest::newRow("empty box: every titled copy") << QString() << QString() << titled;
    // Every seeded title is wrapped in 《》, so the bracket alone matches all nine titled copies.
    QTest::newRow("bracket matches every title") << QString() << u"《"_s << titled;
    // If % were a wildcard, 《100分》 (978008) would match as well. Only 978005 may come back.
    QTest::newRow("percent is a percent sign") << u"100%"_s << QString() << QStringList {u"978005"_s};
    // Lower-case c_p must find C_Plus but not CaPlus, so the underscore is matched literally while
    // letter case is ignored.
    QTest::newRow("underscore is an underscore") << u"c_p"_s << QString() << QStringList {u"978006"_s};
    QTest::newRow("Latin letters ignore case") << u"PLUS"_s << QString() << QStringList {u"978006"_s, u"978009"_s};
    QTest::newRow("quote matched exactly") << u"o'reilly"_s << QString() << QStringList {u"978007"_s};
    QTest::newRow("lone quote") << u"'"_s << QString() << QStringList {u"978007"_s};
    // Quote-laden text must find nothing and raise no message, which shows it was never run as
    // SQL.
    QTest::newRow("SQL-looking text is data") << u"' or 1=1 --"_s << QString() << QStringList {};
    // The leading blank is searched as typed. Every title has 《 before 100, so nothing matches.
    QTest::newRow("blanks are kept") << u" 100"_s << QString() << QStringList {};
    // The typed C and the committed _ join into C_, which only 《C_Plus》 contains.
    QTest::newRow("mixed input") << u"C"_s << u"_"_s << QStringList {u"978006"_s};
    QTest::newRow("no match") << QString() << u"不存在"_s << QStringList {};
}

void TestBookQueries::titleSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(QStringList, barcodes);
    Form1& form = f_->form();
    querytest::fill(form.queryPage().Text9, typed, committed);
    // Checked before Enter to prove fill produced exactly typed + committed in the box.
    QCOMPARE(form.queryPage().Text9->text(), typed + committed);
    testing::pressEnter(form.queryPage().Text9);

    expectBookList(u"按书名模糊"_s);
    QStringList rows = gridRows(form.queryPage().MSHFlexGrid4, {0});
    rows.sort();
    QCOMPARE(rows, barcodes);
    QCOMPARE(form.queryPage().Text9->text(), typed + committed);  // Enter leaves the box as it was
    // An empty message list means no error dialog came up, even for the quote cases.
    QVERIFY(f_->desktop().messages.isEmpty());
}

// A single key switches 查询方式 to the title search, but the grid must still hold the Command9 list
// until Enter is pressed.
void TestBookQueries::typingWithoutEnterKeepsTheGrid()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command9);
    const QStringList before = gridRows(form.queryPage().MSHFlexGrid4, kAll);
    testing::type(form.queryPage().Text9, u"x"_s);
    QCOMPARE(form.查询方式, u"按书名模糊"_s);
    QCOMPARE(gridRows(form.queryPage().MSHFlexGrid4, kAll), before);
    QCOMPARE(form.queryPage().Text9->text(), u"x"_s);
}

void TestBookQueries::emptyCatalogue_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("所有书籍") << u"Command11"_s;
    QTest::newRow("未出借书籍") << u"Command8"_s;
    QTest::newRow("出借书籍") << u"Command9"_s;
}

void TestBookQueries::emptyCatalogue()
{
    QFETCH(QString, button);
    // The old fixture is destroyed before the new one is built, so only one window exists. The new
    // one is not seeded, so every table is empty.
    f_.reset();
    f_ = std::make_unique<testing::WindowFixture>();
    openPage();
    Form1& form = f_->form();
    // The button is looked up by object name taken from the data row.
    testing::click(form.findChild<QPushButton*>(button));
    QCOMPARE(form.queryPage().MSHFlexGrid4->Rows(), 1);  // the header row alone
    QCOMPARE(querytest::gridHeader(form.queryPage().MSHFlexGrid4), kHeader);
    // With no data rows, the current row stays on the header, row 0.
    QCOMPARE(form.queryPage().MSHFlexGrid4->Row(), 0);
    QVERIFY(f_->desktop().messages.isEmpty());
}

void TestBookQueries::newListStartsAtItsTop()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command11);
    // Row 9 lies past the three rows the next list will have.
    form.queryPage().MSHFlexGrid4->setRow(9);
    testing::click(form.queryPage().Command9);
    // After switching to the three-row loan list, both the current row and the first visible row
    // go back to 1, the first data row.
    QCOMPARE(form.queryPage().MSHFlexGrid4->Row(), 1);
    QCOMPARE(form.queryPage().MSHFlexGrid4->TopRow(), 1);
}

void TestBookQueries::failingQueryIsReported()
{
    Form1& form = f_->form();
    testing::click(form.queryPage().Command11);
    // Renaming the reader table makes the next list query fail.
    f_->db().exec(u"ALTER TABLE 用户数据 RENAME TO 旧用户数据"_s);
    testing::click(form.queryPage().Command8);
    QCOMPARE(f_->desktop().messages.size(), 1);
    // The mode is recorded even though its query failed, with exactly one message shown.
    QCOMPARE(form.查询方式, u"未出借书籍"_s);
    // The window stays usable: once the table is back the list comes.
    f_->db().exec(u"ALTER TABLE 旧用户数据 RENAME TO 用户数据"_s);
    testing::click(form.queryPage().Command8);
    // Still one message: the repeat query reported nothing new.
    QCOMPARE(f_->desktop().messages.size(), 1);
    // Eight rows: the header plus the seven copies in stock.
    QCOMPARE(form.queryPage().MSHFlexGrid4->Rows(), 8);
}

QTEST_MAIN(TestBookQueries)
#include "test_book_queries.moc"
