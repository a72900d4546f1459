// The .xlsx reader on small workbooks made here: cell values of every kind,
// number formats and the date systems, how sheets are found, and files that
// must be refused with one clear sentence (damaged, encrypted, strict, too
// large, hostile XML) without a crash or a hang.
#include <QRandomGenerator>
#include <QtTest>

#include "sheets/cfb.h"
#include "sheets/workbook.h"
#include "sheets/xlsx_read.h"
#include "xlsx_test_util.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using testutil::MiniXlsx;
using testutil::ZipPart;

// Lets CellType serve as a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(sheets::CellType)

namespace {

// Reads with Workbook::read(); any failure stops the whole test binary with the message, since
// every caller needs a workbook to go on.
Workbook read(const QByteArray& bytes)
{
    auto book = Workbook::read(bytes);
    if (!book.ok())
        qFatal("not read: %s", qPrintable(book.error().message));
    return std::move(book.value());
}

// A one-sheet workbook from MiniXlsx defaults; shared is the inner XML of the shared string table.
QByteArray oneSheet(const QByteArray& cells, const QByteArray& shared = {})
{
    MiniXlsx x;
    x.sheets = {cells};
    x.sharedStrings = shared;
    return x.bytes();
}

}  // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void formats_data();
    void formats();
    void missingStylesReadAsGeneral();
    void activeSheetAndNames();
    void partsFoundThroughRelationships();
    void positions();
    void outOfOrderCells();
    void columnWidths();
    void walkMatchesLookup();
    void readOnly();
    void openStaysXlsOnly();
    void refused_data();
    void refused();
    void caps();
    void cutShort();
    void bitFlips();
};

void TestXlsx::values_data()
{
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<CellType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("formula");
    const QByteArray none;
    // Wraps cells in row 1, so every row here tests cell A1.
    const auto row = [](const QByteArray& c) { return "<row r=\"1\">" + c + "</row>"; };
    QTest::newRow("number") << row("<c r=\"A1\"><v>12345</v></c>") << none << CellType::Number << u"12345"_s << false;
    QTest::newRow("number as n") << row("<c r=\"A1\" t=\"n\"><v>2.5</v></c>") << none << CellType::Number << u"2.5"_s
                                 << false;
    QTest::newRow("ISBN in General") << row("<c r=\"A1\"><v>9787111234567</v></c>") << none << CellType::Number
                                     << u"9787111234567"_s << false;
    QTest::newRow("exponent") << row("<c r=\"A1\"><v>1E+20</v></c>") << none << CellType::Number << u"1E+20"_s
                              << false;
    // The XML digits are parsed to a double and shown as the shortest text that reads back the
    // same: 4.2.
    QTest::newRow("round-trip digits") << row("<c r=\"A1\"><v>4.2000000000000002</v></c>") << none
                                       << CellType::Number << u"4.2"_s << false;
    QTest::newRow("shared string") << row("<c r=\"A1\" t=\"s\"><v>1</v></c>")
                                   << QByteArray("<si><t>甲</t></si><si><t>红楼梦</t></si>") << CellType::Text
                                   << u"红楼梦"_s << false;
    // Rich runs are joined in order, keeping the space that xml:space preserves; the rPh guide
    // text is not part of the value.
    QTest::newRow("rich shared string, phonetic guide left out")
        << row("<c r=\"A1\" t=\"s\"><v>0</v></c>")
        << QByteArray("<si><r><t>红</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">楼 </t></r><r><t>梦</t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>hong</t></rPh><phoneticPr fontId=\"1\"/></si>")
        << CellType::Text << u"红楼 梦"_s << false;
    QTest::newRow("inline string") << row("<c r=\"A1\" t=\"inlineStr\"><is><t>借阅人员</t></is></c>") << none
                                   << CellType::Text << u"借阅人员"_s << false;
    QTest::newRow("rich inline string, spread over lines")
        << row("<c r=\"A1\" t=\"inlineStr\">\n <is>\n  <r><t>三国</t></r>\n  <r><rPr/><t>演义</t></r>\n </is>\n</c>")
        << none << CellType::Text << u"三国演义"_s << false;
    QTest::newRow("entities and references") << row("<c r=\"A1\" t=\"inlineStr\"><is><t>&lt;a&amp;b&gt; &#x4E66;&#20070;</t></is></c>")
                                             << none << CellType::Text << u"<a&b> 书书"_s << false;
    // _x000D_ becomes a carriage return; _x005F_ stands for an underscore, so the _x0041_ after it
    // stays as written.
    QTest::newRow("escaped control character") << row("<c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x0041_</t></is></c>")
                                               << none << CellType::Text << u"a\rb_x0041_"_s << false;
    QTest::newRow("true") << row("<c r=\"A1\" t=\"b\"><v>1</v></c>") << none << CellType::Bool << u"TRUE"_s << false;
    QTest::newRow("false") << row("<c r=\"A1\" t=\"b\"><v>0</v></c>") << none << CellType::Bool << u"FALSE"_s
                           << false;
    QTest::newRow("error") << row("<c r=\"A1\" t=\"e\"><v>#N/A</v></c>") << none << CellType::Error << u"#N/A"_s
                           << false;
    QTest::newRow("error of a formula") << row("<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>") << none
                                        << CellType::Error << u"#DIV/0!"_s << true;
    QTest::newRow("formula's number") << row("<c r=\"A1\"><f>B1*2</f><v>84</v></c>") << none << CellType::Number
                                      << u"84"_s << true;
    QTest::newRow("formula's string") << row("<c r=\"A1\" t=\"str\"><f>B1&amp;\"x\"</f><v>书x</v></c>") << none
                                      << CellType::Text << u"书x"_s << true;
    // A shared formula's dependent cell has an empty f element yet still counts as a formula.
    QTest::newRow("shared formula's boolean") << row("<c r=\"A1\" t=\"b\"><f t=\"shared\" si=\"0\"/><v>0</v></c>")
                                              << none << CellType::Bool << u"FALSE"_s << true;
    // With no cached v there is no value, and the cell reports no formula either.
    QTest::newRow("formula never calculated") << row("<c r=\"A1\"><f>B1</f></c>") << none << CellType::Empty
                                              << QString() << false;
    QTest::newRow("formatted, no value") << row("<c r=\"A1\" s=\"0\"/>") << none << CellType::Empty << QString()
                                         << false;
    // t="d" turns an ISO date into a serial in the workbook's date system: 2015-06-14 is 42169 in
    // the 1900 system.
    QTest::newRow("ISO date") << row("<c r=\"A1\" t=\"d\"><v>2015-06-14T00:00:00</v></c>") << none
                              << CellType::Number << u"42169"_s << false;
}

void TestXlsx::values()
{
    QFETCH(QByteArray, cells);
    QFETCH(QByteArray, shared);
    QFETCH(CellType, type);
    QFETCH(QString, text);
    QFETCH(bool, formula);
    const Workbook book = read(oneSheet(cells, shared));
    // Rows and columns count from one, so (1, 1) is A1.
    const Cell c = book.sheet(0).cell(1, 1);
    QCOMPARE(c.type, type);
    QCOMPARE(c.text(), text);
    QCOMPARE(c.formula, formula);
}

void TestXlsx::formats_data()
{
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("workbookPr");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    // Seven cell formats indexed by s: 0 General, 1 custom 164, 2 built-in 14, 3 built-in 31, 4
    // custom 165, 5 built-in 21, 6 General centred; &quot; in formatCode reads as a double quote.
    const QByteArray custom = "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"#,##0.000\"/></numFmts>"
                              "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
                              "<xf numFmtId=\"14\"/><xf numFmtId=\"31\"/><xf numFmtId=\"165\"/><xf numFmtId=\"21\"/>"
                              "<xf numFmtId=\"0\"><alignment horizontal=\"center\"/></xf></cellXfs>"
                              // a differential format's number format is no cell format's
                              "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></dxf></dxfs>";
    // Any nonempty workbookPr here turns on the 1904 system, which formats() relies on.
    const QByteArray no1904, is1904 = "<workbookPr date1904=\"1\"/>";
    QTest::newRow("custom date") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"1\"><v>42169</v></c>")
                                 << u"yyyy\"年\"m\"月\"d\"日\""_s << u"2015-6-14"_s << 0;
    // The half day .5 shows as 12:00:00.
    QTest::newRow("built-in date") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"2\"><v>42169.5</v></c>")
                                   << u"m/d/yyyy"_s << u"2015-6-14 12:00:00"_s << 0;
    // Built-in 31 has no fixed code, so the format string is empty, yet the value still shows as a
    // date.
    QTest::newRow("built-in by language") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"3\"><v>42169</v></c>")
                                          << QString() << u"2015-6-14"_s << 0;
    // A format without date parts leaves the text as the plain number.
    QTest::newRow("plain number format") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"4\"><v>1234.5</v></c>")
                                         << u"#,##0.000"_s << u"1234.5"_s << 0;
    // 0.375 of a day is 9 hours: 9:00:00.
    QTest::newRow("time of day") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"5\"><v>0.375</v></c>")
                                 << u"h:mm:ss"_s << u"9:00:00"_s << 0;
    QTest::newRow("alignment") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"6\"><v>7</v></c>") << u"General"_s
                               << u"7"_s << int(HAlign::Centre);
    // s="99" is past the seven formats and falls back to General.
    QTest::newRow("format beyond the table") << custom << no1904 << QByteArray("<c r=\"A1\" s=\"99\"><v>7</v></c>")
                                             << u"General"_s << u"7"_s << 0;
    // The same day is 1462 less in the 1904 system: 42169 − 1462 = 40707.
    QTest::newRow("1904 date") << custom << is1904 << QByteArray("<c r=\"A1\" s=\"1\"><v>40707</v></c>")
                               << u"yyyy\"年\"m\"月\"d\"日\""_s << u"2015-6-14"_s << 0;
    // Day 0 of the 1904 system is 1904-1-1.
    QTest::newRow("1904 day 0") << custom << is1904 << QByteArray("<c r=\"A1\" s=\"1\"><v>0</v></c>")
                                << u"yyyy\"年\"m\"月\"d\"日\""_s << u"1904-1-1"_s << 0;
    QTest::newRow("1904 as true") << custom << QByteArray("<workbookPr date1904=\"true\"/>")
                                  << QByteArray("<c r=\"A1\" s=\"1\"><v>40707</v></c>")
                                  << u"yyyy\"年\"m\"月\"d\"日\""_s << u"2015-6-14"_s << 0;
    // An ISO date shows as the same day in the 1904 system, so its conversion follows the
    // workbook's system.
    QTest::newRow("ISO date in 1904") << custom << is1904
                                      << QByteArray("<c r=\"A1\" s=\"1\" t=\"d\"><v>2015-06-14</v></c>")
                                      << u"yyyy\"年\"m\"月\"d\"日\""_s << u"2015-6-14"_s << 0;
}

void TestXlsx::formats()
{
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, workbookPr);
    QFETCH(QByteArray, cell);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    MiniXlsx x;
    x.styles = styles;
    x.workbookPr = workbookPr;
    x.sheets = {"<row r=\"1\">" + cell + "</row>"};
    const Workbook book = read(x.bytes());
    const Cell c = book.sheet(0).cell(1, 1);
    QCOMPARE(c.numberFormat, format);
    QCOMPARE(c.text(), text);
    // Compared as int because the data column holds an int.
    QCOMPARE(int(c.alignment), alignment);
    // Holds because every row with a nonempty workbookPr sets the 1904 system.
    QCOMPARE(book.uses1904DateSystem(), !workbookPr.isEmpty());
}

// Programs that write a workbook without a styles part (some export tools
// do) are read by the spreadsheet programs with every cell in General: so
// here, rather than refused.
void TestXlsx::missingStylesReadAsGeneral()
{
    MiniXlsx x;
    x.styles = QByteArray();
    x.sheets = {"<row r=\"1\"><c r=\"A1\" s=\"3\"><v>42169</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>书</t></is></c></row>"};
    const Workbook book = read(x.bytes());
    // s="3" names a format no table defines, so the serial stays General and reads as a plain
    // number.
    QCOMPARE(book.sheet(0).cell(1, 1).numberFormat, u"General"_s);
    QCOMPARE(book.sheet(0).cell(1, 1).text(), u"42169"_s);
    QCOMPARE(book.sheet(0).cell(1, 2).text(), u"书"_s);
}

void TestXlsx::activeSheetAndNames()
{
    MiniXlsx x;
    x.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>",
                QByteArray()};
    // activeTab counts from zero: 1 is the second sheet.
    x.activeTab = 1;
    Workbook book = read(x.bytes());
    QCOMPARE(book.sheetCount(), 3);
    QCOMPARE(book.activeSheetIndex(), 1);
    QCOMPARE(book.activeSheet().name(), u"Sheet2"_s);
    QCOMPARE(book.activeSheet().cell(1, 1).text(), u"2"_s);
    QCOMPARE(book.sheet(2).name(), u"Sheet3"_s);
    // A sheet with no rows has lastRow 0.
    QCOMPARE(book.sheet(2).lastRow(), 0);
    // A workbook read from .xlsx is read-only.
    QVERIFY(book.isReadOnly());

    x.activeTab = 7;  // no such sheet: the first
    QCOMPARE(read(x.bytes()).activeSheetIndex(), 0);
}

// The sheets' parts are wherever the relationships say, however they are
// named and spelt; a chart sheet has no cells.
void TestXlsx::partsFoundThroughRelationships()
{
    MiniXlsx x;
    x.sheets = {QByteArray(), QByteArray()};
    auto parts = x.parts();
    const QByteArray rels = MiniXlsx::kRels;
    // rId1 now points at a chart sheet and rId2 at a worksheet under a rooted, percent-encoded
    // path; the shared strings target starts with ../.
    testutil::part(parts, "xl/_rels/workbook.xml.rels").data =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + rels + "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + rels + "/worksheet\" Target=\"/xl/Data/%E4%B9%A6%E7%9B%AE.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"" + rels + "/sharedStrings\" Target=\"../xl/strings/shared.xml\"/>"
        "</Relationships>";
    MiniXlsx y;
    y.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"};
    // The part's name differs from the relationship target in letter case and in percent-encoding,
    // yet it must be found.
    parts.push_back({"XL/data/书目.XML", y.sheetXml(0)});
    // ../xl/strings/shared.xml, taken from xl/, names this part.
    parts.push_back({"xl/strings/shared.xml", QByteArray("<sst xmlns=\"") + MiniXlsx::kMain + "\"><si><t>找到了</t></si></sst>"});
    const Workbook book = read(testutil::zip(parts));
    // The first sheet is the chart sheet: no worksheet and no cells.
    QVERIFY(!book.sheet(0).isWorksheet());
    QCOMPARE(book.sheet(0).lastRow(), 0);
    QVERIFY(book.sheet(1).isWorksheet());
    QCOMPARE(book.sheet(1).cell(1, 1).text(), u"找到了"_s);
}

// Cells may leave out their names, rows their numbers; rows and columns go
// as far as the format does, past the older format's 65,536 and IV.
void TestXlsx::positions()
{
    // Cells without r follow the previous cell, rows without r the previous row: A1, B1, then E1,
    // F1, and row 2.
    const Workbook book = read(oneSheet("<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>"
                                        "<row><c><v>7</v></c></row>"
                                        "<row r=\"70000\"><c r=\"B70000\"><v>8</v></c></row>"
                                        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c></row>"));
    const Sheet s = book.sheet(0);
    QCOMPARE(s.cell(1, 1).text(), u"1"_s);
    QCOMPARE(s.cell(1, 2).text(), u"2"_s);
    QCOMPARE(s.cell(1, 5).text(), u"5"_s);
    QCOMPARE(s.cell(1, 6).text(), u"6"_s);
    QCOMPARE(s.cell(2, 1).text(), u"7"_s);
    QCOMPARE(s.cell(70000, 2).text(), u"8"_s);
    QCOMPARE(s.cell(1048576, 16384).text(), u"9"_s);
    QVERIFY(s.cell(3, 1).isEmpty());
    // A row past the last reads as empty rather than failing.
    QVERIFY(s.cell(1048577, 1).isEmpty());
    QCOMPARE(s.lastRow(), 1048576);
    // 16384 is column XFD.
    QCOMPARE(s.lastColumn(), 16384);
}

// Cells out of order (which no writer we know makes) are put in order; of
// two at one place the later counts.
void TestXlsx::outOfOrderCells()
{
    // B3 appears twice: as 32, and later, in a second row 3, as 99.
    const Workbook book = read(oneSheet("<row r=\"3\"><c r=\"B3\"><v>32</v></c><c r=\"A3\"><v>31</v></c></row>"
                                        "<row r=\"1\"><c r=\"A1\"><v>11</v></c></row>"
                                        "<row r=\"3\"><c r=\"B3\"><v>99</v></c></row>"));
    QStringList seen;
    book.sheet(0).forEachCell([&](int row, int col, const Cell& c) { seen << cellName(row, col) + u'=' + c.text(); });
    // The walk goes row by row, then by column within a row.
    QCOMPARE(seen, (QStringList {u"A1=11"_s, u"A3=31"_s, u"B3=99"_s}));
    QCOMPARE(book.sheet(0).cell(3, 2).text(), u"99"_s);
}

void TestXlsx::columnWidths()
{
    MiniXlsx x;
    // Runs: column 1 at 20.25, columns 3 to 4 at 5, then column 2, which comes after a run ending
    // at 4 and so is out of order.
    x.sheetHead = "<sheetFormatPr defaultColWidth=\"9.5\"/><cols><col min=\"1\" max=\"1\" width=\"20.25\"/>"
                  "<col min=\"3\" max=\"4\" width=\"5\"/><col min=\"2\" max=\"2\" width=\"99\"/></cols>";
    const Workbook book = read(x.bytes());
    const Sheet s = book.sheet(0);
    QCOMPARE(s.columnWidth(1), 20.25);
    QCOMPARE(s.columnWidth(2), 9.5);  // a run out of order is passed over
    QCOMPARE(s.columnWidth(4), 5.0);
    QCOMPARE(s.columnWidth(5), 9.5);
    const std::vector<ColumnWidth> widths = s.columnWidths();
    // One entry per column with its own width, 1, 3 and 4, so the third entry is column 4.
    QCOMPARE(widths.size(), size_t(3));
    QCOMPARE(widths[2].column, 4);
}

// The walk hands out what cell() does, texts as characters of its own.
void TestXlsx::walkMatchesLookup()
{
    QByteArray cells;
    // Each row has A as shared string r % 3, C as a serial with style 1, and D as a bare cell with
    // no value or style.
    for (int r = 1; r <= 300; ++r) {
        cells += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"s\"><v>"
                 + QByteArray::number(r % 3) + "</v></c><c r=\"C" + QByteArray::number(r) + "\" s=\"1\"><v>"
                 + QByteArray::number(42000 + r) + "</v></c><c r=\"D" + QByteArray::number(r) + "\"/></row>";
    }
    MiniXlsx x;
    x.sheets = {cells};
    x.sharedStrings = "<si><t>零</t></si><si><t/></si><si><t>二</t></si>";
    // xf 1 uses built-in 14, a date format.
    x.styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    const Workbook book = read(x.bytes());
    const Sheet s = book.sheet(0);
    int count = 0;
    QList<Cell> kept;
    s.forEachCell([&](int row, int col, const Cell& c) {
        const Cell looked = s.cell(row, col);
        QCOMPARE(c.type, looked.type);
        QCOMPARE(c.text(), looked.text());
        QCOMPARE(c.numberFormat, looked.numberFormat);
        if (row <= 2)
            kept << c;  // a visitor that keeps a cell keeps its text
        ++count;
    });
    // Two cells per row over 300 rows: the bare D cells are not visited.
    QCOMPARE(count, 600);
    // Rows 1 and 2 keep A1, C1, A2, C2 in that order: string 1, serial 42001, string 2, serial
    // 42002.
    QCOMPARE(kept.size(), 4);
    QCOMPARE(kept[0].type, CellType::Text);  // string 1 is empty
    QCOMPARE(kept[0].text(), QString());
    // 42001 is 168 days before 42169, which is 2015-6-14, hence 2014-12-28.
    QCOMPARE(kept[1].text(), u"2014-12-28"_s);
    QCOMPARE(kept[2].text(), u"二"_s);
    QCOMPARE(kept[3].text(), u"2014-12-29"_s);
}

void TestXlsx::readOnly()
{
    Workbook book = read(oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    Sheet s = book.sheet(0);
    // Every setter and every writer must refuse with a message holding this word.
    const QString word = u"只能读取"_s;
    QVERIFY(s.setText(1, 1, u"x"_s).error().message.contains(word));
    QVERIFY(s.setNumber(1, 1, 2).error().message.contains(word));
    QVERIFY(s.setDate(1, 1, QDate(2015, 6, 14)).error().message.contains(word));
    QVERIFY(s.clearContents(1, 1, 2, 2).error().message.contains(word));
    QVERIFY(s.setNumberFormat(1, 1, u"0.00"_s).error().message.contains(word));
    QVERIFY(s.setHorizontalAlignment(1, 1, HAlign::Left).error().message.contains(word));
    QVERIFY(s.setColumnWidth(1, 10).error().message.contains(word));
    QVERIFY(book.toBytes().error().message.contains(word));
    QVERIFY(book.workbookStream().error().message.contains(word));
    // The process id keeps the name apart from other runs.
    const QString path = QDir::temp().filePath(u"qinghe-readonly-%1.xls"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(book.save(path).error().message.contains(word));
    // A refused save leaves no file behind.
    QVERIFY(!QFile::exists(path));
    // The refused setters changed nothing.
    QCOMPARE(s.cell(1, 1).text(), u"1"_s);
}

// open() is for workbooks to change and save: it still refuses an .xlsx,
// with the sentence that names it. read() takes an .xls as open() does.
void TestXlsx::openStaysXlsOnly()
{
    const QByteArray xlsx = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    auto opened = Workbook::open(xlsx);
    QVERIFY(!opened.ok());
    QVERIFY2(opened.error().message.contains(u".xlsx"_s), qPrintable(opened.error().message));

    Workbook made = Workbook::createEmpty();
    QVERIFY(made.sheet(0).setText(1, 1, u"书名"_s).ok());
    // A workbook the writer made is .xls, so read() gives a writable workbook.
    auto xls = Workbook::read(made.toBytes().value());
    QVERIFY(xls.ok());
    QVERIFY(!xls.value().isReadOnly());
    QCOMPARE(xls.value().sheet(0).cell(1, 1).text(), u"书名"_s);
    QVERIFY(xls.value().sheet(0).setText(1, 2, u"作者"_s).ok());
}

void TestXlsx::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    const QByteArray main = MiniXlsx::kMain;
    // A complete one-sheet .xlsx, cut and damaged by the rows below.
    const QByteArray good = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");

    // A ZIP without a workbook's parts is not taken for a workbook.
    QTest::newRow("a ZIP of other files") << testutil::zip({{"readme.txt", "hello"}}) << u"不是Excel工作簿"_s;
    QTest::newRow("an .ods") << testutil::zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                                               {"content.xml", "<office:document-content/>"}})
                             << u".ods"_s;
    {
        auto parts = MiniXlsx().parts();
        // The main part holds a Word root element in place of a workbook.
        testutil::part(parts, "xl/workbook.xml").data =
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
        QTest::newRow("a Word document's main part") << testutil::zip(parts) << u"不是Excel工作簿"_s;
    }
    // The same 8 bytes that open() calls .xlsx are a damaged ZIP to read().
    QTest::newRow("only the first bytes") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u"损坏"_s;
    // Dropping 30 bytes cuts off the end of the file, where the ZIP end-of-central-directory
    // record sits.
    QTest::newRow("cut before its directory") << good.first(good.size() - 30) << u"损坏"_s;
    {
        QByteArray flipped = good;
        flipped[flipped.indexOf("PK\x01\x02") + 16] ^= 0x5A;  // the first entry's checksum in the directory
        QTest::newRow("directory disagrees with the entry") << flipped << u"损坏"_s;
    }
    {
        auto parts = MiniXlsx().parts();
        // Bit 0 of a ZIP entry's general purpose flags marks it as encrypted.
        testutil::part(parts, "xl/worksheets/sheet1.xml").flags |= 0x0001;
        QTest::newRow("encrypted entry") << testutil::zip(parts) << u"加密"_s;
    }
    {
        // What Office writes for a workbook with a password to open.
        CompoundFile cf;
        // The streams hold filler bytes; their names alone must make the file refused as
        // password-protected.
        cf.setStream(u"EncryptionInfo"_s, QByteArray(200, '\x04'));
        cf.setStream(u"EncryptedPackage"_s, QByteArray(5000, '\x37'));
        QTest::newRow("encrypted package") << cf.write().value() << u"文件设有打开密码"_s;
    }
    {
        auto parts = MiniXlsx().parts();
        // The transitional namespace is swapped for the strict one, first in the package
        // relationship type, then in the workbook part's own namespace.
        testutil::part(parts, "_rels/.rels").data.replace(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
            "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument");
        QTest::newRow("strict") << testutil::zip(parts) << u"Strict Open XML"_s;
        auto parts2 = MiniXlsx().parts();
        testutil::part(parts2, "xl/workbook.xml").data.replace(main, "http://purl.oclc.org/ooxml/spreadsheetml/main");
        QTest::newRow("strict workbook part") << testutil::zip(parts2) << u"Strict Open XML"_s;
    }
    // 1048577 is one past the last row, 1048576.
    QTest::newRow("row past the last") << oneSheet("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>")
                                       << u"第1048577行，超出了.xlsx工作表的上限（1048576行）"_s;
    // The unnumbered second row follows 1048576 and so becomes row 1048577.
    QTest::newRow("unnumbered row past the last")
        << oneSheet("<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>") << u"第1048577行"_s;
    // The cell's own reference is checked, though its row element says row 1.
    QTest::newRow("cell past the last row") << oneSheet("<row r=\"1\"><c r=\"A99999999\"><v>1</v></c></row>")
                                            << u"第99999999行"_s;
    // XFE is column 16385, one past XFD.
    QTest::newRow("cell past the last column") << oneSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")
                                               << u"单元格名称“XFE1”无效"_s;
    // Index 2 counts from zero and the message from one: the 3rd string of 2.
    QTest::newRow("shared string past the table")
        << oneSheet("<row r=\"3\"><c r=\"C3\" t=\"s\"><v>2</v></c></row>", "<si><t>a</t></si><si><t>b</t></si>")
        << u"单元格C3引用了不存在的共享字符串（第3个，表中只有2个）"_s;
    // With no shared string table the count is 0.
    QTest::newRow("shared string without a table") << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
                                                   << u"表中只有0个"_s;
    {
        // Inline strings go into the same pool after the shared strings: an
        // index past the table stays past it however many there are.
        MiniXlsx x;
        x.sharedStrings = "<si><t>a</t></si>";
        x.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>内</t></is></c></row>",
                    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"};
        QTest::newRow("shared string past the table, inline strings before")
            << x.bytes() << u"工作表“Sheet2”的单元格A1引用了不存在的共享字符串（第2个，表中只有1个）"_s;
    }
    {
        QByteArray xfs = "<cellXfs>";
        // i runs from 0 to 65536 inclusive: 65537 formats.
        for (int i = 0; i <= 65536; ++i)
            xfs += "<xf/>";
        MiniXlsx x;
        x.styles = xfs + "</cellXfs>";
        QTest::newRow("too many cell formats") << x.bytes() << u"单元格格式过多"_s;
    }
    // A comma is not taken as a decimal point.
    QTest::newRow("number that is none") << oneSheet("<row r=\"1\"><c r=\"B1\"><v>12,5</v></c></row>")
                                         << u"单元格B1的数值“12,5”无效"_s;
    QTest::newRow("unknown cell type") << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"x\"><v>1</v></c></row>")
                                       << u"类型“x”无效"_s;
    // The message names the part and the line in its XML.
    QTest::newRow("tags that do not match") << oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>")
                                            << u"“xl/worksheets/sheet1.xml”第2行"_s;
    // An entity never declared makes the XML invalid.
    QTest::newRow("undeclared entity") << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&book;</t></is></c></row>")
                                       << u"XML无效"_s;
    {
        // Entity expansion, a billion laughs: refused at the declaration.
        QByteArray dtd = "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">";
        // Each entity holds four references to the one before, from b up to k, so &k; would expand
        // to 10 × 4^10 = 10,485,760 characters.
        for (char c = 'b'; c <= 'k'; ++c)
            dtd += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" + QByteArray("&") + char(c - 1)
                   + ";" + QByteArray("&") + char(c - 1) + ";" + QByteArray("&") + char(c - 1) + ";\">";
        dtd += "]>";
        auto parts = MiniXlsx().parts();
        ZipPart& sheet = testutil::part(parts, "xl/worksheets/sheet1.xml");
        sheet.data = "<?xml version=\"1.0\"?>" + dtd + "<worksheet xmlns=\"" + main
                     + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&k;</t></is></c></row></sheetData></worksheet>";
        QTest::newRow("entity declarations") << testutil::zip(parts) << u"DTD"_s;
        // The same through parameter entities, expanded inside the declaration itself.
        QByteArray pdtd = "<!DOCTYPE worksheet [<!ENTITY % a \"aaaaaaaaaa\">";
        // Here each holds three references to the one before, and %k; is used inside the DTD
        // itself: 10 × 3^10 = 590,490 characters.
        for (char c = 'b'; c <= 'k'; ++c)
            pdtd += QByteArray("<!ENTITY % ") + c + " \"" + QByteArray("%") + char(c - 1) + ";" + QByteArray("%") + char(c - 1)
                    + ";" + QByteArray("%") + char(c - 1) + ";\">";
        pdtd += "%k;]>";
        sheet.data = "<?xml version=\"1.0\"?>" + pdtd + "<worksheet xmlns=\"" + main + "\"><sheetData/></worksheet>";
        QTest::newRow("parameter entities") << testutil::zip(parts) << u"XML无效"_s;
        auto parts2 = MiniXlsx().parts();
        testutil::part(parts2, "[Content_Types].xml").data.prepend(dtd);  // a part the reader does not parse
        // The same DTD in _rels/.rels, which the reader does parse, is refused with the part
        // named.
        testutil::part(parts2, "_rels/.rels").data.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                                                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + dtd);
        QTest::newRow("entities in the relationships") << testutil::zip(parts2) << u"“_rels/.rels”含有DTD声明"_s;
    }
    {
        // A part that inflates to more than its headers say, and to less.
        auto parts = MiniXlsx().parts();
        // The declared 100 bytes are below what the part inflates to.
        testutil::part(parts, "xl/workbook.xml").declaredSize = 100;
        QTest::newRow("size that lies, too small") << testutil::zip(parts) << u"“xl/workbook.xml”解压后的大小与文件中记录的不符"_s;
        auto parts2 = MiniXlsx().parts();
        ZipPart& wb = testutil::part(parts2, "xl/workbook.xml");
        wb.declaredSize = quint32(wb.data.size() + 10);
        QTest::newRow("size that lies, too large") << testutil::zip(parts2) << u"解压后的大小"_s;
        // A bomb: 200 MB of zeros behind a header that claims 2,000 bytes.
        auto parts3 = MiniXlsx().parts();
        ZipPart& sheet = testutil::part(parts3, "xl/worksheets/sheet1.xml");
        // 200 << 20 is 209,715,200 zero bytes declared as 2000; the refusal is the same size
        // message as for the smaller lies.
        sheet.data = QByteArray(200 << 20, '\0');
        sheet.declaredSize = 2000;
        QTest::newRow("bomb that lies about its size") << testutil::zip(parts3) << u"解压后的大小"_s;
        // A bomb that says what it is: refused before anything is inflated.
        auto parts4 = MiniXlsx().parts();
        // 0xF0000000 is 4,026,531,840 bytes, above the 512 MB cap the message names.
        testutil::part(parts4, "xl/worksheets/sheet1.xml").declaredSize = 0xF0000000u;
        QTest::newRow("bomb that says its size") << testutil::zip(parts4) << u"文件解压后过大（“xl/worksheets/sheet1.xml”超过512 MB）"_s;
    }
    {
        std::vector<ZipPart> many = MiniXlsx().parts();
        // 10,001 empty entries on top of the default parts give the 10,007 in the message, so the
        // defaults number six and the cap is 10,000.
        for (int i = 0; i < 10'001; ++i)
            many.push_back({"x/" + QByteArray::number(i), QByteArray(), false});
        QTest::newRow("too many entries") << testutil::zip(many) << u"条目过多（10007个，最多可读10000个）"_s;
    }
    {
        auto parts = MiniXlsx().parts();
        parts.erase(parts.begin() + 3);  // xl/_rels/workbook.xml.rels
        QTest::newRow("no relationships of the workbook") << testutil::zip(parts) << u"找不到工作表“Sheet1”"_s;
        auto parts2 = MiniXlsx().parts();
        parts2.erase(parts2.begin() + 4);  // the sheet
        QTest::newRow("sheet part missing") << testutil::zip(parts2) << u"缺少“xl/worksheets/sheet1.xml”"_s;
    }
    // 32768 characters, one past the 32767 a cell holds.
    QTest::newRow("text longer than a cell holds")
        << oneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(32768, 'x') + "</t></is></c></row>")
        << u"单元格A1的文本超过了每格32767个字符的上限"_s;
}

void TestXlsx::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    // read(), not open(): these rows must be refused by the .xlsx reader itself.
    auto book = Workbook::read(file);
    QVERIFY(!book.ok());
    QVERIFY2(book.error().message.contains(message), qPrintable(book.error().message));
}

// The caps on what is inflated in all, below the defaults so that a test
// can reach them.
void TestXlsx::caps()
{
    const QByteArray file = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // With the default caps the same file reads.
    QVERIFY(detail::readXlsx(file).ok());
    detail::XlsxCaps total;
    // A total of 1000 inflated bytes is below what this file needs.
    total.zip.totalBytes = 1000;
    auto refused = detail::readXlsx(file, total);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().message.contains(u"文件解压后过大"_s), qPrintable(refused.error().message));
    detail::XlsxCaps entries;
    // Five entries are fewer than the package holds.
    entries.zip.entries = 5;
    refused = detail::readXlsx(file, entries);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().message.contains(u"条目过多"_s), qPrintable(refused.error().message));
    // Cells in all sheets, formatted empty ones among them.
    MiniXlsx two;
    // Four cells in all: A1 and the formatted empty B1 in the first sheet, A1 and B1 in the
    // second; the empty one counts toward the cap.
    two.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"0\"/></row>",
                  "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"};
    detail::XlsxCaps cells;
    cells.cells = 4;
    QVERIFY(detail::readXlsx(two.bytes(), cells).ok());
    // One under the count, so the read is refused.
    cells.cells = 3;
    refused = detail::readXlsx(two.bytes(), cells);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().message.contains(u"单元格过多"_s), qPrintable(refused.error().message));
    // A workbook part that lists more sheets than the container has entries.
    auto parts = two.parts();
    QByteArray& wb = testutil::part(parts, "xl/workbook.xml").data;
    // Each pass inserts one more sheet before </sheets>, all pointing at rId1; with the two
    // already there the workbook lists 11 sheets against a cap of 10 entries.
    for (int i = 0; i < 9; ++i)
        wb.replace("</sheets>", "<sheet name=\"c\" sheetId=\"9\" r:id=\"rId1\"/></sheets>");
    detail::XlsxCaps sheets;
    sheets.zip.entries = 10;
    refused = detail::readXlsx(testutil::zip(parts), sheets);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().message.contains(u"工作表过多"_s), qPrintable(refused.error().message));
}

// A workbook cut off anywhere reads as refused, never as a crash or a part
// of its cells.
void TestXlsx::cutShort()
{
    MiniXlsx x;
    x.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>"};
    x.sharedStrings = "<si><t>书名</t></si>";
    const QByteArray file = x.bytes();
    QVERIFY(Workbook::read(file).ok());
    // Every prefix, the empty one included, must be refused with a message.
    for (qsizetype n = 0; n < file.size(); ++n) {
        auto book = Workbook::read(QByteArrayView(file).first(n));
        QVERIFY2(!book.ok(), qPrintable(QString::number(n)));
        QVERIFY(!book.error().message.isEmpty());
    }
}

// Bytes flipped at random: refused or read, never a crash (the sanitizers
// watch this under ./test).
void TestXlsx::bitFlips()
{
    MiniXlsx x;
    x.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>42169</v></c></row>",
                "<row><c t=\"inlineStr\"><is><t>二</t></is></c></row>"};
    x.sharedStrings = "<si><t>书名</t></si>";
    x.styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-m-d\"/></numFmts><cellXfs><xf/><xf numFmtId=\"164\"/></cellXfs>";
    auto parts = x.parts();
    for (ZipPart& p : parts)
        p.deflate = false;  // flips then land in the XML as often as in the container
    const QByteArray file = testutil::zip(parts);
    // A fixed seed keeps the rounds reproducible.
    QRandomGenerator random(23);
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray bad = file;
        // Round i flips 1 + i % 4 bits: 1, 2, 3, 4, then again.
        for (int k = 0; k < 1 + i % 4; ++k)
            bad[random.bounded(bad.size())] ^= char(1 << random.bounded(8));
        auto book = Workbook::read(bad);
        if (!book.ok()) {
            QVERIFY(!book.error().message.isEmpty());
            continue;
        }
        ++read;
        for (int s = 0; s < book.value().sheetCount(); ++s)
            book.value().sheet(s).forEachCell([](int, int, const Cell& c) { (void)c.text(); });
    }
    // Some rounds must be refused, so the damage reaches data the reader checks.
    QVERIFY(read < 3000);
}

QTEST_GUILESS_MAIN(TestXlsx)
#include "test_xlsx.moc"
