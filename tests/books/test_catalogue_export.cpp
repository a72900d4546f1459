// The catalogue export's query and sheet, against a seeded database: one row
// per run of copies with one barcode (exactly equal, case included), equal
// titles in entry order, the prices as entered, the widths of A to D only.
#include "books/catalogue_export.h"
#include "export_support.h"
#include "queries/query_export.h"
#include "workbooks/export_test_util.h"

#include <QTest>

using namespace Qt::StringLiterals;
using exporttest::rowStyles;
using exporttest::rowValues;

class TestCatalogueExport : public QObject {
    Q_OBJECT

private slots:
    void init() { fx_ = std::make_unique<testing::ExportFixture>(); }
    void cleanup() { fx_.reset(); }

    void runsOfOneBarcode();
    void emptyCatalogueWritesNothing();
    void afterLoanExportPricesStayText();

private:
    std::unique_ptr<testing::ExportFixture> fx_;
};

void TestCatalogueExport::runsOfOneBarcode()
{
    // The workbook gives column E a width of its own, which the export keeps.
    QVERIFY(workbooks::ensureExportWorkbook(fx_->folder()).ok());
    {
        sheets::Workbook book = fx_->workbook();
        QVERIFY(book.activeSheet().setColumnWidth(5, 11).ok());
        QVERIFY(book.save(workbooks::exportWorkbookPath(fx_->folder())).ok());
    }
    auto seed = fx_->seed();
    int n = 0;
    // Entered out of title order; the run's first copy (in entry order) shows.
    seed.book(++n, u"9787111234567"_s, u"《红楼梦》"_s, u"12.50"_s, u"张老师"_s);
    seed.book(++n, u"B-2"_s, u"《三国演义》"_s, u"30"_s);
    seed.book(++n, u"9787111234567"_s, u"《红楼梦》"_s, u"13"_s, u"李老师"_s);
    seed.book(++n, u"9787111234567"_s, u"《红楼梦》"_s, u"14"_s);
    // One title, two barcodes: two rows.
    seed.book(++n, u"B-1"_s, u"《三国演义》"_s, u"31"_s);
    // One barcode split by another copy of the same title: separate rows.
    seed.book(++n, u"X1"_s, u"《西游记》"_s, u"8"_s);
    seed.book(++n, u"Y1"_s, u"《西游记》"_s, u"9"_s);
    seed.book(++n, u"X1"_s, u"《西游记》"_s, u"10"_s);
    // Barcodes that differ in letter case only are different barcodes.
    seed.book(++n, u"abc123"_s, u"《水浒传》"_s, QVariant(), QVariant());
    seed.book(++n, u"ABC123"_s, u"《水浒传》"_s, u"0.5"_s);

    const workbooks::ExportOutcome out = fx_->run(books::catalogueExport());
    QCOMPARE(out.kind, workbooks::ExportOutcome::Written);
    QCOMPARE(out.message, u"      导出结束！"_s);
    QCOMPARE(out.rows, 8);

    const sheets::Workbook book = fx_->workbook();
    const sheets::Sheet s = book.activeSheet();
    QCOMPARE(rowValues(s, 1, 5), u"T:图书室所有书籍名册 | - | - | - | -"_s);
    QCOMPARE(rowStyles(s, 1, 1), u"General/left"_s);
    QCOMPARE(rowValues(s, 2, 5), u"- | - | - | - | -"_s);
    QCOMPARE(rowValues(s, 3, 5), u"T:条形码 | T:书名 | T:金额 | T:所有者 | T:数量"_s);
    QCOMPARE(rowStyles(s, 3, 5),
             u"General/centre | General/centre | General/centre | General/centre | General/centre"_s);
    const QStringList expected {
        u"T:B-2 | T:《三国演义》 | T:30 | T:图书室 | T:1"_s,
        u"T:B-1 | T:《三国演义》 | T:31 | T:图书室 | T:1"_s,
        u"T:abc123 | T:《水浒传》 | - | - | T:1"_s,
        u"T:ABC123 | T:《水浒传》 | T:0.5 | T:图书室 | T:1"_s,
        u"T:9787111234567 | T:《红楼梦》 | T:12.50 | T:张老师 | T:3"_s,
        u"T:X1 | T:《西游记》 | T:8 | T:图书室 | T:1"_s,
        u"T:Y1 | T:《西游记》 | T:9 | T:图书室 | T:1"_s,
        u"T:X1 | T:《西游记》 | T:10 | T:图书室 | T:1"_s,
    };
    QCOMPARE(exporttest::rowsValues(s, 4, 12, 5), expected + QStringList {u"- | - | - | - | -"_s});
    QCOMPARE(rowStyles(s, 8, 5),
             u"General/general | General/general | General/general | General/general | @/general"_s);
    QCOMPARE(exporttest::widths(s, 5), u"17 20 8 12 11"_s);
}

void TestCatalogueExport::emptyCatalogueWritesNothing()
{
    QVERIFY(fx_->writesNothing(books::catalogueExport()));
}

void TestCatalogueExport::afterLoanExportPricesStayText()
{
    // A loan export formats columns C and D of its rows as dates and centres
    // them; the catalogue written over it shows prices and owners as entered.
    auto seed = fx_->seed();
    seed.reader(1, u"00012"_s, u"张三"_s);
    for (int i = 1; i <= 12; ++i) {
        const qint64 id = seed.book(i, u"B%1"_s.arg(i), u"《书%1》"_s.arg(i, 2, 10, QLatin1Char('0')), u"2015.6"_s,
                                    u"2015-6-14"_s);
        seed.loan(u"00012"_s, u"B%1"_s.arg(i), QDate(2015, 6, 1), QDate(2015, 6, 14), id);
    }
    queries::PageInputs in;
    in.查询方式 = queries::k个人查询;
    in.reader = u"00012"_s;
    QCOMPARE(fx_->run(*queries::queryExport(in).description).kind, workbooks::ExportOutcome::Written);
    QCOMPARE(fx_->run(books::catalogueExport()).kind, workbooks::ExportOutcome::Written);

    const sheets::Workbook book = fx_->workbook();
    const sheets::Sheet s = book.activeSheet();
    QCOMPARE(rowValues(s, 10, 5), u"T:B7 | T:《书07》 | T:2015.6 | T:2015-6-14 | T:1"_s);
    QCOMPARE(rowStyles(s, 10, 5), u"General/centre | General/centre | yyyy-m-d/centre | yyyy-m-d/centre | @/general"_s);
    // The loan export's title rows are gone; its widths of A to D are replaced.
    QCOMPARE(rowValues(s, 2, 1), u"-"_s);
    QCOMPARE(exporttest::widths(s, 4), u"17 20 8 12"_s);
    QCOMPARE(s.lastRow(), 21);
}

QTEST_MAIN(TestCatalogueExport)
#include "test_catalogue_export.moc"
