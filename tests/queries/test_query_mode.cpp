// Which query the page remembers (查询方式) after each kind of trigger, the
// card-or-name rule of the reader search, and the statements the page's
// export shares with the grid.
#include "page_support.h"

#include "queries/query_sql.h"
#include "ui/grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test gets a fresh window seeded with querytest::seedCatalogue and already on the query
// page; run() then drives the page by the names of its widgets, and pageQuery is checked on
// PageInputs built by hand, without the window.
class TestQueryMode : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modeFollowsLastTrigger_data();
    void modeFollowsLastTrigger();
    void cardOrName_data();
    void cardOrName();
    void statementForEachMode_data();
    void statementForEachMode();
    void otherColumnsSameSelection();

private:
    void run(const QString& trigger);
    std::unique_ptr<testing::WindowFixture> f_;
};

// jieyueqingkuang_Click is the same call the "menu" trigger makes, so every test starts on the
// query page with its widgets in place.
void TestQueryMode::init()
{
    f_ = std::make_unique<testing::WindowFixture>();
    querytest::seedCatalogue(*f_);
    f_->form().jieyueqingkuang_Click();
}

void TestQueryMode::cleanup()
{
    // Dropping the fixture here means no window or database state carries from one data row into
    // the next.
    f_.reset();
}

// "click Command11", "type Text9 abc", "key Text9 Left", "enter Text10",
// "ime Text10 张", "menu": what a user does on the page.
void TestQueryMode::run(const QString& trigger)
{
    Form1& form = f_->form();
    // A trigger is split on single spaces: word 0 is the action, word 1 the object name of the
    // widget, word 2 the text or key name; value() yields an empty string when a word is absent.
    const QStringList words = trigger.split(u' ');
    const QString what = words.value(0);
    // A name that findChild cannot resolve leaves target null, which the check below reports with
    // the whole trigger text.
    QWidget* target = words.size() > 1 ? form.findChild<QWidget*>(words[1]) : nullptr;
    // "menu" takes no widget, so it is handled before the null check on target.
    if (what == u"menu") {
        form.jieyueqingkuang_Click();
        return;
    }
    QVERIFY2(target, qPrintable(trigger));
    if (what == u"click") {
        testing::click(target);
    } else if (what == u"type") {
        testing::type(target, words.value(2));
    } else if (what == u"enter") {
        testing::pressEnter(target);
    } else if (what == u"ime") {
        querytest::commit(target, words.value(2));
    } else if (what == u"key") {
        const QString key = words.value(2);
        // Only these four key names are mapped; any other name falls through to Qt::Key_unknown
        // and fails the check below instead of sending an unrelated key.
        const Qt::Key code = key == u"Left"        ? Qt::Key_Left
                             : key == u"Backspace" ? Qt::Key_Backspace
                             : key == u"Tab"       ? Qt::Key_Tab
                             : key == u"Shift"     ? Qt::Key_Shift
                                                   : Qt::Key_unknown;
        QVERIFY2(code != Qt::Key_unknown, qPrintable(trigger));
        QTest::keyClick(target, code);
    } else {
        QFAIL(qPrintable(u"unknown trigger "_s + trigger));
    }
}

void TestQueryMode::modeFollowsLastTrigger_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("gridKept");  // the grid still shows the earlier list

    const QString books = u"click Command11"_s;
    const QString lent = u"click Command9"_s;
    // In each row the before step differs from the trigger, so a trigger that reruns a query must
    // change the grid; rows whose trigger starts nothing keep 所有书籍查询 left by Command11.
    QTest::newRow("所有书籍") << lent << books << u"所有书籍查询"_s << false;
    QTest::newRow("未出借书籍") << books << u"click Command8"_s << u"未出借书籍"_s << false;
    QTest::newRow("出借书籍") << books << lent << u"出借书籍"_s << false;
    QTest::newRow("title: a letter typed") << books << u"type Text9 a"_s << u"按书名模糊"_s << true;
    QTest::newRow("title: Enter") << books << u"enter Text9"_s << u"按书名模糊"_s << false;
    QTest::newRow("title: input method text") << books << u"ime Text9 梦"_s << u"按书名模糊"_s << true;
    QTest::newRow("title: Backspace") << books << u"key Text9 Backspace"_s << u"按书名模糊"_s << true;
    QTest::newRow("title: arrow types nothing") << books << u"key Text9 Left"_s << u"所有书籍查询"_s << true;
    QTest::newRow("title: Shift alone") << books << u"key Text9 Shift"_s << u"所有书籍查询"_s << true;
    QTest::newRow("title: Tab leaves the box") << books << u"key Text9 Tab"_s << u"所有书籍查询"_s << true;
    QTest::newRow("reader: a digit typed") << books << u"type Text10 0"_s << u"个人查询"_s << true;
    QTest::newRow("reader: Enter in empty box") << books << u"enter Text10"_s << u"个人查询"_s << true;
    QTest::newRow("reader: input method text") << books << u"ime Text10 张"_s << u"个人查询"_s << true;
    QTest::newRow("dates: 确定 without dates") << books << u"click Command17"_s << u"按日期查询"_s << true;
    QTest::newRow("opening a picker") << books << u"click Command15"_s << u"所有书籍查询"_s << true;
    QTest::newRow("menu keeps the query") << books << u"menu"_s << u"所有书籍查询"_s << true;
    // With nothing run before, the grid holds no earlier list, and a typed letter still records
    // 个人查询.
    QTest::newRow("nothing before: typed") << QString() << u"type Text10 a"_s << u"个人查询"_s << true;
}

void TestQueryMode::modeFollowsLastTrigger()
{
    QFETCH(QString, before);
    QFETCH(QString, trigger);
    QFETCH(QString, mode);
    QFETCH(bool, gridKept);
    Form1& form = f_->form();
    if (!before.isEmpty()) {
        run(before);
    }
    // Columns 0 to 5 are read before and after the trigger; gridKept decides whether the two
    // snapshots must match or must differ.
    const QStringList earlier = querytest::gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 2, 3, 4, 5});
    f_->desktop().clear();
    run(trigger);
    QCOMPARE(form.查询方式, mode);
    if (gridKept) {
        QCOMPARE(querytest::gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 2, 3, 4, 5}), earlier);
    } else {
        QVERIFY(querytest::gridRows(form.queryPage().MSHFlexGrid4, {0, 1, 2, 3, 4, 5}) != earlier);
    }
}

void TestQueryMode::cardOrName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("card");
    QTest::newRow("digits") << u"00001"_s << true;
    QTest::newRow("Latin letter") << u"Tom"_s << true;
    QTest::newRow("blank first") << u" 张三"_s << true;
    QTest::newRow("quote") << u"'张"_s << true;
    QTest::newRow("euro sign, one byte in code page 936") << u"€1"_s << true;
    QTest::newRow("Chinese") << u"张"_s << false;
    QTest::newRow("Chinese then digits") << u"张0001"_s << false;
    QTest::newRow("full-width letter") << u"Ｔom"_s << false;
    QTest::newRow("full-width digit") << u"０００１"_s << false;
    QTest::newRow("Chinese comma") << u"，"_s << false;
    QTest::newRow("Latin with accent") << u"é"_s << false;
    QTest::newRow("character beyond the basic plane") << u"𠀀"_s << false;
}

void TestQueryMode::cardOrName()
{
    QFETCH(QString, text);
    QFETCH(bool, card);
    // isCardSearch and readerSearch must agree: a card search compares 借阅记录.阅览证 with one bound
    // value, a name search filters 用户数据.姓名 instead.
    QCOMPARE(queries::isCardSearch(text), card);
    const std::optional<queries::Query> where = queries::readerSearch(text);
    QVERIFY(where);
    QCOMPARE(where->sql.contains(u"用户数据.姓名"_s), !card);
    QCOMPARE(where->sql.contains(u"借阅记录.阅览证) = ?"_s), card);
    // Both kinds bind exactly one value: "00001" is bound unchanged, while "张" is bound as "%张%",
    // so the name may appear anywhere.
    QCOMPARE(where->values.size(), 1);
    // The card is matched whole; the name anywhere, its text literal.
    QCOMPARE(where->values[0].toString(), card ? text : u"%"_s + text + u"%"_s);
}

void TestQueryMode::statementForEachMode_data()
{
    // Per row: the remembered mode, the reader box text, whether both dates are picked, whether a
    // statement is expected, and how many values it binds.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("dates");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("values");
    // No statement comes without a mode even with dates picked, nor for 个人查询 with an empty box,
    // nor for 按日期查询 before both dates are picked.
    QTest::newRow("nothing yet") << QString() << QString() << true << false << 0;
    QTest::newRow("所有书籍") << u"所有书籍查询"_s << QString() << false << true << 0;
    QTest::newRow("未出借书籍") << u"未出借书籍"_s << QString() << false << true << 0;
    QTest::newRow("出借书籍") << u"出借书籍"_s << QString() << false << true << 0;
    QTest::newRow("按书名模糊") << u"按书名模糊"_s << QString() << false << true << 1;
    QTest::newRow("个人查询") << u"个人查询"_s << u"00001"_s << false << true << 1;
    QTest::newRow("个人查询, empty box") << u"个人查询"_s << QString() << true << false << 0;
    QTest::newRow("按日期查询") << u"按日期查询"_s << QString() << true << true << 2;
    QTest::newRow("按日期查询 without dates") << u"按日期查询"_s << QString() << false << false << 0;
}

void TestQueryMode::statementForEachMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, reader);
    QFETCH(bool, dates);
    QFETCH(bool, runs);
    QFETCH(int, values);
    queries::PageInputs in;
    in.查询方式 = mode;
    // The title "100%" and the June 2015 dates are set on every row, so the checks below prove
    // user text and dates travel only as bound values and never inside the SQL.
    in.title = u"100%"_s;
    in.reader = reader;
    in.datesPicked = dates;
    in.start = QDate(2015, 6, 1);
    in.end = QDate(2015, 6, 30);
    const std::optional<queries::Query> query = queries::pageQuery(in);
    QCOMPARE(query.has_value(), runs);
    if (!query) {
        return;
    }
    QCOMPARE(query->values.size(), values);
    QVERIFY(!query->sql.contains(u"100%"_s));
    QVERIFY(!query->sql.contains(u"2015"_s));
    // Each statement runs as it stands.
    data::Statement statement = f_->db().prepare(query->sql);
    statement.bindAll(query->values);
    QCOMPARE(statement.columnCount(), 6);
    statement.step();
}

// Replacing the select list with bookSelect and three other columns must keep the bound values and
// the selected rows.
void TestQueryMode::otherColumnsSameSelection()
{
    // The export runs the page's query with its own columns: same rows.
    queries::PageInputs in;
    in.查询方式 = u"个人查询"_s;
    in.reader = u"00001"_s;
    const auto grid = queries::pageQuery(in);
    const auto wider = queries::pageQuery(in, queries::sql::bookSelect,
                                          u"SELECT 借阅记录.ID, 用户数据.地址, 图书目录.金额 "_s);
    QVERIFY(grid && wider);
    QCOMPARE(wider->values, grid->values);
    // The seeded catalogue holds two loans for card 00001, so both statements return two rows.
    QCOMPARE(f_->seed().column(wider->sql, wider->values).size(), 2);
    // The grid statement's first column is the card, hence 00001 once per loan.
    QCOMPARE(f_->seed().column(grid->sql, grid->values), (QStringList {u"00001"_s, u"00001"_s}));
}

QTEST_MAIN(TestQueryMode)
#include "test_query_mode.moc"
