// The workbook model: a new workbook's records, values and formats written
// and read back, ClearContents, derived formats, the format's limits, and
// saving an opened workbook with its untouched sheets and streams kept.
#include <QtTest>

#include "biff_test_util.h"
#include "cfb_test_util.h"
#include "sheets/cfb.h"
#include "sheets/string_pool.h"
#include "sheets/workbook.h"
#include "sheets/workbook_read.h"

#include <map>
#include <random>
#include <variant>

using namespace Qt::StringLiterals;
using namespace sheets;
using testutil::Bytes;
using testutil::fromHex;

namespace {

// Exercises the Workbook and Sheet API against the bytes it produces. reopen serialises a workbook
// with toBytes and parses it again with open; streamOf takes the BIFF workbook stream; model
// parses that stream into detail::WorkbookData for checks on XF tables and cell XF indices;
// substream cuts out one sheet's records by following the BOUNDSHEET positions. Inputs a new
// workbook cannot produce are assembled from records with testutil::BookSpec and buildStream, then
// opened with fromWorkbookStream. Each helper stops the whole run with qFatal on an error, where a
// QVERIFY would fail only one slot. OneWayDevice stands in for a sequential sink with a byte limit
// in the write-to-device tests.
Workbook reopen(const Workbook& book)
{
    auto bytes = book.toBytes();
    if (!bytes)
        qFatal("toBytes: %s", qPrintable(bytes.error().message));
    auto again = Workbook::open(bytes.value());
    if (!again)
        qFatal("open: %s", qPrintable(again.error().message));
    return std::move(again.value());
}

// Stops the whole run with qFatal if the stream cannot be produced, because every caller needs
// real bytes to go on.
QByteArray streamOf(const Workbook& book)
{
    auto s = book.workbookStream();
    if (!s)
        qFatal("workbookStream: %s", qPrintable(s.error().message));
    return s.value();
}

// Parses the stream with the internal reader so tests can see the XF table and each cell's XF
// index, which the public Cell does not show.
std::unique_ptr<detail::WorkbookData> model(const Workbook& book)
{
    auto d = detail::readWorkbookStream(streamOf(book));
    if (!d)
        qFatal("read: %s", qPrintable(d.error().message));
    return std::move(d.value());
}

// The substream of sheet `i` in a stream.
QByteArray substream(const QByteArray& stream, int i)
{
    // The first four bytes of each BOUNDSHEET are the sheet's position in the stream
    // (newWorkbookHead checks that a BOF sits there). The sheet's records are then re-encoded with
    // testutil::record into one byte string, so two saves can be compared byte for byte.
    std::vector<quint32> at;
    for (const auto& [id, data] : testutil::records(stream, 0, true)) {
        if (id == rec::kBoundSheet)
            at.push_back(biff::u32(data.constData()));
    }
    QByteArray out;
    for (const auto& [id, data] : testutil::records(stream, at[size_t(i)], true))
        out += testutil::record(id, data);
    return out;
}

// A device written from start to end only, that takes `limit` bytes and
// then refuses: a pipe, a full disk.
class OneWayDevice : public QIODevice {
public:
    // A limit of -1 means no limit. The device opens itself write-only, so it can be handed
    // straight to write().
    explicit OneWayDevice(qint64 limit = -1) : limit_(limit) { open(QIODevice::WriteOnly); }
    // Sequential, so the writer can only append; it cannot seek back to patch earlier bytes.
    bool isSequential() const override { return true; }
    QByteArray bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // A write that would pass the limit is refused whole, and nothing from it is kept. With a
        // limit of 100 and 60 bytes taken, a 50-byte write fails and bytes stays at 60. The error
        // string set here is what writeToDeviceThatFails looks for in the Status message.
        if (limit_ >= 0 && bytes.size() + len > limit_) {
            setErrorString(u"设备已满"_s);
            return -1;
        }
        bytes.append(data, len);
        return len;
    }

private:
    qint64 limit_;
};

}  // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void newWorkbookHead();
    void newWorkbookSheet();
    void valuesRoundTrip();
    void numbersReadAsText_data();
    void numbersReadAsText();
    void clearContentsKeepsFormats();
    void emptyTextEmptiesTheCell();
    void derivedFormatsKeepFontBorderFill();
    void derivedFormatsFromRowAndColumn();
    void columnWidths();
    void limits_data();
    void limits();
    void largestCellSaves();
    void untouchedSheetKeptByteForByte();
    void sharedStringsStayBounded();
    void otherStreamsKept();
    void readsDateSystemAndActiveSheet();
    void numbersInTheFilesFormats_data();
    void numbersInTheFilesFormats();
    void streamsBesideTheWorkbook_data();
    void streamsBesideTheWorkbook();
    void formulaResults();
    void clearingSharedFormulaAnchor();
    void writeToDeviceMatchesBytes();
    void writeToDeviceThatFails_data();
    void writeToDeviceThatFails();
    void saveReplacesFileWhole();
    void saveFailureIsReported();
    void cellsInAnyOrder();
    void stringPool();
};

// Checks a new workbook's globals: the exact record sequence, then selected payloads.
void TestWorkbook::newWorkbookHead()
{
    const QByteArray stream = streamOf(Workbook::createEmpty());
    const auto recs = testutil::records(stream, 0, true);
    std::vector<quint16> ids;
    for (const auto& r : recs)
        ids.push_back(r.first);
    std::vector<quint16> expected {
        rec::kBof,       rec::kInterfaceHdr, rec::kMms,          rec::kInterfaceEnd,  rec::kWriteAccess, rec::kCodePage,
        rec::kDsf,       rec::kTabId,        rec::kFnGroupCount, rec::kWindowProtect, rec::kProtect,     rec::kPassword,
        rec::kProt4Rev,  rec::kProt4RevPass, rec::kWindow1,      rec::kBackup,        rec::kHideObj,     rec::kDateMode,
        rec::kPrecision, rec::kRefreshAll,   rec::kBookBool};
    expected.insert(expected.end(), 5, rec::kFont);
    expected.insert(expected.end(), 8, rec::kFormat);
    expected.insert(expected.end(), 21, rec::kXf);
    expected.insert(expected.end(), 6, rec::kStyle);
    for (quint16 id : {rec::kUsesElfs, rec::kBoundSheet, rec::kCountry, rec::kSst, rec::kExtSst, rec::kEof})
        expected.push_back(id);
    // The whole id sequence must match, so adding, dropping or reordering any globals record fails
    // here.
    QCOMPARE(ids, expected);

    // Returns the payload of the nth record with this id, counting from 0, or an empty array when
    // there are fewer.
    auto data = [&](quint16 id, int nth = 0) {
        for (const auto& r : recs) {
            if (r.first == id && nth-- == 0)
                return r.second;
        }
        return QByteArray();
    };
    QCOMPARE(data(rec::kBof).left(4).toHex(), QByteArray("00060500"));  // BIFF8, globals
    QCOMPARE(data(rec::kCodePage).toHex(), QByteArray("b004"));         // 1200: UTF-16
    QCOMPARE(biff::u16(data(rec::kWindow1).constData() + 10), 0);       // active sheet
    QCOMPARE(data(rec::kDateMode).toHex(), QByteArray("0000"));         // 1900 date system
    // The built-in formats a Chinese installation writes.
    QList<int> formatIds;
    for (int i = 0; i < 8; ++i)
        formatIds << biff::u16(data(rec::kFormat, i).constData());
    // The eight FORMAT records must come in exactly this id order, not sorted.
    QCOMPARE(formatIds, (QList<int> {5, 6, 7, 8, 42, 41, 44, 43}));
    // XFs 0-14 and 16-20 are style formats, 15 is the default cell format;
    // each refers to an existing font (0-3 or 5).
    for (int i = 0; i < 21; ++i) {
        const QByteArray xf = data(rec::kXf, i);
        QCOMPARE(xf.size(), 20);
        const bool style = biff::u16(xf.constData() + rec::xf::typeAndParent) & rec::xf::kStyle;
        QCOMPARE(style, i != 15);
        const int font = biff::u16(xf.constData() + rec::xf::font);
        QVERIFY(font <= 3);
    }
    QCOMPARE(data(rec::kXf, 15).toHex(' '), fromHex("0000 0000 0100 20 00 00 00 00000000 00000000 C020").toHex(' '));
    // Normal is bound to XF 0.
    QCOMPARE(data(rec::kStyle, 4).toHex(), QByteArray("008000ff"));
    // SST and EXTSST of an empty table.
    QCOMPARE(data(rec::kSst).toHex(), QByteArray("0000000000000000"));
    QCOMPARE(data(rec::kExtSst).toHex(), QByteArray("0800"));
    // BOUNDSHEET points at the sheet's BOF.
    const QByteArray bs = data(rec::kBoundSheet);
    // The name follows the 4-byte stream position and two more bytes, hence reading from position
    // 6.
    const quint32 at = biff::u32(bs.constData());
    QCOMPARE(testutil::records(stream, at).front().first, rec::kBof);
    qsizetype pos = 6;
    QString name;
    QVERIFY(biff::readShortString(bs, pos, name));
    QCOMPARE(name, u"Sheet1"_s);
    // checkCellIndex returns an empty string when the cell index it checks is consistent, and a
    // description otherwise.
    QCOMPARE(testutil::checkCellIndex(stream), QString());
}

// A new sheet's substream must be exactly these records in this order, from BOF to EOF.
void TestWorkbook::newWorkbookSheet()
{
    const QByteArray sheet = substream(streamOf(Workbook::createEmpty()), 0);
    std::vector<quint16> ids;
    for (const auto& r : testutil::records(sheet))
        ids.push_back(r.first);
    const std::vector<quint16> expected {
        rec::kBof,       rec::kIndex,   rec::kCalcMode,         rec::kCalcCount,    rec::kRefMode,
        rec::kIteration, rec::kDelta,   rec::kSaveRecalc,       rec::kPrintHeaders, rec::kPrintGridlines,
        rec::kGridSet,   rec::kGuts,    rec::kDefaultRowHeight, rec::kWsBool,       rec::kHeader,
        rec::kFooter,    rec::kHCenter, rec::kVCenter,          rec::kDefColWidth,  rec::kDimensions,
        rec::kWindow2,   rec::kEof};
    QCOMPARE(ids, expected);
    QCOMPARE(testutil::records(sheet)[0].second.left(4).toHex(), QByteArray("00061000"));
}

// Writes titles, headers, a number, a date, a text-formatted number, leading-zero text and widths,
// then checks each after a save and reopen.
void TestWorkbook::valuesRoundTrip()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.activeSheet();
    QVERIFY(s.setText(1, 1, u"图书室所有书籍名册"_s).ok());
    QVERIFY(s.setHorizontalAlignment(1, 1, HAlign::Left).ok());
    const QStringList headers {u"条形码"_s, u"书名"_s, u"金额"_s, u"所有者"_s, u"数量"_s};
    for (int c = 1; c <= 5; ++c) {
        QVERIFY(s.setText(3, c, headers[c - 1]).ok());
        QVERIFY(s.setHorizontalAlignment(3, c, HAlign::Centre).ok());
    }
    QVERIFY(s.setNumber(4, 1, 9787111234567).ok());
    QVERIFY(s.setText(4, 2, u"《语文》"_s).ok());
    QVERIFY(s.setNumber(4, 3, 29.8).ok());
    QVERIFY(s.setNumberFormat(4, 4, u"yyyy-m-d"_s).ok());
    QVERIFY(s.setDate(4, 4, QDate(2015, 6, 14)).ok());
    QVERIFY(s.setNumberFormat(4, 5, u"@"_s).ok());
    QVERIFY(s.setNumber(4, 5, 3).ok());
    // Text made of digits with a leading zero stays text and keeps the zero.
    QVERIFY(s.setText(5, 1, u"0123456789"_s).ok());
    QVERIFY(s.setColumnWidth(1, 17).ok());
    QVERIFY(s.setColumnWidth(2, 20).ok());

    const Workbook again = reopen(book);
    QCOMPARE(again.sheetCount(), 1);
    const Sheet r = again.activeSheet();
    QCOMPARE(r.name(), u"Sheet1"_s);
    QCOMPARE(r.cell(1, 1).text(), u"图书室所有书籍名册"_s);
    QCOMPARE(r.cell(1, 1).alignment, HAlign::Left);
    for (int c = 1; c <= 5; ++c) {
        QCOMPARE(r.cell(3, c).text(), headers[c - 1]);
        QCOMPARE(r.cell(3, c).alignment, HAlign::Centre);
    }
    QCOMPARE(r.cell(2, 1).type, CellType::Empty);
    QCOMPARE(r.cell(4, 1).text(), u"9787111234567"_s);
    QCOMPARE(r.cell(4, 1).type, CellType::Number);
    QCOMPARE(r.cell(4, 2).text(), u"《语文》"_s);
    QCOMPARE(r.cell(4, 3).number, 29.8);
    // 2015-6-14 is serial 42169 in the 1900 date system, stored with the yyyy-m-d format set just
    // before it.
    QCOMPARE(r.cell(4, 4).number, 42169.0);
    QCOMPARE(r.cell(4, 4).numberFormat, u"yyyy-m-d"_s);
    QCOMPARE(r.cell(4, 4).text(), u"2015-6-14"_s);
    QCOMPARE(r.cell(4, 4).date(), QDate(2015, 6, 14));
    QCOMPARE(r.cell(4, 5).numberFormat, u"@"_s);
    QCOMPARE(r.cell(4, 5).text(), u"3"_s);
    QCOMPARE(r.cell(5, 1).text(), u"0123456789"_s);
    QCOMPARE(r.columnWidth(1), 17.0);
    QCOMPARE(r.columnWidth(2), 20.0);
    // Column 3 was never set and reads back at the default of 8 characters.
    QCOMPARE(r.columnWidth(3), 8.0);
    // The last row is 5 ("0123456789") and the last column 5 (the headers), counting from 1.
    QCOMPARE(r.lastRow(), 5);
    QCOMPARE(r.lastColumn(), 5);
    QCOMPARE(testutil::checkCellIndex(streamOf(again)), QString());
}

void TestWorkbook::numbersReadAsText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 12345.0 << u"12345"_s;
    QTest::newRow("ISBN") << 9787111234567.0 << u"9787111234567"_s;
    QTest::newRow("half") << 2.5 << u"2.5"_s;
    QTest::newRow("card number") << 10001.0 << u"10001"_s;
    QTest::newRow("beyond RK") << 1234567890.0 << u"1234567890"_s;
    QTest::newRow("price") << 15.6 << u"15.6"_s;
}

// A number must survive a save exactly, bit for bit, and its text must be the plain decimal form.
void TestWorkbook::numbersReadAsText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    Workbook book = Workbook::createEmpty();
    QVERIFY(book.sheet(0).setNumber(2, 2, value).ok());
    const Cell c = reopen(book).sheet(0).cell(2, 2);
    QCOMPARE(c.number, value);
    QCOMPARE(c.text(), text);
}

// Sets values with formats, saves and reopens, clears rows 1-5000 and columns 1-52, and checks
// that values outside the rectangle, formats inside it and the widths all survive.
void TestWorkbook::clearContentsKeepsFormats()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    QVERIFY(s.setNumberFormat(4, 4, u"yyyy-m-d"_s).ok());
    QVERIFY(s.setDate(4, 4, QDate(2015, 6, 14)).ok());
    QVERIFY(s.setHorizontalAlignment(4, 2, HAlign::Centre).ok());
    QVERIFY(s.setText(4, 2, u"居中"_s).ok());
    QVERIFY(s.setText(4, 3, u"plain"_s).ok());
    QVERIFY(s.setText(5001, 1, u"below the range"_s).ok());
    QVERIFY(s.setText(1, 53, u"right of AZ"_s).ok());
    QVERIFY(s.setColumnWidth(2, 20).ok());
    // Clearing acts on a workbook parsed from saved bytes, not on the one built in memory.
    Workbook opened = reopen(book);
    Sheet t = opened.sheet(0);
    QVERIFY(t.clearContents(1, 1, 5000, 52).ok());
    for (int c = 2; c <= 4; ++c)
        QVERIFY(t.cell(4, c).isEmpty());
    QCOMPARE(t.cell(4, 4).numberFormat, u"yyyy-m-d"_s);
    QCOMPARE(t.cell(4, 2).alignment, HAlign::Centre);
    // Row 5001 and column 53 are just outside the cleared rectangle, so both values remain.
    QCOMPARE(t.cell(5001, 1).text(), u"below the range"_s);
    QCOMPARE(t.cell(1, 53).text(), u"right of AZ"_s);

    // A value written later into the cleared, formatted cell takes its format.
    QVERIFY(t.setNumber(4, 4, 29.8).ok());
    const Workbook last = reopen(opened);
    const Sheet u = last.sheet(0);
    QCOMPARE(u.cell(4, 4).numberFormat, u"yyyy-m-d"_s);
    QCOMPARE(u.cell(4, 4).number, 29.8);
    QCOMPARE(u.cell(4, 2).alignment, HAlign::Centre);
    QVERIFY(u.cell(4, 2).isEmpty());
    QVERIFY(u.cell(4, 3).isEmpty());
    QCOMPARE(u.columnWidth(2), 20.0);
    QCOMPARE(u.cell(5001, 1).text(), u"below the range"_s);
}

// An empty QString removes the cell's value rather than storing an empty text, both in memory and
// after a save.
void TestWorkbook::emptyTextEmptiesTheCell()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    QVERIFY(s.setText(2, 1, u"x"_s).ok());
    QVERIFY(s.setText(2, 1, QString()).ok());
    QVERIFY(s.cell(2, 1).isEmpty());
    QVERIFY(reopen(book).sheet(0).cell(2, 1).isEmpty());
}

void TestWorkbook::derivedFormatsKeepFontBorderFill()
{
    // XF 21: font 2, thin borders all round, a solid yellow fill, right-aligned.
    const QByteArray customXf = fromHex("0200 0000 0100 23 00 00 3C 11110000 00000000 0D20");
    testutil::BookSpec spec;
    spec.extraGlobals = testutil::record(rec::kXf, customXf);
    QByteArray body;
    // Three BLANK cells at row 0, columns 0-2, all using XF 21.
    body += testutil::record(rec::kBlank, Bytes().u16(0).u16(0).u16(21));
    body += testutil::record(rec::kBlank, Bytes().u16(0).u16(1).u16(21));
    body += testutil::record(rec::kBlank, Bytes().u16(0).u16(2).u16(21));
    spec.sheets.push_back({u"S"_s, body});
    auto opened = Workbook::fromWorkbookStream(testutil::buildStream(spec));
    QVERIFY(opened.ok());
    Sheet s = opened.value().sheet(0);
    QCOMPARE(s.cell(1, 1).alignment, HAlign::Right);
    QVERIFY(s.setNumberFormat(1, 1, u"@"_s).ok());
    QVERIFY(s.setNumberFormat(1, 2, u"@"_s).ok());
    QVERIFY(s.setHorizontalAlignment(1, 3, HAlign::Centre).ok());
    const auto d = model(opened.value());
    QCOMPARE(d->xfs.size(), size_t(24));  // 21 defaults + ours + two derived, the "@" one shared
    const auto& sheet = d->sheets[0];
    // findCell takes 0-based row and column, unlike the 1-based Sheet API.
    const quint16 a = sheet.findCell(0, 0)->xf, b = sheet.findCell(0, 1)->xf, c = sheet.findCell(0, 2)->xf;
    QCOMPARE(a, b);
    // A and B get the same derived XF, since both asked for "@"; C gets a different one, and none
    // of them is still XF 21.
    QVERIFY(a != 21 && c != 21 && a != c);
    const QByteArray derivedText(d->xfs[a].data(), 20), derivedCentre(d->xfs[c].data(), 20);
    // Only the number format (id 49 and its "used" bit) changed.
    QCOMPARE(derivedText.toHex(' '), fromHex("0200 3100 0100 23 00 00 3C 11110000 00000000 0D20").toHex(' '));
    // Only the alignment changed (centre, and the alignment "used" bit).
    QCOMPARE(derivedCentre.toHex(' '), fromHex("0200 0000 0100 22 00 00 3C 11110000 00000000 0D20").toHex(' '));
    // Changing the number format leaves the cell's right alignment, inherited from XF 21,
    // unchanged.
    QCOMPARE(opened.value().sheet(0).cell(1, 1).numberFormat, u"@"_s);
    QCOMPARE(opened.value().sheet(0).cell(1, 1).alignment, HAlign::Right);
}

void TestWorkbook::derivedFormatsFromRowAndColumn()
{
    // Row 2 carries XF 21 (right-aligned); column C carries XF 22 (format 10, 0.00%).
    testutil::BookSpec spec;
    spec.extraGlobals = testutil::record(rec::kXf, fromHex("0000 0000 0100 23 00 00 10 00000000 00000000 C020"))
                        + testutil::record(rec::kXf, fromHex("0000 0A00 0100 20 00 00 04 00000000 00000000 C020"));
    QByteArray body;
    // COLINFO for 0-based column 2 (C), width 3000, XF 22.
    body += testutil::record(rec::kColInfo, Bytes().u16(2).u16(2).u16(3000).u16(22).u16(0).u16(0));
    // ROW for 0-based row 1 (row 2), using XF 21.
    body += testutil::record(rec::kRow, Bytes().u16(1).u16(0).u16(0).u16(255).u16(0).u16(0).u16(0x0180).u16(21));
    spec.sheets.push_back({u"S"_s, body});
    auto opened = Workbook::fromWorkbookStream(testutil::buildStream(spec));
    QVERIFY(opened.ok());
    Sheet s = opened.value().sheet(0);
    // E2 has no record of its own, so it takes the row's format. C5 likewise takes the column's.
    QCOMPARE(s.cell(2, 5).alignment, HAlign::Right);  // from the row
    QCOMPARE(s.cell(5, 3).numberFormatId, 10);        // from the column
    QVERIFY(s.setNumberFormat(2, 5, u"@"_s).ok());
    QVERIFY(s.setHorizontalAlignment(5, 3, HAlign::Left).ok());
    // C6 also has no cell record, so the new number takes column C's number format, id 10.
    QVERIFY(s.setNumber(6, 3, 0.5).ok());  // a new value takes the column's format
    const Workbook again = reopen(opened.value());
    const Sheet t = again.sheet(0);
    QCOMPARE(t.cell(2, 5).numberFormat, u"@"_s);
    QCOMPARE(t.cell(2, 5).alignment, HAlign::Right);
    QCOMPARE(t.cell(5, 3).alignment, HAlign::Left);
    QCOMPARE(t.cell(5, 3).numberFormatId, 10);
    QCOMPARE(t.cell(6, 3).numberFormatId, 10);
    // 3000/256 is about 11.72 characters; the width is kept in the file's units, not rounded.
    QCOMPARE(t.columnWidth(3), 3000 / 256.0);
}

// Nine widths plus a zero width at column 200. On reading, every set column comes back, in column
// order.
void TestWorkbook::columnWidths()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    const QList<int> widths {17, 20, 8, 12, 7, 7, 6, 13, 21};
    for (int c = 1; c <= widths.size(); ++c)
        QVERIFY(s.setColumnWidth(c, widths[c - 1]).ok());
    QVERIFY(s.setColumnWidth(200, 0).ok());
    const Workbook again = reopen(book);
    const auto got = again.sheet(0).columnWidths();
    QCOMPARE(got.size(), size_t(10));
    for (int c = 1; c <= widths.size(); ++c)
        QCOMPARE(got[size_t(c - 1)].characters, double(widths[c - 1]));
    QCOMPARE(got.back().column, 200);
    QCOMPARE(got.back().characters, 0.0);
    // Equal neighbours share one COLINFO record.
    int colinfos = 0;
    for (const auto& r : testutil::records(substream(streamOf(again), 0)))
        colinfos += r.first == rec::kColInfo;
    // Columns 5 and 6 are both 7, so they share a record: nine set columns give eight records,
    // plus one for column 200, making nine.
    QCOMPARE(colinfos, 9);
}

// The sheet's bounds are 65536 rows, 256 columns and 32767 characters of text, each tested at the
// limit and one past it; row 0 is outside too.
void TestWorkbook::limits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::newRow("last row") << 65536 << 1 << 1 << true;
    QTest::newRow("row beyond") << 65537 << 1 << 1 << false;
    QTest::newRow("row 0") << 0 << 1 << 1 << false;
    QTest::newRow("last column") << 1 << 256 << 1 << true;
    QTest::newRow("column beyond") << 1 << 257 << 1 << false;
    QTest::newRow("longest text") << 1 << 1 << 32767 << true;
    QTest::newRow("text too long") << 1 << 1 << 32768 << false;
}

void TestWorkbook::limits()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, length);
    QFETCH(bool, ok);
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    const QString text(length, u'字');
    const Status st = s.setText(row, col, text);
    QCOMPARE(st.ok(), ok);
    if (!ok) {
        QVERIFY(!st.error().message.isEmpty());
        // The length-1 rows are the ones that fail because of their place, so every other kind of
        // change to that place must fail as well, including a clear whose far corner is there.
        if (length == 1) {  // a place outside the sheet refuses every change
            QVERIFY(!s.setNumber(row, col, 1).ok());
            QVERIFY(!s.setNumberFormat(row, col, u"@"_s).ok());
            QVERIFY(!s.setHorizontalAlignment(row, col, HAlign::Left).ok());
            QVERIFY(!s.clearContents(1, 1, row, col).ok());
        }
    }
    const Workbook again = reopen(book);
    if (ok)
        QCOMPARE(again.sheet(0).cell(row, col).text(), text);
    else
        QCOMPARE(again.sheet(0).lastRow(), 0);
}

// Sets the last cell and the longest text, checks that several out-of-range values are refused,
// then checks that the file saves and reads back.
void TestWorkbook::largestCellSaves()
{
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    QVERIFY(s.setNumber(65536, 256, 1).ok());
    QVERIFY(s.setText(1, 1, QString(32767, u'x')).ok());
    // Column 257, a width of 256 characters, a NaN and a date before 1900-1-1 are each refused.
    QVERIFY(!s.setColumnWidth(257, 10).ok());
    QVERIFY(!s.setColumnWidth(1, 256).ok());
    QVERIFY(!s.setNumber(1, 2, std::nan("")).ok());
    QVERIFY(!s.setDate(1, 2, QDate(1899, 12, 31)).ok());
    const Workbook again = reopen(book);
    QCOMPARE(again.sheet(0).cell(65536, 256).text(), u"1"_s);
    QCOMPARE(again.sheet(0).cell(1, 1).text().size(), 32767);
    QCOMPARE(testutil::checkCellIndex(streamOf(again)), QString());
}

// A sheet no one touches must be written back with the same bytes even when edits to another sheet
// change its position in the stream.
void TestWorkbook::untouchedSheetKeptByteForByte()
{
    testutil::BookSpec spec;
    spec.sst = {Bytes().u32(2).u32(2).raw(fromHex("0300 00 616263 0200 01 2D4E 8765"))};
    spec.sheets.push_back({u"导出"_s, testutil::labelSst(0, 0, 0)});
    // Going by the reads at the end, string 0 is "abc" and string 1 is "中文".
    spec.sheets.push_back({u"其他"_s, testutil::labelSst(0, 0, 1) + testutil::labelSst(40, 3, 0)});
    auto first = Workbook::fromWorkbookStream(testutil::buildStream(spec));
    QVERIFY(first.ok());
    // A first save gives both sheets a row block index.
    QVERIFY(first.value().sheet(0).setNumber(2, 1, 1).ok());
    QVERIFY(first.value().sheet(1).setNumber(2, 1, 2).ok());
    const QByteArray before = streamOf(first.value());
    QCOMPARE(testutil::checkCellIndex(before), QString());

    auto opened = Workbook::fromWorkbookStream(before);
    QVERIFY(opened.ok());
    Sheet s = opened.value().sheet(0);
    QVERIFY(s.clearContents(1, 1, 5000, 52).ok());
    for (int r = 1; r <= 3000; ++r)  // enough new strings to move the other sheet
        QVERIFY(s.setText(r, 1, u"新的字符串%1"_s.arg(r)).ok());
    const QByteArray after = streamOf(opened.value());
    QCOMPARE(testutil::checkCellIndex(after), QString());

    // The other sheet is the same bytes, apart from the stream positions in
    // its INDEX, which moved with it.
    const QByteArray a = substream(before, 1), b = substream(after, 1);
    // Same length but at least one different byte, which shows the sheet really moved and its
    // INDEX positions were rewritten.
    QCOMPARE(a.size(), b.size());
    qsizetype diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff += a[i] != b[i];
    QVERIFY(diff > 0);
    const auto ra = testutil::records(a), rb = testutil::records(b);
    QCOMPARE(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        QCOMPARE(ra[i].first, rb[i].first);
        // Apart from INDEX, each record's payload must be identical.
        if (ra[i].first != rec::kIndex)
            QCOMPARE(ra[i].second, rb[i].second);
    }
    const Workbook again = reopen(opened.value());
    QCOMPARE(again.sheet(1).cell(1, 1).text(), u"中文"_s);
    QCOMPARE(again.sheet(1).cell(41, 4).text(), u"abc"_s);
    QCOMPARE(again.sheet(1).cell(2, 1).text(), u"2"_s);
    QCOMPARE(again.sheet(0).cell(3000, 1).text(), u"新的字符串3000"_s);
    QVERIFY(again.sheet(0).cell(2, 1).text() == u"新的字符串2"_s);
}

// Five rounds of clear, write 500 rows, save and reopen on one workbook. After the first round,
// the stream may never grow by 1024 bytes or more.
void TestWorkbook::sharedStringsStayBounded()
{
    // Exporting again and again into one workbook reuses the places of the
    // strings it cleared, so the file does not grow with every export.
    Workbook book = Workbook::createEmpty();
    qsizetype firstSize = 0;
    for (int round = 0; round < 5; ++round) {
        Sheet s = book.sheet(0);
        QVERIFY(s.clearContents(1, 1, 5000, 52).ok());
        for (int r = 1; r <= 500; ++r)
            QVERIFY(s.setText(r, 1, u"第%1次导出的第%2行"_s.arg(round).arg(r)).ok());
        // Reopening each round makes the next clear act on strings loaded from the file, the case
        // where their places must be reused.
        book = reopen(book);
        const qsizetype size = streamOf(book).size();
        if (round == 0)
            firstSize = size;
        QVERIFY2(size < firstSize + 1024, qPrintable(u"%1 vs %2"_s.arg(size).arg(firstSize)));
        QCOMPARE(book.sheet(0).cell(500, 1).text(), u"第%1次导出的第500行"_s.arg(round));
    }
}

// Builds a compound file with a workbook and a SummaryInformation stream, edits the workbook, and
// checks that the other stream comes back byte for byte.
void TestWorkbook::otherStreamsKept()
{
    CompoundFile cf;
    cf.setStream(u"Workbook"_s, streamOf(Workbook::createEmpty()));
    // The length is given explicitly because the bytes contain NULs; the char* constructor alone
    // would stop at the first one.
    const QByteArray summary = QByteArray("\xFE\xFF\x00\x00summary", 11);
    cf.setStream(u"\u0005SummaryInformation"_s, summary);
    auto file = cf.write();
    QVERIFY(file.ok());
    auto book = Workbook::open(file.value());
    QVERIFY(book.ok());
    QVERIFY(book.value().sheet(0).setText(1, 1, u"x"_s).ok());
    auto saved = book.value().toBytes();
    QVERIFY(saved.ok());
    auto back = CompoundFile::read(saved.value());
    QVERIFY(back.ok());
    QVERIFY(back.value().stream(u"\u0005SummaryInformation"_s));
    QCOMPARE(*back.value().stream(u"\u0005SummaryInformation"_s), summary);
    QVERIFY(back.value().stream(u"Workbook"_s)->size() >= 4096);
}

// A 1904-system workbook whose active tab is the second sheet: the reader must report both and
// read dates in that system.
void TestWorkbook::readsDateSystemAndActiveSheet()
{
    testutil::BookSpec spec;
    spec.date1904 = true;
    spec.activeTab = 1;
    spec.extraGlobals = testutil::record(rec::kFormat, Bytes().u16(164).u16(8).u8(0).latin(u"yyyy-m-d"_s))
                        + testutil::record(rec::kXf, fromHex("0000 A400 0100 20 00 00 04 00000000 00000000 C020"));
    spec.sheets.push_back({u"A"_s, {}});
    // Sheet B holds serial 40707 under XF 21, the yyyy-m-d format added above. In the 1904 system
    // that is 2015-6-14, 1462 days less than the 1900 serial 42169.
    spec.sheets.push_back({u"B"_s, testutil::record(rec::kNumber, Bytes().u16(0).u16(0).u16(21).f64(40707))});
    auto book = Workbook::fromWorkbookStream(testutil::buildStream(spec));
    QVERIFY(book.ok());
    QVERIFY(book.value().uses1904DateSystem());
    QCOMPARE(book.value().activeSheetIndex(), 1);
    QCOMPARE(book.value().activeSheet().name(), u"B"_s);
    QCOMPARE(book.value().activeSheet().cell(1, 1).text(), u"2015-6-14"_s);
    QVERIFY(book.value().activeSheet().setDate(2, 1, QDate(2015, 6, 14)).ok());
    // setDate writes the serial of the workbook's own date system, 40707 rather than 42169.
    QCOMPARE(book.value().activeSheet().cell(2, 1).number, 40707.0);
}

void TestWorkbook::numbersInTheFilesFormats_data()
{
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QString>("format");  // the file's FORMAT for the id; none when empty
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 12.5 / 24, the fraction of a day at 12:30.
    const double halfPastTwelve = 0.5208333333333334;
    // Gnumeric numbers its own formats from 50, among the built-in date ids.
    QTest::newRow("file's 50: #,##0.000") << 50 << u"#,##0.000"_s << false << 2.5 << u"2.5"_s;
    QTest::newRow("file's 51: 0.0%") << 51 << u"0.0%"_s << false << 0.125 << u"0.125"_s;
    QTest::newRow("file's 52: a date") << 52 << u"yyyy-m-d"_s << false << 42169.0 << u"2015-6-14"_s;
    // With no FORMAT record for id 50, the id is taken as a built-in date-and-time format: 2.5 is
    // day 2 plus half a day, shown as 1900-1-2 12:00:00.
    QTest::newRow("built-in 50") << 50 << QString() << false << 2.5 << u"1900-1-2 12:00:00"_s;
    QTest::newRow("time") << 164 << u"h:mm"_s << false << halfPastTwelve << u"12:30:00"_s;
    QTest::newRow("1904: time") << 164 << u"h:mm"_s << true << halfPastTwelve << u"12:30:00"_s;
    QTest::newRow("1904: built-in time") << 20 << QString() << true << halfPastTwelve << u"12:30:00"_s;
    // 40707.5 in the 1904 system is noon on 2015-6-14.
    QTest::newRow("1904: date and time") << 164 << u"yyyy-m-d h:mm"_s << true << 40707.5 << u"2015-6-14 12:00:00"_s;
}

void TestWorkbook::numbersInTheFilesFormats()
{
    QFETCH(int, formatId);
    QFETCH(QString, format);
    QFETCH(bool, date1904);
    QFETCH(double, value);
    QFETCH(QString, text);
    testutil::BookSpec spec;
    spec.date1904 = date1904;
    // The FORMAT record is added only when the row supplies a format string; otherwise the id
    // stands alone, as a built-in id.
    if (!format.isEmpty())
        spec.extraGlobals += testutil::record(rec::kFormat,
                                              Bytes().u16(formatId).u16(int(format.size())).u8(0).latin(format));
    // XF 21: the default cell format with that number format.
    spec.extraGlobals += testutil::record(
        rec::kXf, Bytes().u16(0).u16(formatId).u16(0x0001).u8(0x20).u8(0).u8(0).u8(0x04).u32(0).u32(0).u16(0x20C0));
    spec.sheets.push_back({u"S"_s, testutil::record(rec::kNumber, Bytes().u16(0).u16(0).u16(21).f64(value))});
    auto book = Workbook::fromWorkbookStream(testutil::buildStream(spec));
    QVERIFY2(book.ok(), cfbtest::errorOf(book).constData());
    QCOMPARE(book.value().sheet(0).cell(1, 1).text(), text);
    // The same text must come out after a save and reopen, so the formats and the date flag are
    // written back as well as read.
    QCOMPARE(reopen(book.value()).sheet(0).cell(1, 1).text(), text);
}

// Each row gives the input streams and the stream names the saved file must have.
void TestWorkbook::streamsBesideTheWorkbook_data()
{
    // Streams as "name:kind", kind 8 for our BIFF8 workbook, 5 for an Excel
    // 5.0/95 one, x for other bytes; and the streams of the saved file, the
    // workbook spelt as Excel spells it.
    QTest::addColumn<QStringList>("streams");
    QTest::addColumn<QStringList>("saved");
    const QString summary = u"\u0005SummaryInformation"_s;
    // Saved as "97 and 5.0/95": an old copy beside the workbook.
    QTest::newRow("Workbook and Book") << QStringList {u"Workbook:8"_s, u"Book:5"_s, summary + u":x"_s}
                                       << QStringList {u"Workbook"_s, summary};
    QTest::newRow("WorkBook and Book") << QStringList {u"WorkBook:8"_s, u"Book:5"_s} << QStringList {u"Workbook"_s};
    QTest::newRow("WORKBOOK") << QStringList {u"WORKBOOK:8"_s} << QStringList {u"Workbook"_s};
    QTest::newRow("Workbook and BOOK") << QStringList {u"Workbook:8"_s, u"BOOK:5"_s} << QStringList {u"Workbook"_s};
    // BIFF8 where Excel 5.0/95 keep theirs: the BOF decides.
    QTest::newRow("BIFF8 in Book") << QStringList {u"Book:8"_s} << QStringList {u"Workbook"_s};
    QTest::newRow("BIFF8 in BOOK") << QStringList {u"BOOK:8"_s, summary + u":x"_s}
                                   << QStringList {u"Workbook"_s, summary};
}

void TestWorkbook::streamsBesideTheWorkbook()
{
    QFETCH(QStringList, streams);
    QFETCH(QStringList, saved);
    Workbook old = Workbook::createEmpty();
    QVERIFY(old.sheet(0).setText(1, 1, u"旧"_s).ok());
    // A minimal Excel 5.0/95-style stream: a BOF with version 0x0500, then EOF.
    const QByteArray biff5 = testutil::record(rec::kBof, Bytes().u16(0x0500).u16(5).u16(0).u16(0))
                             + testutil::record(rec::kEof, {});
    CompoundFile cf;
    for (const QString& s : streams) {
        const QString kind = s.section(u':', -1);
        // The name is everything before the last colon, and the kind is what follows it.
        cf.setStream(s.section(u':', 0, -2), kind == u"8"_s   ? streamOf(old)
                                             : kind == u"5"_s ? biff5
                                                              : QByteArray("other bytes"));
    }
    // Whatever the input's spelling or layout, the BIFF8 copy holding "旧" is the one opened.
    auto opened = Workbook::open(cf.write().value());
    QVERIFY2(opened.ok(), cfbtest::errorOf(opened).constData());
    QCOMPARE(opened.value().sheet(0).cell(1, 1).text(), u"旧"_s);
    QVERIFY(opened.value().sheet(0).setText(1, 1, u"新"_s).ok());

    // One workbook in the saved file, the changed one.
    const QByteArray file = opened.value().toBytes().value();
    auto back = CompoundFile::read(file);
    QVERIFY(back.ok());
    QStringList names;
    for (const CompoundFile::Entry& e : back.value().root().children)
        names << e.name;
    names.sort();
    saved.sort();
    // Sorted on both sides, so the stream order does not matter. Any old "Book" stream is gone,
    // other streams stay, and the workbook is saved as "Workbook".
    QCOMPARE(names, saved);
    QCOMPARE(Workbook::open(file).value().sheet(0).cell(1, 1).text(), u"新"_s);
}

void TestWorkbook::formulaResults()
{
    // A FORMULA record with XF 15, the given 8-byte cached result, and the three-byte expression
    // the comment describes.
    auto formula = [](int row, int col, const QByteArray& value) {
        // =1 (one PtgInt), with the given cached result.
        return testutil::record(
            rec::kFormula, Bytes().u16(row).u16(col).u16(15).raw(value).u16(0).u32(0).u16(3).raw(fromHex("1E0100")));
    };
    QByteArray body;
    body += formula(0, 0, Bytes().f64(2.5));
    // This cached result is followed by a STRING record carrying the text.
    body += formula(1, 0, fromHex("0000 0000 0000 FFFF"));
    body += testutil::record(rec::kString, Bytes().u16(5).u8(1).utf16(u"公式的结果"_s));
    body += formula(2, 0, fromHex("0100 0100 0000 FFFF"));
    body += formula(3, 0, fromHex("0200 0700 0000 FFFF"));
    // The checks below expect this cell to read as an empty text cell.
    body += formula(4, 0, fromHex("0300 0000 0000 FFFF"));
    auto book = Workbook::fromWorkbookStream(testutil::oneSheet(body));
    QVERIFY(book.ok());
    const Sheet s = book.value().sheet(0);
    QCOMPARE(s.cell(1, 1).text(), u"2.5"_s);
    QVERIFY(s.cell(1, 1).formula);
    QCOMPARE(s.cell(2, 1).text(), u"公式的结果"_s);
    QCOMPARE(s.cell(3, 1).text(), u"TRUE"_s);
    QCOMPARE(s.cell(4, 1).text(), u"#DIV/0!"_s);
    QCOMPARE(s.cell(5, 1).type, CellType::Text);
    QCOMPARE(s.cell(5, 1).text(), QString());
    // Rewritten with its sheet, a formula stays a formula with its result.
    QVERIFY(book.value().sheet(0).setText(10, 1, u"x"_s).ok());
    const Workbook again = reopen(book.value());
    QVERIFY(again.sheet(0).cell(2, 1).formula);
    QCOMPARE(again.sheet(0).cell(2, 1).text(), u"公式的结果"_s);
    QCOMPARE(again.sheet(0).cell(4, 1).text(), u"#DIV/0!"_s);
}

void TestWorkbook::clearingSharedFormulaAnchor()
{
    // B1:B3 share one formula anchored in B1; clearing B1 takes the shared
    // formula with it, so B2 and B3 keep their last results as values.
    auto exp = [](int row, double cached) {
        return testutil::record(
            rec::kFormula,
            Bytes().u16(row).u16(1).u16(15).f64(cached).u16(0x0008).u32(0).u16(5).raw(fromHex("01 0000 0100")));
    };
    // B1's formula is the anchor, with SHRFMLA right after it; B2 and B3 point back at it.
    QByteArray body = exp(0, 1) + testutil::record(rec::kShrFmla, fromHex("0000 0200 0101 0000 0300 1E0100"))
                      + exp(1, 2) + exp(2, 3);
    auto book = Workbook::fromWorkbookStream(testutil::oneSheet(body));
    QVERIFY(book.ok());
    Sheet s = book.value().sheet(0);
    QCOMPARE(s.cell(3, 2).text(), u"3"_s);
    // Row 1, columns 1-2, covers B1, the anchor.
    QVERIFY(s.clearContents(1, 1, 1, 2).ok());
    const Workbook again = reopen(book.value());
    QVERIFY(again.sheet(0).cell(1, 2).isEmpty());
    QCOMPARE(again.sheet(0).cell(2, 2).text(), u"2"_s);
    QVERIFY(!again.sheet(0).cell(2, 2).formula);
    QCOMPARE(again.sheet(0).cell(3, 2).text(), u"3"_s);
    // No SHRFMLA and no FORMULA remain anywhere: B2 and B3 became plain numbers holding their
    // cached results.
    for (const auto& r : testutil::records(streamOf(again)))
        QVERIFY(r.first != rec::kShrFmla && r.first != rec::kFormula);
}

void TestWorkbook::writeToDeviceMatchesBytes()
{
    // Large enough for the regular streams of the compound file, with a
    // second stream beside the workbook.
    Workbook book = Workbook::createEmpty();
    // 3000 rows make the workbook stream large enough for the regular streams, as the comment
    // above intends.
    for (int r = 1; r <= 3000; ++r)
        QVERIFY(book.sheet(0).setText(r, 1, u"第%1行"_s.arg(r)).ok());
    CompoundFile cf;
    cf.setStream(u"Workbook"_s, streamOf(book));
    cf.setStream(u"\u0005SummaryInformation"_s, QByteArray(5000, 'x'));
    auto opened = Workbook::open(cf.write().value());
    QVERIFY(opened.ok());
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(opened.value().write(device).ok());
    // Writing to a device must give exactly the bytes toBytes gives.
    QCOMPARE(device.data(), opened.value().toBytes().value());
}

void TestWorkbook::writeToDeviceThatFails_data()
{
    // The workbook goes to the device as it is made, in pieces of 256 KB:
    // a device that stops taking bytes before the head, in the first piece
    // of the workbook or in a later one.
    QTest::addColumn<qint64>("limit");
    QTest::newRow("nothing taken") << qint64(0);
    QTest::newRow("in the head") << qint64(100);
    QTest::newRow("in the first piece") << qint64(4096);
    QTest::newRow("in a later piece") << qint64(900'000);
    // -2 is not a limit: the test turns it into the file size minus one, so only the last byte is
    // refused.
    QTest::newRow("all but the end") << qint64(-2);
}

void TestWorkbook::writeToDeviceThatFails()
{
    QFETCH(qint64, limit);
    Workbook book = Workbook::createEmpty();
    // 20,000 rows of text and two numbers, a workbook large enough for the limits above to fall in
    // the head, the first piece or a later one.
    for (int r = 1; r <= 20000; ++r) {
        QVERIFY(book.sheet(0).setText(r, 1, u"第%1行"_s.arg(r)).ok());
        QVERIFY(book.sheet(0).setNumber(r, 2, r * 1.5).ok());
        QVERIFY(book.sheet(0).setNumber(r, 3, 1.0 / r).ok());
    }
    const QByteArray whole = book.toBytes().value();
    // A device that takes everything gets the bytes toBytes() gives.
    OneWayDevice all;
    QVERIFY(book.write(all).ok());
    QCOMPARE(all.bytes, whole);
    OneWayDevice device(limit == -2 ? whole.size() - 1 : limit);
    const Status st = book.write(device);
    QVERIFY(!st.ok());
    // The device's own error string has to reach the Status message.
    QVERIFY2(st.error().message.contains(u"设备已满"_s), qPrintable(st.error().message));
}

// Saves the same path twice and checks that the second content wins.
void TestWorkbook::saveReplacesFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"导出查询结果.xls"_s);
    Workbook book = Workbook::createEmpty();
    QVERIFY(book.sheet(0).setText(1, 1, u"第一次"_s).ok());
    QVERIFY(book.save(path).ok());
    QVERIFY(book.sheet(0).setText(1, 1, u"第二次"_s).ok());
    QVERIFY(book.save(path).ok());
    auto back = Workbook::openFile(path);
    QVERIFY(back.ok());
    QCOMPARE(back.value().sheet(0).cell(1, 1).text(), u"第二次"_s);
    // Hidden files are listed too, so any temporary or backup file left beside the target would
    // fail this check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"导出查询结果.xls"_s});
}

// The expected messages are checked by Chinese substrings: one for a failed save, another for a
// file not found.
void TestWorkbook::saveFailureIsReported()
{
    QTemporaryDir dir;
    Workbook book = Workbook::createEmpty();
    const Status st = book.save(dir.filePath(u"no such folder/x.xls"_s));
    QVERIFY(!st.ok());
    QVERIFY(st.error().message.contains(u"无法保存"_s));
    // A folder in the file's place: the save fails and the folder stays.
    QVERIFY(QDir(dir.path()).mkdir(u"taken.xls"_s));
    QVERIFY(!book.save(dir.filePath(u"taken.xls"_s)).ok());
    // A failed save must leave the folder in place, not delete it to make room.
    QVERIFY(QFileInfo(dir.filePath(u"taken.xls"_s)).isDir());
    auto missing = Workbook::openFile(dir.filePath(u"missing.xls"_s));
    QVERIFY(!missing.ok());
    QVERIFY(missing.error().message.contains(u"找不到"_s));
}

// 6000 random operations on a 120 × 40 area. expected keeps the last value written to each cell
// and is checked before and after a save.
void TestWorkbook::cellsInAnyOrder()
{
    // Cells written in no order (rows and columns backwards, over each
    // other, a range cleared in between), with texts handed in again as the
    // same QString or as an equal one, and numbers RK holds and numbers it
    // does not: every cell reads back as last written, before saving and
    // after.
    std::mt19937 rng(12);
    const QStringList words {u"语文"_s, u"数学"_s, u"abc"_s, u"《红楼梦》"_s, u"x"_s};
    const std::vector<double> numbers {0, -0.0, 1, -7, 29.8, 1.0 / 3, 9787111234567, 536870912, 1e-300, 42169.25};
    using Value = std::variant<QString, double>;
    std::map<std::pair<int, int>, Value> expected;
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    for (int i = 0; i < 6000; ++i) {
        const int row = 1 + int(rng() % 120), column = 1 + int(rng() % 40);
        switch (rng() % 4) {
        case 0: {
            // A reference into words, so the very same QString object is handed in again and
            // again, unlike case 1, which builds an equal new string each time.
            const QString& same = words[rng() % words.size()];
            QVERIFY(s.setText(row, column, same).ok());
            expected[{row, column}] = same;
            break;
        }
        case 1: {
            const QString equal = u"第%1号"_s.arg(rng() % 50);  // a new QString each time
            QVERIFY(s.setText(row, column, equal).ok());
            expected[{row, column}] = equal;
            break;
        }
        case 2: {
            const double v = numbers[rng() % numbers.size()];
            QVERIFY(s.setNumber(row, column, v).ok());
            expected[{row, column}] = v;
            break;
        }
        default:
            // Only the format changes, so expected stays as it was.
            QVERIFY(s.setNumberFormat(row, column, u"0.00"_s).ok());  // the value stays
            break;
        }
        // Halfway through, rows 30-60 and columns 10-25 are cleared, and the same cells are
        // dropped from expected.
        if (i == 3000) {
            QVERIFY(s.clearContents(30, 10, 60, 25).ok());
            std::erase_if(expected, [](const auto& e) {
                return e.first.first >= 30 && e.first.first <= 60 && e.first.second >= 10 && e.first.second <= 25;
            });
        }
    }
    auto check = [&](const Sheet& sheet) {
        int seen = 0;
        sheet.forEachCell([&](int row, int column, const Cell& c) {
            ++seen;
            const auto it = expected.find({row, column});
            QVERIFY2(it != expected.end(), qPrintable(cellName(row, column)));
            if (const QString* text = std::get_if<QString>(&it->second)) {
                QCOMPARE(c.type, CellType::Text);
                QCOMPARE(c.string, *text);
            } else {
                QCOMPARE(c.type, CellType::Number);
                const double v = std::get<double>(it->second);
                QCOMPARE(c.number, v);
                // Comparing the sign bit tells -0.0 from 0, which == alone cannot.
                QCOMPARE(std::signbit(c.number), std::signbit(v));
            }
            // A direct cell() lookup must agree with what iteration saw.
            QCOMPARE(sheet.cell(row, column).number, c.number);
        });
        // Each valued cell is visited once and is in expected, so equal counts mean nothing was
        // lost.
        QCOMPARE(seen, int(expected.size()));
    };
    check(s);
    const Workbook again = reopen(book);
    // The file keeps -0 as the spreadsheet does, as 0: only the value counts.
    for (auto& [at, v] : expected) {
        // After the save, every expected -0.0 becomes 0.0, since only the value survives; the
        // signbit check then expects a positive zero.
        if (const double* d = std::get_if<double>(&v); d && *d == 0)
            v = 0.0;
    }
    check(again.sheet(0));
}

void TestWorkbook::stringPool()
{
    // Strings of every length a workbook holds, across the pool's blocks
    // (from 256 units up to 65,536), come back as they went in; equal
    // strings are found, strings added unindexed are not until indexed.
    detail::StringPool pool;
    std::vector<QString> strings;
    std::mt19937 rng(3);
    // The lengths include the empty string and 65535, the largest here, in an order that moves
    // back and forth across the pool's block sizes.
    for (int length : {0, 1, 254, 255, 256, 1000, 32767, 65534, 65535, 3, 65535, 7}) {
        QString s(length, Qt::Uninitialized);
        for (QChar& c : s)
            c = QChar(char16_t(rng() % 3 ? u'a' + rng() % 26 : 0x4E00 + rng() % 500));
        strings.push_back(s);
    }
    for (int i = 0; i < 20000; ++i)
        strings.push_back(QString::number(i * 7919));
    // &s - strings.data() is s's position in the vector, so intern must return indexes in
    // insertion order, starting at 0.
    for (const QString& s : strings)
        QCOMPARE(pool.intern(s), quint32(&s - strings.data()));
    QCOMPARE(pool.size(), quint32(strings.size()));
    for (quint32 i = 0; i < pool.size(); ++i) {
        QCOMPARE(pool.view(i), QStringView(strings[i]));
        QCOMPARE(pool.string(i), strings[i]);
        QCOMPARE(pool.isLatin1(i),
                 std::all_of(strings[i].begin(), strings[i].end(), [](QChar c) { return c.unicode() < 0x100; }));
        // A copy built from the stored string must find the same index, not add a new entry.
        QCOMPARE(pool.intern(QString(strings[i])), i);  // an equal string, not the same one
    }
    // add stores the string without indexing it: find misses it until index() is called, and only
    // then does intern return the same entry.
    const quint32 unindexed = pool.add(u"新的"_s);
    QVERIFY(!pool.find(u"新的"));
    pool.index(unindexed);
    QCOMPARE(pool.find(u"新的"), std::optional(unindexed));
    QCOMPARE(pool.intern(u"新的"), unindexed);
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
