// Files the codec must refuse with a clear message (encrypted, pre-97,
// .xlsx, not a workbook at all) and damaged ones: truncated, bit-flipped and
// random bytes give an error or a workbook, never a crash or a hang; and a
// workbook that was accepted can always be written and read again.
#include <QtTest>

#include <random>

#include "biff_test_util.h"
#include "cfb_test_util.h"
#include "sheets/cfb.h"
#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using testutil::Bytes;
using testutil::fromHex;

namespace {

// A workbook with most of what the reader handles: two sheets, shared
// strings over several CONTINUE records, numbers, dates, formats, widths.
QByteArray sampleStream()
{
    // Row r's text is the pattern repeated r % 7 + 1 times, so row 6 gets seven copies and row 7
    // one; every %1 in the repeated text becomes r, so all 60 strings differ.
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    for (int r = 1; r <= 60; ++r) {
        (void)s.setText(r, 1, u"第%1行的书名，长一些的文字"_s.repeated(r % 7 + 1).arg(r));
        (void)s.setNumber(r, 2, r * 1.5);
        (void)s.setNumber(r, 3, 9787111000000.0 + r);
        (void)s.setNumberFormat(r, 4, u"yyyy-m-d"_s);
        (void)s.setDate(r, 4, QDate(2015, 6, 14).addDays(r));
        (void)s.setHorizontalAlignment(r, 5, HAlign::Centre);
    }
    (void)s.setColumnWidth(1, 17);
    // workbookStream() yields the bare record stream without the compound-file container; value()
    // assumes it succeeded.
    auto stream = book.workbookStream();
    return stream.value();
}

// Reads, looks at every cell, writes, and reads the written bytes again.
void exercise(QByteArrayView bytes, bool wholeFile)
{
    // wholeFile picks open(), which takes a whole compound file, over fromWorkbookStream(), which
    // takes the record stream alone.
    auto book = wholeFile ? Workbook::open(bytes) : Workbook::fromWorkbookStream(bytes);
    // Refusal is an accepted outcome, as long as it comes with a message to show.
    if (!book) {
        QVERIFY(!book.error().message.isEmpty());
        return;
    }
    // The walk over the cells and the lookup of one cell read the same
    // value, whatever the damage let through.
    int differing = 0;
    for (int i = 0; i < book.value().sheetCount(); ++i) {
        const Sheet s = book.value().sheet(i);
        s.forEachCell([&](int row, int column, const Cell& c) {
            const Cell looked = s.cell(row, column);
            differing += looked.type != c.type || looked.text() != c.text();
        });
        (void)s.columnWidths();
    }
    QCOMPARE(differing, 0);
    (void)book.value().sheet(0).setText(1, 1, u"改"_s);
    auto written = book.value().toBytes();
    // A workbook that was accepted must always write back; errorOf turns a failure into text for
    // the message.
    QVERIFY2(written.ok(), cfbtest::errorOf(written).constData());
    // The written bytes go through open(), the whole-file path, even when the damaged input was a
    // bare stream.
    auto again = Workbook::open(written.value());
    QVERIFY2(again.ok(), cfbtest::errorOf(again).constData());
    QCOMPARE(again.value().sheetCount(), book.value().sheetCount());
}

// Wraps one stream under the given name in a new compound file; value() assumes the write
// succeeds.
QByteArray inContainer(const QString& streamName, const QByteArray& stream)
{
    CompoundFile cf;
    cf.setStream(streamName, stream);
    return cf.write().value();
}

}  // namespace

class TestWorkbookCorrupt : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs refused() once for each row that refused_data() adds, fetching its two columns
    // by name.
    void refused_data();
    void refused();
    void truncatedStream();
    void truncatedFile();
    void flippedBits();
    void randomBytes();
    void hugeCounts();
};

void TestWorkbookCorrupt::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    const QByteArray globalsBof = testutil::record(rec::kBof, Bytes().u16(0x0600).u16(5).u16(0).u16(0).u32(0).u32(6));
    const QByteArray filePass = testutil::record(rec::kFilePass, fromHex("0100 0100 0100") + QByteArray(48, '\x11'));
    // refused() only checks that the message contains the second column, so each row gives just a
    // telling piece of it.
    QTest::newRow("encrypted") << inContainer(u"Workbook"_s, globalsBof + filePass + testutil::record(rec::kEof, {}))
                               << u"加密"_s;
    // Same record type with another first field and a shorter body; it must be refused as pre-97
    // in a Workbook stream and in a Book stream alike.
    const QByteArray biff5 = testutil::record(rec::kBof, Bytes().u16(0x0500).u16(5).u16(0).u16(0));
    QTest::newRow("Excel 5 in a Workbook stream")
        << inContainer(u"Workbook"_s, biff5 + testutil::record(rec::kEof, {})) << u"Excel 97以前"_s;
    QTest::newRow("Excel 5 Book stream") << inContainer(u"Book"_s, biff5 + testutil::record(rec::kEof, {}))
                                         << u"Excel 97以前"_s;
    // These two rows are raw record bytes with no compound-file container around them.
    QTest::newRow("Excel 4 file") << fromHex("0904 0600 0000 1000 0000") << u"Excel 97以前"_s;
    QTest::newRow("Excel 2 file") << fromHex("0900 0400 0200 1000") << u"Excel 97以前"_s;
    // Only the opening bytes of a ZIP: open() is expected to name the format from these 8 bytes,
    // whereas read() in the .xlsx tests calls the same bytes damaged.
    QTest::newRow(".xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u".xlsx"_s;
    QTest::newRow("empty") << QByteArray() << u"不是Excel 97-2003工作簿"_s;
    QTest::newRow("text") << QByteArray("条形码,书名\n1,2\n") << u"不是Excel 97-2003工作簿"_s;
    QTest::newRow("no Workbook stream") << inContainer(u"WordDocument"_s, "x") << u"不是Excel 97-2003工作簿"_s;
    // Globals that begin and end properly but declare no sheet.
    QTest::newRow("no sheets") << inContainer(u"Workbook"_s, globalsBof + testutil::record(rec::kEof, {}))
                               << u"没有工作表"_s;
    QTest::newRow("globals without EOF") << inContainer(u"Workbook"_s, globalsBof) << u"不完整"_s;
    // A table that declares five strings and holds two: the first two cells
    // would read, the third refers past them.
    const QByteArray shortSst = Bytes().u32(5).u32(5).raw(fromHex("0100 00 61 0100 00 62"));
    // The message counts from one: the third record's arguments 4, 2, 2 appear as cell C5 and the
    // 3rd string.
    QTest::newRow("cell past a short string table") << inContainer(
        u"Workbook"_s,
        testutil::oneSheet(testutil::labelSst(0, 0, 0) + testutil::labelSst(0, 1, 1) + testutil::labelSst(4, 2, 2),
                           {shortSst})) << u"单元格C5引用了不存在的共享字符串（第3个，表中只有2个）"_s;
}

void TestWorkbookCorrupt::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    auto book = Workbook::open(file);
    QVERIFY(!book.ok());
    QVERIFY2(book.error().message.contains(message), qPrintable(book.error().message));
}

void TestWorkbookCorrupt::truncatedStream()
{
    const QByteArray stream = sampleStream();
    // The uncut stream must read, so each refusal below comes from the cut alone.
    QVERIFY(Workbook::fromWorkbookStream(stream).ok());
    // Every length up to 2000 bytes is tried, then every seventh, which keeps the loop short on a
    // long stream; the full length is left out by the < test.
    for (qsizetype n = 0; n < stream.size(); n += (n < 2000 ? 1 : 7)) {
        auto book = Workbook::fromWorkbookStream(QByteArrayView(stream).first(n));
        QVERIFY2(!book.ok(), qPrintable(QString::number(n)));
    }
}

void TestWorkbookCorrupt::truncatedFile()
{
    // The file is the sample stream passed through the writer into a compound file.
    Workbook book = Workbook::fromWorkbookStream(sampleStream()).value();
    const QByteArray file = book.toBytes().value();
    // Cuts every 97 bytes; a cut container may be refused or may still read, so exercise() accepts
    // both.
    for (qsizetype n = 0; n < file.size(); n += 97)
        exercise(QByteArrayView(file).first(n), true);
}

void TestWorkbookCorrupt::flippedBits()
{
    const QByteArray stream = sampleStream();
    // A fixed seed makes every round reproducible.
    std::mt19937 rng(2024);
    for (int i = 0; i < 1500; ++i) {
        QByteArray damaged = stream;
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f)
            damaged[rng() % damaged.size()] ^= char(1 << (rng() % 8));
        exercise(damaged, false);
        // QVERIFY in exercise() returns only from exercise(), so the loop checks for a failure
        // itself and stops at the first, naming the round.
        if (QTest::currentTestFailed())
            qFatal("failed at flip round %d", i);
    }
}

void TestWorkbookCorrupt::randomBytes()
{
    std::mt19937 rng(99);
    const QByteArray bof = testutil::record(rec::kBof, Bytes().u16(0x0600).u16(5).u16(0).u16(0).u32(0).u32(6));
    for (int i = 0; i < 800; ++i) {
        // Up to 2999 random bytes, tried alone and again behind a valid BOF.
        QByteArray junk(qsizetype(rng() % 3000), '\0');
        for (char& c : junk)
            c = char(rng());
        exercise(junk, false);
        exercise(bof + junk, false);
        // Random records after a valid head.
        QByteArray recs = bof;
        // Ids drawn at random for twelve records; BOF and EOF among them let records nest and
        // streams end early.
        const quint16 ids[] = {rec::kSst,    rec::kContinue, rec::kBoundSheet, rec::kXf,
                               rec::kFormat, rec::kEof,      rec::kLabelSst,   rec::kMulRk,
                               rec::kRow,    rec::kFormula,  rec::kBof,        rec::kWindow1};
        for (int k = 0; k < 12; ++k) {
            QByteArray data(qsizetype(rng() % 40), '\0');
            for (char& c : data)
                c = char(rng() % 4 == 0 ? rng() : 0);
            recs += testutil::record(ids[rng() % std::size(ids)], data);
        }
        exercise(recs, false);
        // The same records inside a container go through the whole-file path.
        exercise(inContainer(u"Workbook"_s, recs), true);
    }
}

void TestWorkbookCorrupt::hugeCounts()
{
    // Counts far beyond the bytes that follow must neither be trusted for
    // memory nor read past the end.
    const QByteArray sst = Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF).raw(fromHex("FFFF 01 4142"));
    // The read must fail: the counts are far beyond the few bytes that follow them.
    auto book = Workbook::fromWorkbookStream(testutil::oneSheet({}, {sst}));
    QVERIFY(!book.ok());
    QByteArray rows;
    // Three records whose fields sit at or near the 16-bit maximum; the sheet must still read.
    for (int r = 0; r < 3; ++r)
        rows += testutil::record(
            rec::kMulBlank,
            Bytes().u16(65535).u16(250).u16(15).u16(15).u16(15).u16(15).u16(15).u16(15).u16(15).u16(0xFFFF));
    auto wide = Workbook::fromWorkbookStream(testutil::oneSheet(rows));
    QVERIFY(wide.ok());
    // The extent read back is the older format's largest: column 256 and row 65536, counted from
    // one.
    QCOMPARE(wide.value().sheet(0).lastColumn(), 256);
    QCOMPARE(wide.value().sheet(0).lastRow(), 65536);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestWorkbookCorrupt)
#include "test_workbook_corrupt.moc"
