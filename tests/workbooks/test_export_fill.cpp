// Filling the export sheet from a description and records, without a window
// or a database: how each kind of value lands in a cell, runs of one
// barcode, the title and header, clearing what an earlier export left, the
// widths, and the row limit of a sheet.
#include <QtTest>

#include "export_test_util.h"
#include "sheets/workbook.h"
#include "workbooks/export_fill.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using namespace workbooks;
using exporttest::recordsOf;
using exporttest::rowStyles;
using exporttest::rowValues;

namespace {

const QDate kDay(2015, 6, 14);

// A small export: title, one further line, header in row 3, data from row
// 4, three columns taking fields 0 to 2.
ExportDescription small(int columns = 3)
{
    ExportDescription d;
    d.title = u"标题"_s;
    d.headerRow = 3;
    d.firstDataRow = 4;
    for (int c = 0; c < columns; ++c) {
        d.headers << u"列%1"_s.arg(c + 1);
        d.columns.push_back({c, {}, {}, false});
    }
    d.endMessage = u"      导出结束！"_s;
    return d;
}

FillResult fill(Workbook& book, const ExportDescription& d, const QList<ExportRecord>& records)
{
    return fillSheet(book.activeSheet(), d, recordsOf(records));
}

// The workbook after a save and a new reading, as the next export finds it.
Workbook reread(const Workbook& book)
{
    auto bytes = book.toBytes();
    Q_ASSERT(bytes.ok());
    auto again = Workbook::open(bytes.value());
    Q_ASSERT(again.ok());
    return std::move(again.value());
}

}  // namespace

class TestExportFill : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void runsOfOneBarcode();
    void titleLinesAndHeader();
    void titleAndHeaderAlignedWhateverTheFileHeld();
    void clearsTheWholeSheetKeepingFormats();
    void shortExportAfterLongOne();
    void priceInCellFormattedAsDateStaysText();
    void widthsOnlyWhereGiven();
    void emptySourceTouchesNothing();
    void rowLimit_data();
    void rowLimit();
    void refusedValueFails();
};

void TestExportFill::values_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("numberFormat");
    QTest::addColumn<QString>("whenEmpty");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("format");

    const QString none, at = u"@"_s, date = u"yyyy-m-d"_s;
    // Text stays text whatever it looks like.
    QTest::newRow("barcode") << QVariant(u"9787111234567"_s) << none << none << u"T:9787111234567"_s << u"General"_s;
    QTest::newRow("telephone") << QVariant(u"05718888666"_s) << at << none << u"T:05718888666"_s << u"@"_s;
    QTest::newRow("price") << QVariant(u"12.50"_s) << none << none << u"T:12.50"_s << u"General"_s;
    QTest::newRow("date-like text") << QVariant(u"2015-6-14"_s) << none << none << u"T:2015-6-14"_s << u"General"_s;
    // Whole numbers are numbers, unless the column is made text first.
    QTest::newRow("number") << QVariant(qint64(7)) << none << none << u"N:7"_s << u"General"_s;
    QTest::newRow("int") << QVariant(12) << none << none << u"N:12"_s << u"General"_s;
    QTest::newRow("number in text column") << QVariant(qint64(3)) << at << none << u"T:3"_s << u"@"_s;
    // Dates are dates, in the layout's format or, without one, as the
    // program shows dates.
    QTest::newRow("date") << QVariant(kDay) << date << none << u"D:2015-6-14"_s << date;
    QTest::newRow("date, no format") << QVariant(kDay) << none << none << u"D:2015-6-14"_s << date;
    // Null leaves the cell empty, formatted as the layout says.
    QTest::newRow("null") << QVariant() << none << none << u"-"_s << u"General"_s;
    QTest::newRow("null, date column") << QVariant() << date << none << u"-"_s << date;
    QTest::newRow("empty text") << QVariant(QString()) << none << none << u"-"_s << u"General"_s;
    // A stand-in text for Null or empty text, without the format.
    QTest::newRow("null in stock") << QVariant() << date << u"在库"_s << u"T:在库"_s << u"General"_s;
    QTest::newRow("empty in stock") << QVariant(u""_s) << date << u"在库"_s << u"T:在库"_s << u"General"_s;
    QTest::newRow("date, not in stock") << QVariant(kDay) << date << u"在库"_s << u"D:2015-6-14"_s << date;
}

void TestExportFill::values()
{
    QFETCH(QVariant, value);
    QFETCH(QString, numberFormat);
    QFETCH(QString, whenEmpty);
    QFETCH(QString, shown);
    QFETCH(QString, format);

    ExportDescription d = small(1);
    d.columns[0] = {0, numberFormat, whenEmpty, true};
    Workbook book = Workbook::createEmpty();
    const FillResult r = fill(book, d, {{value}});
    QCOMPARE(r.kind, FillResult::Filled);
    QCOMPARE(r.rows, 1);
    // The same after a save and a new reading.
    const Workbook back = reread(book);
    QCOMPARE(rowValues(back.activeSheet(), 4, 1), shown);
    QCOMPARE(rowStyles(back.activeSheet(), 4, 1), format + u"/centre"_s);
}

void TestExportFill::runsOfOneBarcode()
{
    // Fields: barcode, title, price. Runs are records next to each other with
    // the same barcode, letter for letter; Null joins nothing.
    ExportDescription d = small(4);
    d.columns[3] = {kRunCount, u"@"_s, {}, false};
    d.runField = 0;
    const QList<ExportRecord> records {
        {u"A1"_s, u"《甲》"_s, u"10"_s}, {u"A1"_s, u"《甲·二》"_s, u"11"_s}, {u"A1"_s, u"《甲·三》"_s, u"12"_s},
        {u"a1"_s, u"《乙》"_s, u"20"_s}, {u"B2"_s, u"《丙》"_s, u"30"_s},    {u"A1"_s, u"《丁》"_s, u"40"_s},
        {QVariant(), u"《戊》"_s, {}},   {QVariant(), u"《戊》"_s, {}},      {u"B2"_s, u"《己》"_s, u"50"_s},
    };
    Workbook book = Workbook::createEmpty();
    const FillResult r = fill(book, d, records);
    QCOMPARE(r.kind, FillResult::Filled);
    QCOMPARE(r.rows, 7);
    const Sheet s = book.activeSheet();
    // Each row shows the run's first record and the run's length, as text.
    QCOMPARE(rowValues(s, 4, 4), u"T:A1 | T:《甲》 | T:10 | T:3"_s);
    QCOMPARE(rowValues(s, 5, 4), u"T:a1 | T:《乙》 | T:20 | T:1"_s);
    QCOMPARE(rowValues(s, 6, 4), u"T:B2 | T:《丙》 | T:30 | T:1"_s);
    QCOMPARE(rowValues(s, 7, 4), u"T:A1 | T:《丁》 | T:40 | T:1"_s);
    QCOMPARE(rowValues(s, 8, 4), u"- | T:《戊》 | - | T:1"_s);
    QCOMPARE(rowValues(s, 9, 4), u"- | T:《戊》 | - | T:1"_s);
    QCOMPARE(rowValues(s, 10, 4), u"T:B2 | T:《己》 | T:50 | T:1"_s);
    QCOMPARE(rowValues(s, 11, 4), u"- | - | - | -"_s);
    QCOMPARE(rowStyles(s, 4, 4), u"General/general | General/general | General/general | @/general"_s);
}

void TestExportFill::titleLinesAndHeader()
{
    ExportDescription d = small(2);
    d.lines = {
        {2, {}, -1, {}, false},           {3, u"阅览证("_s, 0, u")"_s, true},   {4, u"姓名("_s, 1, u")"_s, true},
        {5, u"性别("_s, 2, u")"_s, true}, {6, u"起始日期("_s, 3, u")"_s, true}, {7, u"固定的一行"_s, -1, {}, true}};
    d.headerRow = 9;
    d.firstDataRow = 10;
    Workbook book = Workbook::createEmpty();
    // The lines describe the first record; a Null adds nothing between the brackets.
    const FillResult r = fill(book, d, {{u"00012"_s, u"张三"_s, QVariant(), kDay}, {u"00013"_s, u"李四"_s}});
    QCOMPARE(r.kind, FillResult::Filled);
    const Sheet s = book.activeSheet();
    QStringList column;
    for (int row = 1; row <= 11; ++row)
        column << exporttest::valueOf(s.cell(row, 1)) + u'/' + exporttest::alignmentName(s.cell(row, 1).alignment);
    QCOMPARE(column, (QStringList {u"T:标题/left"_s, u"-/general"_s, u"T:阅览证(00012)/left"_s, u"T:姓名(张三)/left"_s,
                                   u"T:性别()/left"_s, u"T:起始日期(2015-6-14)/left"_s, u"T:固定的一行/left"_s,
                                   u"-/general"_s, u"T:列1/centre"_s, u"T:00012/general"_s, u"T:00013/general"_s}));
    QCOMPARE(rowValues(s, 9, 3), u"T:列1 | T:列2 | -"_s);
}

void TestExportFill::titleAndHeaderAlignedWhateverTheFileHeld()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.activeSheet();
    QVERIFY(s.setText(1, 1, u"旧标题"_s).ok());
    QVERIFY(s.setHorizontalAlignment(1, 1, HAlign::Right).ok());
    QVERIFY(s.setNumberFormat(1, 1, u"0.00"_s).ok());
    for (int c = 1; c <= 3; ++c)
        QVERIFY(s.setHorizontalAlignment(3, c, c == 2 ? HAlign::Left : HAlign::Right).ok());
    Workbook old = reread(book);
    QCOMPARE(fill(old, small(3), {{u"x"_s}}).kind, FillResult::Filled);
    const Sheet t = old.activeSheet();
    // The alignment changes; the number format the file gave stays.
    QCOMPARE(rowStyles(t, 1, 1), u"0.00/left"_s);
    QCOMPARE(rowValues(t, 1, 1), u"T:标题"_s);
    QCOMPARE(rowStyles(t, 3, 3), u"General/centre | General/centre | General/centre"_s);
}

void TestExportFill::clearsTheWholeSheetKeepingFormats()
{
    // What an earlier, larger export or the file itself left anywhere on the
    // sheet: values below row 5000, right of column AZ, in the last cell.
    Workbook book = Workbook::createEmpty();
    Sheet s = book.activeSheet();
    QVERIFY(s.setText(6000, 1, u"第6000行"_s).ok());
    QVERIFY(s.setNumber(2, 53, 1).ok());  // BA2
    QVERIFY(s.setText(65536, 256, u"最后一格"_s).ok());
    QVERIFY(s.setNumberFormat(6000, 3, u"yyyy-m-d"_s).ok());
    QVERIFY(s.setDate(6000, 3, kDay).ok());
    QVERIFY(s.setHorizontalAlignment(6000, 3, HAlign::Centre).ok());
    QVERIFY(s.setText(4, 5, u"旧的第五列"_s).ok());
    Workbook old = reread(book);

    QCOMPARE(fill(old, small(2), {{u"甲"_s, u"乙"_s}}).kind, FillResult::Filled);
    const Workbook back = reread(old);
    QStringList values;
    back.activeSheet().forEachCell(
        [&](int row, int col, const Cell& c) { values << cellName(row, col) + u'=' + exporttest::valueOf(c); });
    QCOMPARE(values, (QStringList {u"A1=T:标题"_s, u"A3=T:列1"_s, u"B3=T:列2"_s, u"A4=T:甲"_s, u"B4=T:乙"_s}));
    // The formats stay where they were.
    QCOMPARE(rowStyles(back.activeSheet(), 6000, 3).section(u" | "_s, 2), u"yyyy-m-d/centre"_s);
}

void TestExportFill::shortExportAfterLongOne()
{
    ExportDescription d = small(3);
    d.columns[2] = {2, u"yyyy-m-d"_s, {}, true};
    QList<ExportRecord> many;
    for (int i = 0; i < 6000; ++i)
        many << ExportRecord {u"B%1"_s.arg(i), qint64(i), kDay.addDays(i)};
    Workbook book = Workbook::createEmpty();
    QCOMPARE(fill(book, d, many).rows, 6000);
    Workbook second = reread(book);
    d.columns[2] = {2, {}, {}, false};
    QCOMPARE(fill(second, d, {{u"C1"_s, qint64(1), u"文字"_s}, {u"C2"_s, qint64(2), QVariant()}}).rows, 2);
    const Workbook back = reread(second);
    const Sheet s = back.activeSheet();
    QCOMPARE(rowValues(s, 4, 3), u"T:C1 | N:1 | T:文字"_s);
    QCOMPARE(rowValues(s, 5, 3), u"T:C2 | N:2 | -"_s);
    for (int row : {6, 100, 5003, 6003, 6004})
        QCOMPARE(rowValues(s, row, 3), u"- | - | -"_s);
    // The earlier export's formats stay on its rows.
    QCOMPARE(rowStyles(s, 6003, 3), u"General/general | General/general | yyyy-m-d/centre"_s);
    QCOMPARE(s.lastRow(), 6003);
}

void TestExportFill::priceInCellFormattedAsDateStaysText()
{
    // A loan export formats column C as dates; the catalogue's prices
    // written there later show as entered, not as dates.
    ExportDescription loans = small(3);
    loans.columns[2] = {2, u"yyyy-m-d"_s, {}, true};
    Workbook book = Workbook::createEmpty();
    QCOMPARE(fill(book, loans, {{u"x"_s, u"y"_s, kDay}, {u"x"_s, u"y"_s, kDay}}).kind, FillResult::Filled);
    Workbook again = reread(book);
    QCOMPARE(fill(again, small(3), {{u"A1"_s, u"《甲》"_s, u"12.50"_s}, {u"A2"_s, u"《乙》"_s, u"40"_s}}).kind,
             FillResult::Filled);
    const Workbook back = reread(again);
    const Sheet s = back.activeSheet();
    QCOMPARE(rowValues(s, 4, 3), u"T:A1 | T:《甲》 | T:12.50"_s);
    QCOMPARE(rowValues(s, 5, 3), u"T:A2 | T:《乙》 | T:40"_s);
    QCOMPARE(s.cell(5, 3).text(), u"40"_s);
    QCOMPARE(rowStyles(s, 5, 3).section(u" | "_s, 2), u"yyyy-m-d/centre"_s);
}

void TestExportFill::widthsOnlyWhereGiven()
{
    Workbook book = Workbook::createEmpty();
    QVERIFY(book.activeSheet().setColumnWidth(3, 31).ok());
    ExportDescription d = small(3);
    d.widths = {{1, 17}, {2, 20}};
    QCOMPARE(fill(book, d, {{u"x"_s}}).kind, FillResult::Filled);
    const Workbook back = reread(book);
    QCOMPARE(exporttest::widths(back.activeSheet(), 3), u"17 20 31"_s);
}

void TestExportFill::emptySourceTouchesNothing()
{
    Workbook book = Workbook::createEmpty();
    QVERIFY(book.activeSheet().setText(1, 1, u"上次的导出"_s).ok());
    const QByteArray before = book.toBytes().value();
    const FillResult r = fill(book, small(), {});
    QCOMPARE(r.kind, FillResult::Empty);
    QCOMPARE(book.toBytes().value(), before);
}

void TestExportFill::rowLimit_data()
{
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("runLength");
    QTest::addColumn<bool>("fits");
    // A sheet has 65,536 rows; the title and header take the first ones.
    QTest::newRow("header 3, full") << 3 << 65533 << 1 << true;
    QTest::newRow("header 3, one more") << 3 << 65534 << 1 << false;
    QTest::newRow("header 9, full") << 9 << 65527 << 1 << true;
    QTest::newRow("header 9, one more") << 9 << 65528 << 1 << false;
    // Runs count as one row each.
    QTest::newRow("runs of two fit") << 3 << 131066 << 2 << true;
    QTest::newRow("runs of two, one more") << 3 << 131068 << 2 << false;
}

void TestExportFill::rowLimit()
{
    QFETCH(int, headerRow);
    QFETCH(int, records);
    QFETCH(int, runLength);
    QFETCH(bool, fits);
    ExportDescription d = small(1);
    d.headerRow = headerRow;
    d.firstDataRow = headerRow + 1;
    d.runField = 0;
    int given = 0;
    const RecordSource source = [&](ExportRecord& r) {
        if (given == records)
            return false;
        r = {u"B%1"_s.arg(given++ / runLength)};
        return true;
    };
    Workbook book = Workbook::createEmpty();
    const FillResult r = fillSheet(book.activeSheet(), d, source);
    const qint64 rows = records / runLength;
    QCOMPARE(r.rows, rows);
    QCOMPARE(given, records);
    if (fits) {
        QCOMPARE(r.kind, FillResult::Filled);
        QCOMPARE(book.activeSheet().lastRow(), 65536);
    } else {
        QCOMPARE(r.kind, FillResult::TooManyRows);
        // It names the rows, the limit, and asks for a narrower query.
        QVERIFY2(r.message.contains(QString::number(rows)), qPrintable(r.message));
        QVERIFY2(r.message.contains(QString::number(65536 - headerRow)), qPrintable(r.message));
        QVERIFY2(r.message.contains(u"缩小查询范围"_s), qPrintable(r.message));
    }
}

void TestExportFill::refusedValueFails()
{
    Workbook book = Workbook::createEmpty();
    const FillResult r = fill(book, small(1), {{u"x"_s}, {u"长"_s.repeated(40000)}});
    QCOMPARE(r.kind, FillResult::Failed);
    QVERIFY2(r.message.contains(u"A5"_s), qPrintable(r.message));
}

QTEST_GUILESS_MAIN(TestExportFill)
#include "test_export_fill.moc"
