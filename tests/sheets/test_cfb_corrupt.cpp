// Damaged compound files: each known fault gives its clear error, and
// truncated, bit-flipped and random bytes give an error or a sound tree,
// never a crash or a hang (the sanitized build runs this too).
#include "cfb_test_util.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace cfbtest;

namespace {

void put32(QByteArray& b, qint64 off, quint32 v)
{
    qToLittleEndian(v, b.data() + off);
}
void put16(QByteArray& b, qint64 off, quint16 v)
{
    qToLittleEndian(v, b.data() + off);
}

// A file with a regular stream, a mini stream and a storage, to break.
QByteArray sample(int bigSize = 20'000)
{
    CompoundFile cf = fromSpecs({u"Workbook:%1"_s.arg(bigSize), u"Small:300"_s, u"Sub/Inner:100"_s});
    return cf.write().value();
}

const QStringList kFixtures = {u"cfb-xlwt.xls"_s, u"cfb-libreoffice.xls"_s, u"cfb-ssconvert.xls"_s, u"cfb-gsf-v3.cfb"_s,
                               u"cfb-gsf-v4.cfb"_s};

// A "file" column with a row for each fixture.
void addFixtureRows()
{
    QTest::addColumn<QString>("file");
    for (const QString& f : kFixtures)
        QTest::newRow(qPrintable(f)) << f;
}

// Reads `bytes`; whatever comes back must be an error with a message or a
// tree that writes and reads back to itself.
QString readSoundly(const QByteArray& bytes)
{
    auto r = CompoundFile::read(bytes);
    if (!r.ok())
        return r.error().message.isEmpty() ? u"empty error message"_s : QString();
    auto w = r.value().write();
    if (!w.ok())
        return {};  // e.g. two siblings of one name: refused, not written wrong
    auto again = CompoundFile::read(w.value());
    if (!again.ok())
        return u"our own output does not read: "_s + again.error().message;
    Entry expected = r.value().root();
    expected.created = 0;
    sortTree(expected);
    return difference(expected, again.value().root());
}

}  // namespace

class TestCfbCorrupt : public QObject {
    Q_OBJECT

private slots:
    void rejects_data();
    void rejects();
    void rejectsDifatLoop();
    void acceptsUnpaddedLastSector();
    void survivesTruncation_data();
    void survivesTruncation();
    void survivesFlips_data();
    void survivesFlips();
    void survivesRandomBytes();
};

void TestCfbCorrupt::rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray good = sample();
    const RawFile raw = RawFile::parse(good);
    const RawFile::Dir& wb = raw.dir[size_t(raw.find(u"Workbook"_s))];
    const RawFile::Dir& small = raw.dir[size_t(raw.find(u"Small"_s))];
    const RawFile::Dir& sub = raw.dir[size_t(raw.find(u"Sub"_s))];
    auto with = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    const QString notXls = u"文件不是Excel 97-2003工作簿（.xls）"_s;

    QTest::newRow("empty") << QByteArray() << notXls;
    QTest::newRow("text") << QByteArray("书名,价格\n红楼梦,12\n") << notXls;
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u".xlsx"_s;
    QTest::newRow("BIFF4 worksheet") << QByteArray::fromHex("090406000000100000000000") << u"Excel 4.0"_s;
    QTest::newRow("signature") << with([](QByteArray& b) { b[7] = 0; }) << notXls;
    QTest::newRow("header cut") << good.left(300) << u"截断"_s;
    QTest::newRow("byte order") << with([](QByteArray& b) { put16(b, 28, 0xFEFF); }) << u"字节序"_s;
    QTest::newRow("version 2") << with([](QByteArray& b) { put16(b, 26, 2); }) << u"版本"_s;
    QTest::newRow("sector shift 10") << with([](QByteArray& b) { put16(b, 30, 10); }) << u"扇区大小"_s;
    QTest::newRow("sector shift 16") << with([](QByteArray& b) { put16(b, 30, 16); }) << u"扇区大小"_s;
    QTest::newRow("mini shift 7") << with([](QByteArray& b) { put16(b, 32, 7); }) << u"小扇区"_s;
    QTest::newRow("no FAT") << with([](QByteArray& b) { put32(b, 44, 0); }) << u"FAT扇区数目"_s;
    QTest::newRow("FAT bigger than file") << with([](QByteArray& b) { put32(b, 44, 0x7FFFFFFF); }) << u"FAT扇区数目"_s;
    QTest::newRow("FAT sector past end") << with([](QByteArray& b) { put32(b, 76, 5000); }) << u"FAT扇区"_s;
    QTest::newRow("FAT loop") << with([&](QByteArray& b) { put32(b, raw.fatEntryOffset(wb.start + 3), wb.start + 1); })
                              << u"循环"_s;
    QTest::newRow("chain past end") << with([&](QByteArray& b) { put32(b, raw.fatEntryOffset(wb.start + 3), 90'000); })
                                    << u"末尾之外"_s;
    QTest::newRow("chain broken") << with([&](QByteArray& b) {
        put32(b, raw.fatEntryOffset(wb.start + 3), 0xFFFFFFFF);
    }) << u"中断"_s;
    QTest::newRow("chain too short") << with([&](QByteArray& b) {
        put32(b, raw.fatEntryOffset(wb.start + 3), 0xFFFFFFFE);
    }) << u"比其长度短"_s;
    QTest::newRow("chains cross") << with([&](QByteArray& b) {
        put32(b, raw.fatEntryOffset(wb.start + 3), raw.header32(48));  // into the directory
    }) << u"交叉"_s;
    QTest::newRow("stream larger than file")
        << with([&](QByteArray& b) { put32(b, wb.offset + 120, 50'000'000); }) << u"超出文件所能容纳"_s;
    QTest::newRow("stream cut off") << good.left(good.size() - 20'000 / 2) << u"截断"_s;
    QTest::newRow("mini chain loop") << with([&](QByteArray& b) {
        const qint64 miniFat = raw.sectorOffset(raw.header32(60));
        put32(b, miniFat + 4 * (small.start + 1), small.start);
    }) << u"循环"_s;
    QTest::newRow("mini stream past container")
        << with([&](QByteArray& b) { put32(b, small.offset + 116, 4000); }) << u"小数据流"_s;
    QTest::newRow("directory cycle") << with([&](QByteArray& b) {
        put32(b, sub.offset + 76, 0);  // Sub's child is the root
    }) << u"循环"_s;
    QTest::newRow("sibling is itself") << with([&](QByteArray& b) {
        put32(b, raw.dir[0].offset + 76, 2);
        put32(b, raw.dir[2].offset + 68, 2);
    }) << u"循环"_s;
    QTest::newRow("child out of range") << with([&](QByteArray& b) { put32(b, sub.offset + 76, 77); }) << u"超出范围"_s;
    QTest::newRow("root not a root") << with([&](QByteArray& b) { b[raw.dir[0].offset + 66] = 1; }) << u"根目录项"_s;
    QTest::newRow("unallocated entry in tree") << with([&](QByteArray& b) { b[sub.offset + 66] = 0; }) << u"类型"_s;
    QTest::newRow("name length 70") << with([&](QByteArray& b) { put16(b, sub.offset + 64, 70); }) << u"名称长度"_s;
    QTest::newRow("directory past end") << with([&](QByteArray& b) { put32(b, 48, 4000); }) << u"末尾之外"_s;

    // Version 4 sizes are 64 bits: the largest must not wrap around.
    const QByteArray v4 = readDataFile(u"cfb-gsf-v4.cfb"_s);
    const RawFile raw4 = RawFile::parse(v4);
    const qint64 big4 = raw4.dir[size_t(raw4.find(u"Big"_s))].offset + 120;
    for (quint64 size : {~quint64(0), quint64(1) << 63, (quint64(1) << 32) + 10000}) {
        QByteArray b = v4;
        qToLittleEndian(size, b.data() + big4);
        QTest::addRow("v4 stream of %llx bytes", size) << b << u"超出文件所能容纳"_s;
    }
}

void TestCfbCorrupt::rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    auto r = CompoundFile::read(bytes);
    QVERIFY(!r.ok());
    QVERIFY2(r.error().message.contains(message), qPrintable(r.error().message));
}

void TestCfbCorrupt::rejectsDifatLoop()
{
    // A DIFAT chain that comes back to itself before the FAT is complete.
    QByteArray b = sample(300'000);
    const quint32 sectors = quint32((b.size() - 512) / 512);
    put32(b, 44, sectors - 1);  // more FAT sectors than the header holds
    const quint32 d = sectors - 2;
    put32(b, 68, d);
    put32(b, 72, 1);
    put32(b, 512 + qint64(d) * 512 + 508, d);
    auto r = CompoundFile::read(b);
    QVERIFY(!r.ok());
    QVERIFY2(r.error().message.contains(u"DIFAT"_s), qPrintable(r.error().message));
}

void TestCfbCorrupt::acceptsUnpaddedLastSector()
{
    // Some writers stop the file where the last stream's bytes end.
    CompoundFile cf;
    cf.setStream(u"Workbook"_s, pattern(u"Workbook"_s, 5000));
    const QByteArray full = cf.write().value();
    const RawFile raw = RawFile::parse(full);
    const RawFile::Dir& wb = raw.dir[size_t(raw.find(u"Workbook"_s))];
    QCOMPARE(raw.sectorOffset(wb.start) + 10 * 512, full.size());  // the stream is the file's tail
    auto r = CompoundFile::read(full.left(full.size() - (10 * 512 - 5000)));
    QVERIFY2(r.ok(), errorOf(r).constData());
    QCOMPARE(*r.value().stream(u"Workbook"_s), pattern(u"Workbook"_s, 5000));
    QVERIFY(!CompoundFile::read(full.left(full.size() - (10 * 512 - 5000) - 1)).ok());
}

void TestCfbCorrupt::survivesTruncation_data()
{
    addFixtureRows();
}

void TestCfbCorrupt::survivesTruncation()
{
    QFETCH(QString, file);
    const QByteArray bytes = readDataFile(file);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(CompoundFile::read(bytes).ok());
    for (qsizetype n = 0; n < bytes.size(); n += n < 2048 ? 1 : 7) {
        const QString fault = readSoundly(bytes.left(n));
        QVERIFY2(fault.isEmpty(), qPrintable(u"cut at %1: %2"_s.arg(n).arg(fault)));
    }
}

void TestCfbCorrupt::survivesFlips_data()
{
    addFixtureRows();
}

void TestCfbCorrupt::survivesFlips()
{
    // One bit at a time in the structures: every bit of the header's fields,
    // one bit of every byte of the rest of the header and of the first 512
    // bytes of each FAT, directory and mini FAT sector, and of every 13th
    // byte beyond (in 4096-byte sectors these are mostly unused entries).
    QFETCH(QString, file);
    const QByteArray bytes = readDataFile(file);
    QVERIFY(!bytes.isEmpty());
    const RawFile raw = RawFile::parse(bytes);
    const qint64 ss = qint64(1) << raw.shift;
    std::vector<qint64> sectorStarts;
    for (quint32 s : raw.fatSectors)
        sectorStarts.push_back(raw.sectorOffset(s));
    for (quint32 first : {raw.header32(48), raw.header32(60)}) {
        for (quint32 s = first; s < raw.fat.size(); s = raw.fat[s])
            sectorStarts.push_back(raw.sectorOffset(s));
    }
    std::vector<std::pair<qint64, int>> flips;  // byte, bit
    for (qint64 i = 0; i < 512; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            if (i < 76 || bit == i % 8)
                flips.emplace_back(i, bit);
        }
    }
    for (qint64 start : sectorStarts) {
        for (qint64 i = 0; i < ss; i += i < 512 ? 1 : 13)
            flips.emplace_back(start + i, int(i % 8));
    }
    QVERIFY(flips.size() > 1500);
    for (auto [at, bit] : flips) {
        QByteArray b = bytes;
        b[at] = char(b[at] ^ (1 << bit));
        const QString fault = readSoundly(b);
        QVERIFY2(fault.isEmpty(), qPrintable(u"bit %1 of byte %2: %3"_s.arg(bit).arg(at).arg(fault)));
    }
}

void TestCfbCorrupt::survivesRandomBytes()
{
    QRandomGenerator rng(20240613);  // fixed: the same inputs on every run
    const QByteArray good = sample();
    for (int round = 0; round < 3000; ++round) {
        QByteArray b;
        switch (round % 3) {
        case 0:  // noise
            b.resize(rng.bounded(0, 8192));
            for (char& c : b)
                c = char(rng.bounded(256));
            break;
        case 1:  // a valid header over noise
            b.resize(rng.bounded(512, 8192));
            for (char& c : b)
                c = char(rng.bounded(256));
            std::memcpy(b.data(), good.constData(), 512);
            break;
        default: {  // a valid file with a handful of random words overwritten
            b = good;
            const int words = rng.bounded(1, 8);
            for (int k = 0; k < words; ++k) {
                const qsizetype at = rng.bounded(b.size() / 4) * 4;
                const quint32 v = rng.bounded(4) == 0 ? rng.generate() : quint32(rng.bounded(-8, 64));
                put32(b, at, v);
            }
        }
        }
        const QString fault = readSoundly(b);
        QVERIFY2(fault.isEmpty(), qPrintable(u"round %1: %2"_s.arg(round).arg(fault)));
    }
}

QTEST_GUILESS_MAIN(TestCfbCorrupt)
#include "test_cfb_corrupt.moc"
