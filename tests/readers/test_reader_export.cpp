// The reader export's query and sheet, against a seeded database: one row
// per reader in the order of their numbers, numbers as numbers, cards and
// telephones as text, an empty cell for a missing address.
#include "export_support.h"
#include "readers/reader_export.h"
#include "workbooks/export_test_util.h"

#include <QTest>

using namespace Qt::StringLiterals;
using exporttest::rowStyles;
using exporttest::rowValues;

class TestReaderExport : public QObject {
    Q_OBJECT

private slots:
    void init() { fx_ = std::make_unique<testing::ExportFixture>(); }
    void cleanup() { fx_.reset(); }

    void oneRowPerReader();
    void emptyRegisterWritesNothing();

private:
    std::unique_ptr<testing::ExportFixture> fx_;
};

void TestReaderExport::oneRowPerReader()
{
    auto seed = fx_->seed();
    // Entered out of number order.
    seed.reader(3, u"A0003"_s, u"王五"_s, u"女"_s, u"13900001111"_s, u""_s);
    seed.reader(1, u"00012"_s, u"张三"_s, u"男"_s, u"05718888666"_s, u"杭州市西湖区"_s);
    seed.reader(2, u"00013"_s, u"李四"_s, QVariant(), QVariant(), QVariant());

    const workbooks::ExportOutcome out = fx_->run(readers::readerExport());
    QCOMPARE(out.kind, workbooks::ExportOutcome::Written);
    QCOMPARE(out.message, u"      导出结束！"_s);
    QCOMPARE(out.rows, 3);

    const sheets::Workbook book = fx_->workbook();
    const sheets::Sheet s = book.activeSheet();
    QCOMPARE(rowValues(s, 1, 1), u"T:借阅人员数据导出"_s);
    QCOMPARE(rowStyles(s, 1, 1), u"General/left"_s);
    QCOMPARE(rowValues(s, 3, 6), u"T:序号 | T:阅览证 | T:姓名 | T:性别 | T:联系电话 | T:住址"_s);
    QCOMPARE(rowStyles(s, 3, 6).count(u"General/centre"_s), 6);
    QCOMPARE(rowValues(s, 4, 6), u"N:1 | T:00012 | T:张三 | T:男 | T:05718888666 | T:杭州市西湖区"_s);
    QCOMPARE(rowValues(s, 5, 6), u"N:2 | T:00013 | T:李四 | - | - | -"_s);
    QCOMPARE(rowValues(s, 6, 6), u"N:3 | T:A0003 | T:王五 | T:女 | T:13900001111 | -"_s);
    // The telephone's cell is text-formatted, even where there is no number.
    QCOMPARE(rowStyles(s, 5, 6),
             u"General/general | General/general | General/general | General/general | @/general | General/general"_s);
    QCOMPARE(exporttest::widths(s, 6), u"7 12 9 8 14 28"_s);
}

void TestReaderExport::emptyRegisterWritesNothing()
{
    QVERIFY(fx_->writesNothing(readers::readerExport()));
}

QTEST_MAIN(TestReaderExport)
#include "test_reader_export.moc"
