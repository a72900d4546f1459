// The record layer and the value conversions: the writer's records against
// their exact bytes, shared strings split across CONTINUE records in every
// way the format allows, RK numbers, the General number format and date
// serial numbers.
#include <QtTest>

#include <random>

#include "biff_test_util.h"
#include "cfb_test_util.h"
#include "sheets/numbers.h"
#include "sheets/workbook.h"
#include "sheets/workbook_read.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using testutil::Bytes;
using testutil::fromHex;

// Each slot with a _data twin runs once per row the twin adds, with that row's columns fetched by
// QFETCH; the slots without one run once and check a fixed set of cases.
class TestBiff : public QObject {
    Q_OBJECT

private slots:
    void recordBytes_data();
    void recordBytes();
    void writeAccessIsPadded();
    void recordReaderStopsAtTruncation();

    void sstSplits_data();
    void sstSplits();
    void sstRichStringKeepsRuns();
    void sstWriterSplitsWhereAllowed_data();
    void sstWriterSplitsWhereAllowed();

    void rkExamples_data();
    void rkExamples();
    void rkRoundTrip_data();
    void rkRoundTrip();
    void generalText_data();
    void generalText();
    void dateSerials_data();
    void dateSerials();
    void dateTextAgreesWithDate();
    void dateFormats_data();
    void dateFormats();
    void cellNames();
};

using Writer = std::function<void(biff::RecordWriter&)>;
// Registering the callable as a metatype lets a data row carry the code that emits a record;
// recordBytes runs it against a fresh RecordWriter and compares everything the writer holds
// afterwards.
Q_DECLARE_METATYPE(Writer)

void TestBiff::recordBytes_data()
{
    QTest::addColumn<Writer>("write");
    QTest::addColumn<QByteArray>("expected");
    // Each row pairs a writer call with the exact record it must produce, header included; the
    // expected hex may contain spaces to group fields, and fromHex turns it into bytes.
    auto row = [](const char* name, Writer w, const char* hex) { QTest::newRow(name) << w << fromHex(hex); };
    // The two BOF rows differ only in the document type passed, and their expected bytes differ
    // only in one 16-bit field.
    row(
        "BOF globals", [](auto& w) { out::bof(w, rec::kDtGlobals); },
        "0908 1000 0006 0500 BB0D CC07 00000000 06000000");
    row(
        "BOF worksheet", [](auto& w) { out::bof(w, rec::kDtWorksheet); },
        "0908 1000 0006 1000 BB0D CC07 00000000 06000000");
    row(
        "EOF", [](auto& w) { out::eof(w); }, "0A00 0000");
    row(
        "CODEPAGE", [](auto& w) { out::codePage(w); }, "4200 0200 B004");
    row(
        "WINDOW1", [](auto& w) { out::window1(w, 1); }, "3D00 1200 E001 5A00 CF3F 4E2A 3800 0100 0000 0100 5802");
    row(
        "1904", [](auto& w) { out::dateMode(w, true); }, "2200 0200 0100");
    row(
        "FONT", [](auto& w) { out::font(w, u"Arial"_s, 200, 0); },
        "3100 1500 C800 0000 FF7F 9001 0000 00 00 00 00 05 00 417269616C");
    // A font name with characters outside 8 bits is stored 16 bits wide, so its character count is
    // 2 while it takes 4 bytes; compare the Arial row, whose 5 characters take 5 bytes.
    row(
        "FONT 宋体", [](auto& w) { out::font(w, u"宋体"_s, 240, 0x86); },
        "3100 1400 F000 0000 FF7F 9001 0000 00 00 86 00 02 01 8B5B 534F");
    row(
        "FORMAT", [](auto& w) { out::format(w, 164, u"yyyy-m-d"_s); }, "1E04 0D00 A400 0800 00 797979792D6D2D64");
    row(
        "FORMAT text", [](auto& w) { out::format(w, 49, u"@"_s); }, "1E04 0600 3100 0100 00 40");
    row(
        "XF default cell", [](auto& w) { out::xf(w, out::defaultXfs()[15]); },
        "E000 1400 0000 0000 0100 20 00 00 00 00000000 00000000 C020");
    row(
        "XF Normal style", [](auto& w) { out::xf(w, out::defaultXfs()[0]); },
        "E000 1400 0000 0000 F5FF 20 00 00 00 00000000 00000000 C020");
    row(
        "XF Comma style", [](auto& w) { out::xf(w, out::defaultXfs()[16]); },
        "E000 1400 0100 2B00 F5FF 20 00 00 F8 00000000 00000000 C020");
    row(
        "STYLE Normal", [](auto& w) { out::builtinStyle(w, 0, 0); }, "9302 0400 0080 00 FF");
    row(
        "BOUNDSHEET", [](auto& w) { out::boundSheet(w, 0x1234, 0, 0, u"Sheet1"_s); },
        "8500 0E00 34120000 00 00 06 00 536865657431");
    row(
        "BOUNDSHEET Chinese", [](auto& w) { out::boundSheet(w, 0, 0, 0, u"书目"_s); },
        "8500 0C00 00000000 00 00 02 01 664E EE76");
    row(
        "COUNTRY", [](auto& w) { out::country(w); }, "8C00 0400 5600 5600");
    row(
        "EXTSST",
        [](auto& w) {
            // One bucket of 8 strings: the bucket's stream position is 0x100 and its offset within
            // the record is 12.
            out::extSst(w, 8, {{0x100, 12}});
        },
        "FF00 0A00 0800 00010000 0C00 0000");
    row(
        "INDEX",
        [](auto& w) {
            // The INDEX record is reserved first with room for 2 entries and filled in later
            // through the position index returns, since the offsets it lists are only known after
            // the rows are written.
            const qsizetype at = out::index(w, 2);
            out::patchIndex(w, at, 0, 40, 0x200, {0x300, 0x400});
        },
        "0B02 1800 00000000 00000000 28000000 00020000 00030000 00040000");
    row(
        "DEFCOLWIDTH", [](auto& w) { out::defColWidth(w, 8); }, "5500 0200 0800");
    row(
        "DEFAULTROWHEIGHT", [](auto& w) { out::defaultRowHeight(w, 285); }, "2502 0400 0000 1D01");
    row(
        "COLINFO", [](auto& w) { out::colInfo(w, 0, 0, 17 * 256, 15, 2, 0); },
        "7D00 0C00 0000 0000 0011 0F00 0200 0000");
    row(
        "DIMENSIONS", [](auto& w) { out::dimensions(w, 0, 10, 0, 5); }, "0002 0E00 00000000 0A000000 0000 0500 0000");
    row(
        "ROW", [](auto& w) { out::row(w, out::defaultRow(3, 285), 3, 0, 5); },
        "0802 1000 0300 0000 0500 1D01 0000 0000 0001 0F00");
    row(
        "DBCELL",
        [](auto& w) {
            out::dbCell(w, 100, {0, 14});
        },
        "D700 0800 64000000 0000 0E00");
    row(
        "WINDOW2 selected", [](auto& w) { out::window2(w, true); },
        "3E02 1200 B606 0000 0000 4000 0000 0000 0000 00000000");
    row(
        "WINDOW2", [](auto& w) { out::window2(w, false); }, "3E02 1200 B600 0000 0000 4000 0000 0000 0000 00000000");
    row(
        "BLANK", [](auto& w) { out::blank(w, 1, 2, 15); }, "0102 0600 0100 0200 0F00");
    row(
        "MULBLANK",
        [](auto& w) {
            out::mulBlank(w, 1, 2, {15, 16, 17});
        },
        "BE00 0C00 0100 0200 0F00 1000 1100 0400");
    row(
        "NUMBER", [](auto& w) { out::number(w, 0, 0, 15, 2.5); }, "0302 0E00 0000 0000 0F00 0000000000000440");
    // The expected bytes depend on encodeRk's choice of form for 12345, so this row also pins down
    // the encoder.
    row(
        "RK", [](auto& w) { out::rk(w, 0, 1, 15, *encodeRk(12345)); }, "7E02 0A00 0000 0100 0F00 E6C00000");
    row(
        "MULRK",
        [](auto& w) {
            // Each pair is an XF index and a raw RK value; the record repeats the row and column
            // only once, and the last field gives the last column, 2 + 2 - 1 = 3.
            out::mulRk(w, 3, 2, {{15, 0x02}, {16, 0x06}});
        },
        "BD00 1200 0300 0200 0F00 02000000 1000 06000000 0300");
    row(
        "LABELSST", [](auto& w) { out::labelSst(w, 2, 1, 15, 7); }, "FD00 0A00 0200 0100 0F00 07000000");
    row(
        "BOOLERR true", [](auto& w) { out::boolErr(w, 0, 0, 15, 1, false); }, "0502 0800 0000 0000 0F00 01 00");
    row(
        "BOOLERR #N/A", [](auto& w) { out::boolErr(w, 0, 0, 15, 0x2A, true); }, "0502 0800 0000 0000 0F00 2A 01");
    row(
        "SST",
        [](auto& w) {
            // The SstWriter calls must come in order: start with the total and unique counts, add
            // each string, which reports where it went, then finish to close the record.
            biff::SstWriter sst(w);
            sst.start(3, 2);
            qsizetype pos;
            quint16 off;
            sst.add({u"ab"_s, {}, {}}, pos, off);
            sst.add({u"中"_s, {}, {}}, pos, off);
            sst.finish();
        },
        "FC00 1200 03000000 02000000 0200 00 6162 0100 01 2D4E");
}

void TestBiff::recordBytes()
{
    QFETCH(Writer, write);
    QFETCH(QByteArray, expected);
    biff::RecordWriter w;
    write(w);
    // Both sides go through toHex(' ') so that a failure prints the two records as readable,
    // byte-separated hex rather than raw bytes.
    QCOMPARE(w.bytes().toHex(' '), expected.toHex(' '));
}

// The record is padded to a fixed size: its data is always 112 bytes however short the user name
// is.
void TestBiff::writeAccessIsPadded()
{
    biff::RecordWriter w;
    out::writeAccess(w, u"青禾文库"_s);
    const QByteArray b = w.bytes();
    QCOMPARE(b.size(), 4 + 112);
    // The first 15 bytes are the 4-byte header, the 2-byte character count, the flag byte and 4
    // characters of 2 bytes each.
    QCOMPARE(b.left(15).toHex(' '), fromHex("5C00 7000 0400 01 5297 BE79 8765 935E").toHex(' '));
    // 2 + 1 + 8 = 11 data bytes hold the name, so the other 101 must all be spaces.
    QVERIFY(b.mid(15).count(' ') == 112 - 11);
}

void TestBiff::recordReaderStopsAtTruncation()
{
    // The first record, with a 2-byte body, takes 6 bytes and the empty second one takes 4, so the
    // stream is 10 bytes long.
    const QByteArray two = testutil::record(0x0042, fromHex("B004")) + testutil::record(0x000A, {});
    for (int cut = 0; cut <= two.size(); ++cut) {
        biff::RecordReader rr(QByteArrayView(two).first(cut));
        biff::Record r;
        int n = 0;
        while (rr.next(r))
            ++n;
        // Every cut from 0 to 10 bytes is tried; a record is only returned once all of its bytes
        // are present.
        QCOMPARE(n, cut >= 10 ? 2 : cut >= 6 ? 1 : 0);
        // A cut on a record boundary (0, 6 or 10) is a clean end; any cut inside a header or body
        // must be reported as truncated.
        QCOMPARE(rr.truncated(), cut != 0 && cut != 6 && cut != 10);
    }
}

// SST data: the two counts, then strings; each later vector entry is a CONTINUE.
void TestBiff::sstSplits_data()
{
    QTest::addColumn<std::vector<QByteArray>>("segments");
    QTest::addColumn<QStringList>("expected");
    // The SST body opens with two 32-bit counts, total and unique; most rows set both to the
    // number of strings they hold.
    auto counts = [](int n) { return Bytes().u32(quint32(n)).u32(quint32(n)).b; };
    // A CONTINUE that resumes a string begins with a fresh flag byte, so a string can change width
    // between records, as the next rows show.
    QTest::newRow("header at a record's end")
        << std::vector<QByteArray> {counts(2) + fromHex("0300 00"), fromHex("00 616263") + fromHex("0200 01 2D4E 8765")}
        << QStringList {u"abc"_s, u"中文"_s};
    QTest::newRow("16-bit character at the edge")
        << std::vector<QByteArray> {counts(1) + fromHex("0500 01 2D4E 8765"), fromHex("01 4B6D D58B 4A55")}
        << QStringList {u"中文测试啊"_s};
    QTest::newRow("8-bit going on as 16-bit")
        << std::vector<QByteArray> {counts(1) + fromHex("0400 00 6162"), fromHex("01 2D4E 8765")}
        << QStringList {u"ab中文"_s};
    QTest::newRow("16-bit going on as 8-bit")
        << std::vector<QByteArray> {counts(1) + fromHex("0400 01 2D4E 8765"), fromHex("00 6364")}
        << QStringList {u"中文cd"_s};
    QTest::newRow("three records") << std::vector<QByteArray> {counts(1) + fromHex("0600 00 61"),
                                                               fromHex("01 2D4E 8765"), fromHex("00 6263 64")}
                                   << QStringList {u"a中文bcd"_s};
    QTest::newRow("string starting a CONTINUE")
        << std::vector<QByteArray> {counts(2) + fromHex("0100 00 78"), fromHex("0100 00 79")}
        << QStringList {u"x"_s, u"y"_s};
    // The first string's formatting runs and phonetic block cross into the CONTINUE; the reader
    // has to step over their remainder to find Q at the right place.
    QTest::newRow("runs and phonetic block split")
        << std::vector<QByteArray> {counts(2) + fromHex("0300 0C 0100 06000000 78797A 0100"),
                                    fromHex("0500 010203040506") + fromHex("0100 00 51")}
        << QStringList {u"xyz"_s, u"Q"_s};
    // A zero-length string still has its header; the reader must consume it and go on to Z.
    QTest::newRow("empty string") << std::vector<QByteArray> {counts(2) + fromHex("0000 00 0100 00 5A")}
                                  << QStringList {QString(), u"Z"_s};
    // Declares 7,668 strings and holds two: the two are read.
    QTest::newRow("fewer strings than declared")
        << std::vector<QByteArray> {Bytes().u32(7668).u32(7668).b + fromHex("0300 00 616263 0200 01 2D4E 8765")}
        << QStringList {u"abc"_s, u"中文"_s};
    // The last declared-but-present string is split across records and must still be read whole
    // before the data runs out.
    QTest::newRow("fewer, the last across a CONTINUE")
        << std::vector<QByteArray> {Bytes().u32(90).u32(90).b + fromHex("0100 00 78 0400 00 6162"),
                                    fromHex("01 2D4E 8765")}
        << QStringList {u"x"_s, u"ab中文"_s};
}

void TestBiff::sstSplits()
{
    QFETCH(std::vector<QByteArray>, segments);
    QFETCH(QStringList, expected);
    QByteArray body;
    // One LABELSST record per expected string, at zero-based row i and column 0, pointing at SST
    // entry i.
    for (int i = 0; i < expected.size(); ++i)
        body += testutil::labelSst(i, 0, quint32(i));
    // The segments become the SST record and its CONTINUE records, following the layout described
    // above the data.
    auto book = Workbook::fromWorkbookStream(testutil::oneSheet(body, segments));
    // A failed read shows the error text through errorOf instead of a bare false.
    QVERIFY2(book.ok(), cfbtest::errorOf(book).constData());
    const Sheet sh = book.value().sheet(0);
    for (int i = 0; i < expected.size(); ++i) {
        // Sheet::cell takes one-based rows and columns, so record row i, column 0 is cell (i + 1,
        // 1).
        QCOMPARE(sh.cell(i + 1, 1).text(), expected[i]);
        QCOMPARE(sh.cell(i + 1, 1).type, CellType::Text);
    }
}

void TestBiff::sstRichStringKeepsRuns()
{
    // A rich string survives a save of its workbook with its runs and
    // phonetic block, though its sheet is rewritten.
    const QByteArray sst = Bytes().u32(1).u32(1).raw(fromHex("0300 0C 0100 06000000 78797A 01000500 010203040506"));
    // The workbook holds one text cell that points at the only SST entry.
    auto book = Workbook::fromWorkbookStream(testutil::oneSheet(testutil::labelSst(0, 0, 0), {sst}));
    QVERIFY(book.ok());
    // Writing a number at row 2 changes the sheet, so saving has to rewrite it rather than copy
    // it.
    QVERIFY(book.value().sheet(0).setNumber(2, 1, 1).ok());
    auto stream = book.value().workbookStream();
    QVERIFY(stream.ok());
    // detail::readWorkbookStream gives access to the SST entries themselves, which the Sheet
    // interface only exposes as text.
    auto again = detail::readWorkbookStream(stream.value());
    QVERIFY(again.ok());
    const biff::RichString s = again.value()->richString(0);
    QCOMPARE(s.text, u"xyz"_s);
    // The run and phonetic bytes must come back exactly as they were in the source SST.
    QCOMPARE(s.runs.toHex(), QByteArray("01000500"));
    QCOMPARE(s.ext.toHex(), QByteArray("010203040506"));
}

void TestBiff::sstWriterSplitsWhereAllowed_data()
{
    QTest::addColumn<QStringList>("strings");
    // A fixed seed makes every run build the same strings.
    std::mt19937 rng(7);
    auto make = [&](int len, bool wide) {
        QString s;
        for (int i = 0; i < len; ++i)
            s.append(QChar(wide && rng() % 3 == 0 ? char16_t(0x4E00 + rng() % 2000) : char16_t(u'a' + rng() % 26)));
        return s;
    };
    QStringList mixed;
    for (int i = 0; i < 3000; ++i)
        mixed << make(int(rng() % 40), i % 2);
    QTest::newRow("many short, mixed widths") << mixed;
    // 20,001 characters cannot fit in one record, so the string must continue across several
    // CONTINUE records; the final character makes sure it is 16-bit.
    QTest::newRow("one long 16-bit") << QStringList {make(20000, true) + u"中"_s};
    QTest::newRow("one long 8-bit") << QStringList {make(20000, false)};
    QStringList edges;
    // Strings of lengths that put a header, a character or a string's end
    // on every position near the first record's end.
    for (int pad = 8200; pad < 8224; ++pad)
        edges << make(pad - 8 - 3, false) << u"中文"_s << make(5, true) << QString();
    QTest::newRow("edges") << edges;
}

void TestBiff::sstWriterSplitsWhereAllowed()
{
    QFETCH(QStringList, strings);
    biff::RecordWriter w;
    biff::SstWriter sst(w);
    // Both counts are the list's size.
    sst.start(quint32(strings.size()), quint32(strings.size()));
    std::vector<qsizetype> starts;
    for (const QString& s : strings) {
        qsizetype pos;
        quint16 off;
        sst.add({s, {}, {}}, pos, off);
        // pos is where the string's header starts in the writer's bytes; it is checked below
        // against the record spans.
        starts.push_back(pos);
        // The offset counts from the record's header, which is where the
        // string's record starts: it must be inside that record.
        QVERIFY(off >= 4 && off < 4 + rec::kMaxRecordData);
    }
    sst.finish();
    std::vector<QByteArrayView> segs;
    biff::RecordReader rr(w.bytes());
    biff::Record r;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    while (rr.next(r)) {
        // Only the first record is an SST; every later one must be a CONTINUE.
        QCOMPARE(r.id, segs.empty() ? rec::kSst : rec::kContinue);
        QVERIFY(r.data.size() <= rec::kMaxRecordData);
        segs.push_back(r.data);
        // Spans cover each record's data only, skipping the 4-byte header, so a header lying
        // across a record header would fail the check below.
        spans.push_back({r.offset + 4, r.offset + 4 + r.data.size()});
    }
    QVERIFY(!rr.truncated());
    // A string's three-byte header is never split.
    for (qsizetype s : starts) {
        const bool inside = std::any_of(spans.begin(), spans.end(),
                                        [s](auto span) { return s >= span.first && s + 3 <= span.second; });
        QVERIFY(inside);
    }
    // ContinuedReader reads the segments as one stream; reading every string back proves the
    // splits leave the text intact, and atEnd proves nothing extra was written.
    biff::ContinuedReader in(segs);
    quint32 total, unique;
    QVERIFY(in.u32(total) && in.u32(unique));
    QCOMPARE(unique, quint32(strings.size()));
    for (const QString& expected : strings) {
        biff::RichString got;
        QVERIFY(biff::readRichString(in, got));
        QCOMPARE(got.text, expected);
    }
    QVERIFY(in.atEnd());
}

void TestBiff::rkExamples_data()
{
    // The four RK examples of the published format description.
    QTest::addColumn<quint32>("rk");
    QTest::addColumn<double>("value");
    // An RK value keeps only the top 30 bits of a double when it is stored as IEEE; bit 0 asks for
    // a division by 100.
    QTest::newRow("IEEE 1") << 0x3FF00000u << 1.0;
    QTest::newRow("IEEE x100 1.23") << 0x405EC001u << 1.23;
    QTest::newRow("integer 12345678") << 0x02F1853Au << 12345678.0;
    QTest::newRow("integer x100 123456.78") << 0x02F1853Bu << 123456.78;
    // -5 shifted left 2 is -20; setting bit 1 marks a 30-bit signed integer with no division by
    // 100.
    QTest::newRow("negative integer") << quint32(qint32(-5) << 2 | 2) << -5.0;
}

void TestBiff::rkExamples()
{
    QFETCH(quint32, rk);
    QFETCH(double, value);
    QCOMPARE(decodeRk(rk), value);
}

void TestBiff::rkRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("0") << 0.0 << true;
    // 12345 fits as a 30-bit integer.
    QTest::newRow("12345") << 12345.0 << true;
    // -536870912 is -2^29, the lowest 30-bit signed integer.
    QTest::newRow("-536870912") << -536870912.0 << true;
    // 2^29 is one past the integer range, but its double has no bits below the 30 that are kept.
    QTest::newRow("536870912") << 536870912.0 << true;  // as IEEE
    // 9787111234567 is too large for 30 bits, even divided by 100, and its double needs more than
    // 30 bits.
    QTest::newRow("9787111234567") << 9787111234567.0 << false;
    QTest::newRow("2.5") << 2.5 << true;
    QTest::newRow("1.23") << 1.23 << true;
    QTest::newRow("123456.78") << 123456.78 << true;
    // 0.1 is stored as the integer 10 with the divide-by-100 bit.
    QTest::newRow("0.1 as 10 / 100") << 0.1 << true;
    // One third has no exact form as an integer, as an integer over 100, or in 30 bits of a
    // double.
    QTest::newRow("1/3") << 1.0 / 3 << false;
    QTest::newRow("42169") << 42169.0 << true;
}

void TestBiff::rkRoundTrip()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    // encodeRk returns no value when no RK form gives the number back; when it does, decoding must
    // return the number.
    const auto rk = encodeRk(value);
    QCOMPARE(rk.has_value(), fits);
    if (rk)
        QCOMPARE(decodeRk(*rk), value);
}

void TestBiff::generalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 12345.0 << u"12345"_s;
    QTest::newRow("13-digit ISBN") << 9787111234567.0 << u"9787111234567"_s;
    QTest::newRow("15 digits") << 123456789012345.0 << u"123456789012345"_s;
    // A 16-digit integer keeps 15 significant digits and switches to exponent form:
    // 1234567890123456 becomes 1.23456789012346E+15.
    QTest::newRow("16 digits") << 1234567890123456.0 << u"1.23456789012346E+15"_s;
    QTest::newRow("half") << 2.5 << u"2.5"_s;
    QTest::newRow("price") << 29.8 << u"29.8"_s;
    QTest::newRow("tenth") << 0.1 << u"0.1"_s;
    // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits it is 0.3.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << u"0.3"_s;
    // A fraction shows at most 15 significant digits.
    QTest::newRow("third") << 1.0 / 3 << u"0.333333333333333"_s;
    QTest::newRow("negative") << -3.0 << u"-3"_s;
    QTest::newRow("negative fraction") << -0.25 << u"-0.25"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("small") << 0.000123 << u"0.000123"_s;
    // Small numbers switch to exponent form somewhere between 1e-5, shown plain below, and 1e-7;
    // exponents have at least two digits.
    QTest::newRow("tiny") << 1e-7 << u"1E-07"_s;
    QTest::newRow("huge") << 1e20 << u"1E+20"_s;
    QTest::newRow("phone-like") << 13812345678.0 << u"13812345678"_s;
    QTest::newRow("cents") << 12.34 << u"12.34"_s;
    QTest::newRow("negative cents") << -0.05 << u"-0.05"_s;
    QTest::newRow("15 digits with a fraction") << 1234567890123.45 << u"1234567890123.45"_s;
    QTest::newRow("16 digits rounded") << 123456.7890123456 << u"123456.789012346"_s;
    // An exact half at the 16th digit rounds away from zero, as the spreadsheet does.
    QTest::newRow("half, fraction") << 8834675940934.625 << u"8834675940934.63"_s;
    QTest::newRow("half, 16-digit integer") << 1000000000000005.0 << u"1.00000000000001E+15"_s;
    // 999999999999999.9 rounds up to 1E+15 at 15 digits and is then printed plain, unlike the
    // 16-digit rows above.
    QTest::newRow("rounds up to 1E+15") << 999999999999999.9 << u"1000000000000000"_s;
    QTest::newRow("1E-05 is plain") << 1e-5 << u"0.00001"_s;
    // Rounding up to 1E-05 happens before the plain-or-exponent choice, so this value prints in
    // exponent form although 1e-5 itself prints plain.
    QTest::newRow("rounds up to 1E-05") << 9.999999999999999e-6 << u"1E-05"_s;
    // Exponents go to three digits when needed, down to the smallest subnormal double.
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << u"4.94065645841247E-324"_s;
    QTest::newRow("three-digit exponent") << 1.5e300 << u"1.5E+300"_s;
}

void TestBiff::generalText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(generalNumberText(value), text);
}

void TestBiff::dateSerials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    // In the 1900 system serial 1 is 1900-1-1.
    QTest::newRow("1") << 1.0 << false << QDate(1900, 1, 1) << u"1900-1-1"_s;
    QTest::newRow("59") << 59.0 << false << QDate(1900, 2, 28) << u"1900-2-28"_s;
    // The 1900 system counts a 29 February 1900 that never existed: serial 60 has text but no
    // QDate, and later serials are one day ahead of a plain count.
    QTest::newRow("60, the phantom day") << 60.0 << false << QDate() << u"1900-2-29"_s;
    QTest::newRow("61") << 61.0 << false << QDate(1900, 3, 1) << u"1900-3-1"_s;
    QTest::newRow("2015-6-14") << 42169.0 << false << QDate(2015, 6, 14) << u"2015-6-14"_s;
    QTest::newRow("with time") << 42169.75 << false << QDate(2015, 6, 14) << u"2015-6-14 18:00:00"_s;
    QTest::newRow("1904: 0") << 0.0 << true << QDate(1904, 1, 1) << u"1904-1-1"_s;
    // The same day is 42169 in the 1900 system and 40707 in the 1904 system, 1462 serials apart.
    QTest::newRow("1904: 2015-6-14") << 40707.0 << true << QDate(2015, 6, 14) << u"2015-6-14"_s;
    // 1904 is a leap year, so serial 59 there is a real 29 February.
    QTest::newRow("1904: 59") << 59.0 << true << QDate(1904, 2, 29) << u"1904-2-29"_s;
    // A serial below 1 is a time of day in either date system.
    QTest::newRow("time only") << 0.5208333333333334 << false << QDate() << u"12:30:00"_s;
    QTest::newRow("1904: time only") << 0.5208333333333334 << true << QDate(1904, 1, 1) << u"12:30:00"_s;
    // The hour is not zero-padded: one second is 0:00:01.
    QTest::newRow("1904: one second") << 1.0 / 86400 << true << QDate(1904, 1, 1) << u"0:00:01"_s;
    // The fraction 0.5 is noon, and the text adds the time after the date.
    QTest::newRow("1904: a day and a time") << 1.5 << true << QDate(1904, 1, 2) << u"1904-1-2 12:00:00"_s;
}

void TestBiff::dateSerials()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // value_or(QDate()) turns "no date" into an invalid QDate so that it matches the rows that
    // expect none.
    QCOMPARE(serialToDate(serial, date1904).value_or(QDate()), date);
    QCOMPARE(dateTimeText(serial, date1904), text);
    if (date.isValid())
        QCOMPARE(dateToSerial(date, date1904).value_or(-1), std::floor(serial));
}

void TestBiff::dateTextAgreesWithDate()
{
    // The text of a date serial names the day serialToDate gives, over the
    // whole range of both date systems (every 31st day, and the ends).
    for (const bool date1904 : {false, true}) {
        // 2958466 is one past the serial of 9999-12-31 in the 1900 system; the step is 1 near both
        // ends and 31 in between.
        for (qint64 serial = 0; serial < 2958466; serial += serial < 100 || serial > 2958400 ? 1 : 31) {
            const auto date = serialToDate(double(serial), date1904);
            // Serials with no date, such as 0 and 60 in the 1900 system, are skipped.
            if (!date)
                continue;
            // The expected text is year-month-day without zero padding.
            const QString expected = u"%1-%2-%3"_s.arg(date->year()).arg(date->month()).arg(date->day());
            QCOMPARE(dateTimeText(double(serial), date1904), expected);
            if (serial >= 1)  // below 1 a serial is a time of day alone
                QCOMPARE(dateTimeText(serial + 0.25, date1904), expected + u" 6:00:00"_s);
        }
    }
}

void TestBiff::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("General") << 0 << u"General"_s << false;
    // An empty format string leaves the decision to the built-in id.
    QTest::newRow("built-in 14") << 14 << QString() << true;
    QTest::newRow("yyyy-m-d") << 164 << u"yyyy-m-d"_s << true;
    QTest::newRow("yyyy\\-mm\\-dd") << 165 << u"yyyy\\-mm\\-dd"_s << true;
    QTest::newRow("Chinese") << 166 << u"yyyy\"年\"m\"月\"d\"日\""_s << true;
    QTest::newRow("text") << 49 << u"@"_s << false;
    QTest::newRow("currency") << 167 << u"\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"_s << false;
    // Letters inside quotes are literal text, so the d and y of " days" must not count as date
    // codes.
    QTest::newRow("quoted letters") << 168 << u"0.00\" days\""_s << false;
    // The d in [Red] is part of a colour section and must not count as a day code.
    QTest::newRow("colour only") << 169 << u"[Red]0.00"_s << false;
    // Elapsed hours in brackets still make a time format.
    QTest::newRow("elapsed hours") << 170 << u"[h]:mm"_s << true;
    // Ids of built-in formats whose string depends on the language: without
    // a string of the file's own, the id says date.
    QTest::newRow("built-in 31, no string") << 31 << QString() << true;
    QTest::newRow("built-in 50, no string") << 50 << QString() << true;
    QTest::newRow("built-in 58, no string") << 58 << QString() << true;
    // Of these id-only cases, 37 is the one not treated as a date.
    QTest::newRow("built-in 37, no string") << 37 << QString() << false;
    // The file's own formats under those ids (Gnumeric numbers its own from
    // 50) are judged by their strings.
    QTest::newRow("file's 50: #,##0.000") << 50 << u"#,##0.000"_s << false;
    QTest::newRow("file's 51: 0.0%") << 51 << u"0.0%"_s << false;
    QTest::newRow("file's 52: a date") << 52 << u"yyyy/m/d"_s << true;
    // Once the file gives a string, the string decides, even for an id that is a date when it
    // stands alone.
    QTest::newRow("file's 14: a number") << 14 << u"0.00"_s << false;
    QTest::newRow("file's 31: Chinese date") << 31 << u"yyyy\"年\"m\"月\"d\"日\""_s << true;
}

void TestBiff::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, format);
    QFETCH(bool, isDate);
    QCOMPARE(isDateFormat(id, format), isDate);
}

void TestBiff::cellNames()
{
    // Columns are one-based: 1 is A, 27 is AA, and 256, the last BIFF8 column, is IV.
    QCOMPARE(columnName(1), u"A"_s);
    QCOMPARE(columnName(26), u"Z"_s);
    QCOMPARE(columnName(27), u"AA"_s);
    QCOMPARE(columnName(52), u"AZ"_s);
    QCOMPARE(columnName(256), u"IV"_s);
    QCOMPARE(cellName(5000, 52), u"AZ5000"_s);
    // parseCellName returns (row, column).
    QCOMPARE(parseCellName(u"AZ5000").value(), std::pair(5000, 52));
    // Lower-case letters are accepted.
    QCOMPARE(parseCellName(u"a1").value(), std::pair(1, 1));
    // IW is column 257, one past the limit; row 0, row 65537, digits before letters and the empty
    // string are all refused too.
    QVERIFY(!parseCellName(u"IW1"));
    QVERIFY(!parseCellName(u"A0"));
    QVERIFY(!parseCellName(u"A65537"));
    QVERIFY(!parseCellName(u"1A"));
    QVERIFY(!parseCellName(u""));
}

QTEST_GUILESS_MAIN(TestBiff)
#include "test_biff.moc"
