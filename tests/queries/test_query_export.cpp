// The query page's export without the window: which query each kind of the
// page exports (the grid's selection, both picked days of a date search
// included), and the book and loan sheets with their title rows, formats,
// alignments and widths.
#include "export_support.h"
#include "queries/query_export.h"
#include "workbooks/export_test_util.h"

#include <QTest>

using namespace Qt::StringLiterals;
using exporttest::rowStyles;
using exporttest::rowsValues;
using exporttest::rowValues;
using queries::PageInputs;

namespace {

PageInputs kind(const QString& 查询方式, const QString& text = {})
{
    PageInputs in;
    in.查询方式 = 查询方式;
    in.title = text;
    in.reader = text;
    return in;
}

PageInputs dates(QDate start, QDate end)
{
    PageInputs in = kind(queries::k按日期查询);
    in.datesPicked = true;
    in.start = start;
    in.end = end;
    return in;
}

const QString kAllCentred9 = QStringList(9, u"General/centre"_s).join(u" | "_s);

}  // namespace

class TestQueryExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fx_.reset(); }

    void nothingToExport_data();
    void nothingToExport();
    void bookSheet_data();
    void bookSheet();
    void readerSheet();
    void nameMatchingTwoReaders();
    void dateSheetKeepsBothPickedDays();
    void emptyResult();

private:
    sheets::Sheet exported(const PageInputs& in, int rows);
    std::unique_ptr<testing::ExportFixture> fx_;
    std::optional<sheets::Workbook> book_;
};

void TestQueryExport::init()
{
    fx_ = std::make_unique<testing::ExportFixture>();
    auto seed = fx_->seed();
    seed.reader(1, u"00012"_s, u"张三"_s, u"男"_s, u"05718888666"_s, u"杭州市"_s);
    seed.reader(2, u"00013"_s, u"张小梅"_s, u"女"_s, QVariant(), QVariant());
    seed.reader(3, u"00014"_s, u"李四"_s, u"男"_s, u"13900001111"_s, u"宁波市"_s);
    // Two copies out, one with a card that names no reader, two in stock.
    const QDate lent(2015, 6, 14);
    const qint64 a = seed.book(1, u"9787111234567"_s, u"《红楼梦》"_s, u"12.50"_s, u"图书室"_s, lent, lent, u"00012"_s);
    const qint64 b = seed.book(2, u"B2"_s, u"《西游记》"_s, u"8"_s, u"图书室"_s, lent, QDate(2015, 6, 2), u"00013"_s);
    seed.book(3, u"B3"_s, u"《水浒传》"_s, u"20"_s, u"图书室"_s, lent, QDate(2015, 6, 3), u"99999"_s);
    const qint64 d = seed.book(4, u"B4"_s, u"《三国演义》"_s, u"30"_s);
    seed.book(5, u"B5"_s, u"《红楼梦》"_s, u""_s);
    // Loans: two open, the rest returned.
    seed.loan(u"00012"_s, u"9787111234567"_s, lent, QVariant(), a);
    seed.loan(u"00013"_s, u"B2"_s, QDate(2015, 6, 2), QVariant(), b);
    seed.loan(u"00012"_s, u"B4"_s, QDate(2015, 6, 1), QDate(2015, 6, 5), d);
    seed.loan(u"00013"_s, u"B4"_s, QDate(2015, 5, 31), QDate(2015, 6, 1), d);
    seed.loan(u"00014"_s, u"B4"_s, QDate(2015, 6, 3), QDate(2015, 6, 4), d);
    seed.loan(u"00012"_s, u"B4"_s, QDate(2015, 6, 4), QDate(2015, 6, 4), d);
}

sheets::Sheet TestQueryExport::exported(const PageInputs& in, int rows)
{
    const queries::QueryExport q = queries::queryExport(in);
    if (!q.description) {
        QTest::qFail("no export for these inputs", __FILE__, __LINE__);
        book_ = sheets::Workbook::createEmpty();
        return book_->activeSheet();
    }
    const workbooks::ExportOutcome out = fx_->run(*q.description);
    if (out.kind != workbooks::ExportOutcome::Written || out.rows != rows)
        QTest::qFail(qPrintable(u"export: kind %1, %2 rows: %3"_s.arg(out.kind).arg(out.rows).arg(out.message)),
                     __FILE__, __LINE__);
    book_ = fx_->workbook();
    return book_->activeSheet();
}

void TestQueryExport::nothingToExport_data()
{
    QTest::addColumn<PageInputs>("inputs");
    QTest::addColumn<QString>("message");
    QTest::newRow("before any query") << kind({}) << QString();
    QTest::newRow("empty reader search") << kind(queries::k个人查询) << QString();
    QTest::newRow("dates not picked") << kind(queries::k按日期查询) << u"起始日期和终止日期尚未完全选定！"_s;
}

void TestQueryExport::nothingToExport()
{
    QFETCH(PageInputs, inputs);
    QFETCH(QString, message);
    const queries::QueryExport q = queries::queryExport(inputs);
    QVERIFY(!q.description);
    QCOMPARE(q.message, message);
}

void TestQueryExport::bookSheet_data()
{
    QTest::addColumn<PageInputs>("inputs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("rows");
    const QString redStock = u"T:B5 | T:《红楼梦》 | - | T:在库 | - | - | - | - | -"_s;
    const QString three = u"T:B4 | T:《三国演义》 | T:30 | T:在库 | - | - | - | - | -"_s;
    const QString red =
        u"T:9787111234567 | T:《红楼梦》 | T:12.50 | D:2015-6-14 | T:00012 | T:张三 | T:男 | T:05718888666 | T:杭州市"_s;
    const QString west = u"T:B2 | T:《西游记》 | T:8 | D:2015-6-2 | T:00013 | T:张小梅 | T:女 | - | -"_s;
    const QString water = u"T:B3 | T:《水浒传》 | T:20 | D:2015-6-3 | - | - | - | - | -"_s;
    // In stock first, then from the oldest loan.
    QTest::newRow("all") << kind(queries::k所有书籍) << u"所有书籍查询查询记录"_s
                         << QStringList {three, redStock, west, water, red};
    QTest::newRow("in stock") << kind(queries::k未出借书籍) << u"未出借书籍查询记录"_s << QStringList {three, redStock};
    QTest::newRow("lent") << kind(queries::k出借书籍) << u"出借书籍查询记录"_s << QStringList {red, west, water};
    QTest::newRow("title") << kind(queries::k按书名模糊, u"红楼"_s) << u"按书名模糊查询记录"_s
                           << QStringList {red, redStock};
}

void TestQueryExport::bookSheet()
{
    QFETCH(PageInputs, inputs);
    QFETCH(QString, title);
    QFETCH(QStringList, rows);
    const sheets::Sheet s = exported(inputs, int(rows.size()));
    QCOMPARE(rowValues(s, 1, 2), u"T:"_s + title + u" | -"_s);
    QCOMPARE(rowStyles(s, 1, 1), u"General/left"_s);
    QCOMPARE(rowValues(s, 2, 9).count(u'-'), 9);
    QCOMPARE(rowValues(s, 3, 9),
             u"T:条形码 | T:书名 | T:金额 | T:出借时间 | T:阅览证 | T:姓名 | T:性别 | T:联系电话 | T:地址"_s);
    QCOMPARE(rowStyles(s, 3, 9), kAllCentred9);
    QStringList got;
    for (int r = 4; r < 4 + rows.size() + 1; ++r)
        got << rowValues(s, r, 9);
    QCOMPARE(got, rows + QStringList {QStringList(9, u"-"_s).join(u" | "_s)});
    // Every data cell centred; the lend date of a lent copy as a date.
    QStringList lentStyles(9, u"General/centre"_s);
    lentStyles[3] = u"yyyy-m-d/centre"_s;
    for (int r = 4; r < 4 + rows.size(); ++r) {
        const bool lent = rows[r - 4].contains(u"D:"_s);
        QCOMPARE(rowStyles(s, r, 9), lent ? lentStyles.join(u" | "_s) : kAllCentred9);
    }
    QCOMPARE(exporttest::widths(s, 9), u"17 20 8 12 7 7 6 13 21"_s);
}

void TestQueryExport::readerSheet()
{
    // A card search: the reader in the title rows, the loans below, open
    // ones first with an empty return date.
    const sheets::Sheet s = exported(kind(queries::k个人查询, u"00012"_s), 3);
    QStringList column;
    for (int r = 1; r <= 8; ++r)
        column << rowValues(s, r, 1) + u'/' + rowStyles(s, r, 1).section(u'/', 1);
    QCOMPARE(column, (QStringList {u"T:个人导出记录/left"_s, u"-/general"_s, u"T:阅览证(00012)/left"_s,
                                   u"T:姓名(张三)/left"_s, u"T:性别(男)/left"_s, u"T:联系电话(05718888666)/left"_s,
                                   u"T:地址(杭州市)/left"_s, u"-/general"_s}));
    QCOMPARE(rowValues(s, 9, 4), u"T:书名 | T:金额 | T:出借时间 | T:入库时间"_s);
    QCOMPARE(rowStyles(s, 9, 4), u"General/centre | General/centre | General/centre | General/centre"_s);
    QCOMPARE(rowsValues(s, 10, 13, 4),
             (QStringList {u"T:《红楼梦》 | T:12.50 | D:2015-6-14 | -"_s,
                           u"T:《三国演义》 | T:30 | D:2015-6-4 | D:2015-6-4"_s,
                           u"T:《三国演义》 | T:30 | D:2015-6-1 | D:2015-6-5"_s, u"- | - | - | -"_s}));
    // The return date's cell is a date cell even while the loan is open.
    QCOMPARE(rowStyles(s, 10, 4), u"General/centre | General/centre | yyyy-m-d/centre | yyyy-m-d/centre"_s);
    QCOMPARE(exporttest::widths(s, 4), u"25 8 15 15"_s);
    QCOMPARE(queries::queryExport(kind(queries::k个人查询, u"1"_s)).description->endMessage, u"     导出结束！"_s);
}

void TestQueryExport::nameMatchingTwoReaders()
{
    // 张 matches 张三 and 张小梅: the title rows describe the reader of the
    // first loan in list order, the rows hold the loans of both.
    const sheets::Sheet s = exported(kind(queries::k个人查询, u"张"_s), 5);
    QCOMPARE(rowValues(s, 3, 1), u"T:阅览证(00012)"_s);
    QCOMPARE(rowValues(s, 4, 1), u"T:姓名(张三)"_s);
    QCOMPARE(rowsValues(s, 10, 14, 4),
             (QStringList {u"T:《红楼梦》 | T:12.50 | D:2015-6-14 | -"_s, u"T:《西游记》 | T:8 | D:2015-6-2 | -"_s,
                           u"T:《三国演义》 | T:30 | D:2015-5-31 | D:2015-6-1"_s,
                           u"T:《三国演义》 | T:30 | D:2015-6-4 | D:2015-6-4"_s,
                           u"T:《三国演义》 | T:30 | D:2015-6-1 | D:2015-6-5"_s}));

    // The second reader first: a Null telephone and address add nothing
    // between the brackets.
    const sheets::Sheet t = exported(kind(queries::k个人查询, u"小梅"_s), 2);
    QCOMPARE(rowValues(t, 6, 1), u"T:联系电话()"_s);
    QCOMPARE(rowValues(t, 7, 1), u"T:地址()"_s);
}

void TestQueryExport::dateSheetKeepsBothPickedDays()
{
    // Lent from 1 to 3 June: the loans of both picked days are there, as in
    // the grid; 31 May and 4 June are not.
    const sheets::Sheet s = exported(dates(QDate(2015, 6, 1), QDate(2015, 6, 3)), 3);
    QCOMPARE(
        rowsValues(s, 1, 10, 4),
        (QStringList {u"T:按日期借阅记录导出 | - | - | -"_s, u"- | - | - | -"_s, u"T:起始日期(2015-6-1) | - | - | -"_s,
                      u"T:终止日期(2015-6-3) | - | - | -"_s, u"- | - | - | -"_s,
                      u"T:书名 | T:金额 | T:出借时间 | T:入库时间"_s, u"T:《西游记》 | T:8 | D:2015-6-2 | -"_s,
                      u"T:《三国演义》 | T:30 | D:2015-6-3 | D:2015-6-4"_s,
                      u"T:《三国演义》 | T:30 | D:2015-6-1 | D:2015-6-5"_s, u"- | - | - | -"_s}));
    QCOMPARE(rowStyles(s, 4, 1), u"General/left"_s);
    QCOMPARE(rowStyles(s, 7, 4), u"General/centre | General/centre | yyyy-m-d/centre | yyyy-m-d/centre"_s);

    // One day, start and end alike: that day's loans.
    const sheets::Sheet t = exported(dates(QDate(2015, 6, 14), QDate(2015, 6, 14)), 1);
    QCOMPARE(rowValues(t, 7, 4), u"T:《红楼梦》 | T:12.50 | D:2015-6-14 | -"_s);
}

void TestQueryExport::emptyResult()
{
    // A start after the end, and a card nobody holds: nothing is written.
    for (const PageInputs& in : {dates(QDate(2015, 6, 3), QDate(2015, 6, 1)), kind(queries::k个人查询, u"77777"_s),
                                 kind(queries::k按书名模糊, u"%"_s)})
        QVERIFY(fx_->writesNothing(*queries::queryExport(in).description));
}

QTEST_MAIN(TestQueryExport)
#include "test_query_export.moc"
