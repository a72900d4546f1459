// The compound file: names, round trips, the mini stream boundary, the
// directory tree we write, files over 7 MB, and files from libgsf and xlwt.
#include "cfb_test_util.h"

#include <QBuffer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace cfbtest;

namespace {

// Checks that the siblings under storage `id` form a valid red-black tree in
// the directory's name order; returns the first fault.
QString checkSiblings(const RawFile& raw, quint32 top, std::vector<bool>& seen)
{
    // fault keeps the first problem found; previous and havePrevious hold the last name visited in
    // order, which the next name must exceed.
    QString fault;
    QString previous;
    bool havePrevious = false;
    // Returns the black height of the subtree, -1 on a fault.
    std::function<int(quint32, bool)> visit = [&](quint32 id, bool parentRed) -> int {
        // 0xFFFFFFFF marks no entry; an empty link counts as one black node, as the leaves of a
        // red-black tree do.
        if (id == 0xFFFFFFFF)
            return 1;
        // seen is shared across every storage's tree, so an entry linked from two places, or a
        // link cycle, is caught.
        if (id >= raw.dir.size() || seen[id]) {
            fault = u"entry %1 out of range or reached twice"_s.arg(id);
            return -1;
        }
        seen[id] = true;
        const RawFile::Dir& d = raw.dir[id];
        // Colour 0 is red and 1 is black.
        const bool red = d.color == 0;
        if (red && parentRed) {
            fault = u"two reds in a row at %1"_s.arg(d.name);
            return -1;
        }
        // Left subtree, node, right subtree: an in-order walk, so the names must rise strictly in
        // compareNames order.
        const int l = visit(d.left, red);
        if (l < 0)
            return -1;
        if (havePrevious && CompoundFile::compareNames(previous, d.name) >= 0) {
            fault = u"%1 not after %2"_s.arg(d.name, previous);
            return -1;
        }
        previous = d.name;
        havePrevious = true;
        const int r = visit(d.right, red);
        if (r < 0)
            return -1;
        // Both sides of every node must hold the same number of black nodes.
        if (l != r) {
            fault = u"black heights differ under %1"_s.arg(d.name);
            return -1;
        }
        // A black node with two empty links has height 1 + 1 = 2; a red one passes its children's
        // height up unchanged.
        return l + (red ? 0 : 1);
    };
    // The top of each sibling tree must be black.
    if (top != 0xFFFFFFFF && top < raw.dir.size() && raw.dir[top].color == 0)
        return u"top of the tree is red"_s;
    // The returned height is not needed here; any problem is already in fault.
    visit(top, false);
    return fault;
}

QString checkDirectory(const RawFile& raw)
{
    // The directory is walked one storage at a time, starting from the root, and each storage's
    // children form their own sibling tree.
    std::vector<bool> seen(raw.dir.size(), false);
    // Entry 0 is the root storage itself, reached before any tree, so it is marked first.
    seen[0] = true;
    std::vector<quint32> storages {0};
    while (!storages.empty()) {
        const quint32 s = storages.back();
        storages.pop_back();
        // Comparing with this copy shows which entries the tree just reached; those of type 1 are
        // storages, whose own children are then checked.
        const std::vector<bool> before = seen;
        const QString fault = checkSiblings(raw, raw.dir[s].child, seen);
        if (!fault.isEmpty())
            return fault;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] && !before[i] && raw.dir[i].type == 1)
                storages.push_back(quint32(i));
        }
    }
    // Any entry that is in use (type not 0) must have been reached from the root.
    for (size_t i = 0; i < raw.dir.size(); ++i) {
        if (raw.dir[i].type != 0 && !seen[i])
            return u"entry %1 is not in the tree"_s.arg(raw.dir[i].name);
    }
    return {};
}

QStringList siblings(int n)
{
    // Names of mixed lengths and cases, so that the order by length first
    // and the upper-case comparison both matter.
    QStringList specs;
    for (int i = 0; i < n; ++i) {
        // i * 37 % 1000 scatters the numbers, so the order the names are added in differs from
        // their sorted order; for example, i = 3 gives "s111" with 5000 bytes.
        QString name = (i % 2 ? u"s"_s : u"S"_s) + QString::number(i * 37 % 1000);
        // Every third stream has 5000 bytes and goes in regular sectors; the others have i bytes
        // and go in the mini stream.
        specs << name + u':' + QString::number(i % 3 == 0 ? 5000 : i);
    }
    return specs;
}

}  // namespace

class TestCfb : public QObject {
    Q_OBJECT

private slots:
    void compareNames_data();
    void compareNames();
    void lookups();
    void setStreamKeepsPlace();

    void roundTrip_data();
    void roundTrip();
    void keepsEveryEntryAndField();
    void miniStreamBoundary_data();
    void miniStreamBoundary();
    void directoryIsRedBlackTree_data();
    void directoryIsRedBlackTree();
    void largeFileUsesDifat_data();
    void largeFileUsesDifat();

    void readsLibgsfFiles_data();
    void readsLibgsfFiles();
    void readsPeerWorkbooks_data();
    void readsPeerWorkbooks();

    void writerRefuses_data();
    void writerRefuses();
    void streamMadeWhileWriting_data();
    void streamMadeWhileWriting();
};

void TestCfb::compareNames_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << u"Workbook"_s << u"Workbook"_s << 0;
    QTest::newRow("case only") << u"workbook"_s << u"WORKBOOK"_s << 0;
    // Names are compared by length first, so "ZZ" comes before "AAA" whatever the letters are.
    QTest::newRow("shorter first") << u"ZZ"_s << u"AAA"_s << -1;
    QTest::newRow("longer last") << u"Book"_s << u"Abc"_s << 1;
    QTest::newRow("letters") << u"Abd"_s << u"abc"_s << 1;
    QTest::newRow("upper before '_'") << u"a"_s << u"_"_s << -1;  // 'A' 0x41 < '_' 0x5F
    // Case is ignored beyond ASCII too: ä and Ä compare equal.
    QTest::newRow("accented") << u"ä"_s << u"Ä"_s << 0;
    QTest::newRow("Chinese") << u"书目"_s << u"书目"_s << 0;
    QTest::newRow("control char") << u"\u0005SummaryInformation"_s << u"\u0005summaryinformation"_s << 0;
}

void TestCfb::compareNames()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const int got = CompoundFile::compareNames(a, b);
    // compareNames may return any magnitude, so only its sign is compared; the call with the
    // arguments swapped must give the opposite sign.
    QCOMPARE(got < 0 ? -1 : got > 0 ? 1 : 0, order);
    const int back = CompoundFile::compareNames(b, a);
    QCOMPARE(back < 0 ? -1 : back > 0 ? 1 : 0, -order);
}

void TestCfb::lookups()
{
    CompoundFile cf = fromSpecs({u"Workbook:5000"_s, u"\u0005SummaryInformation:200"_s, u"Ordner/Straße:3"_s});
    QVERIFY(cf.stream(u"Workbook"_s));
    // Lookups ignore case: both spellings find the same stream.
    QCOMPARE(cf.stream(u"WORKBOOK"_s), cf.stream(u"workbook"_s));
    QCOMPARE(cf.stream(u"workbook"_s)->size(), 5000);
    QVERIFY(cf.stream(u"\u0005summaryinformation"_s));
    QVERIFY(!cf.stream(u"Book"_s));
    QVERIFY2(!cf.stream(u"Ordner"_s), "a storage is not a stream");
    // child looks up a single level below the entry given, again ignoring case.
    const Entry* folder = CompoundFile::child(cf.root(), u"ORDNER");
    QVERIFY(folder && folder->isStorage);
    QVERIFY(CompoundFile::child(*folder, u"STRAßE"));

    // The same lookups on the file written and read back.
    const auto bytes = cf.write();
    QVERIFY2(bytes.ok(), errorOf(bytes).constData());
    auto back = CompoundFile::read(bytes.value());
    QVERIFY2(back.ok(), errorOf(back).constData());
    // The stream read back has the same bytes as the one written.
    QCOMPARE(*back.value().stream(u"workbook"_s), *cf.stream(u"Workbook"_s));
    QVERIFY(CompoundFile::child(back.value().root(), u"ordner"));
}

void TestCfb::setStreamKeepsPlace()
{
    CompoundFile cf = fromSpecs({u"WORKBOOK:10"_s, u"Other:20"_s, u"Store/"_s});
    // The stream grows from 10 bytes, in the mini stream, to 7000, in regular sectors; its entry
    // keeps its place and its spelling.
    cf.setStream(u"Workbook"_s, QByteArray(7000, 'x'));
    QCOMPARE(cf.root().children.size(), size_t(3));
    QCOMPARE(cf.root().children[0].name, u"WORKBOOK"_s);  // spelled as in the file
    QCOMPARE(cf.stream(u"Workbook"_s)->size(), 7000);
    // A name not yet present becomes a new entry at the end of the root's children.
    cf.setStream(u"New"_s, "abc");
    QCOMPARE(cf.root().children.size(), size_t(4));
    QCOMPARE(cf.root().children.back().name, u"New"_s);
    // Setting a stream under a storage's name turns that entry into a stream and drops its
    // children.
    cf.setStream(u"store"_s, "now a stream");
    QCOMPARE(*cf.stream(u"Store"_s), QByteArray("now a stream"));
    QVERIFY(cf.root().children[2].children.empty());
}

void TestCfb::roundTrip_data()
{
    QTest::addColumn<QStringList>("specs");
    QTest::newRow("empty root") << QStringList {};
    QTest::newRow("empty stream") << QStringList {u"Empty:0"_s};
    QTest::newRow("one byte") << QStringList {u"A:1"_s};
    QTest::newRow("one mini sector") << QStringList {u"A:64"_s, u"B:63"_s, u"C:65"_s};
    // 4096 is the size at which a stream leaves the mini stream.
    QTest::newRow("cutoff") << QStringList {u"A:4095"_s, u"B:4096"_s, u"C:4097"_s};
    // 512 is one sector and 8192 is sixteen; sizes on each side of these check partly filled last
    // sectors.
    QTest::newRow("sector edges") << QStringList {u"A:511"_s, u"B:512"_s, u"C:8191"_s, u"D:8192"_s, u"E:8193"_s};
    QTest::newRow("workbook") << QStringList {u"Workbook:100000"_s, u"\u0005SummaryInformation:4000"_s,
                                              u"\u0005DocumentSummaryInformation:4000"_s};
    QTest::newRow("nested storages") << QStringList {u"a/b/c/d:10"_s, u"a/b/e:5000"_s, u"a/f/"_s, u"g:1"_s};
    // 200 streams, most of them small, need more mini sectors than one mini FAT sector can list.
    QTest::newRow("mini FAT > 1 sector") << siblings(200);  // 200 streams, many mini sectors
    QTest::newRow("Chinese names") << QStringList {u"工作簿:300"_s, u"附件/说明:9000"_s};
}

void TestCfb::roundTrip()
{
    QFETCH(QStringList, specs);
    const CompoundFile cf = fromSpecs(specs);
    const auto bytes = cf.write();
    QVERIFY2(bytes.ok(), errorOf(bytes).constData());
    // The file written is a whole number of 512-byte sectors.
    QCOMPARE(bytes.value().size() % 512, 0);
    auto back = CompoundFile::read(bytes.value());
    QVERIFY2(back.ok(), errorOf(back).constData());
    Entry expected = cf.root();
    // The expected tree is sorted before it is compared with the one read back.
    sortTree(expected);
    const QString d = difference(expected, back.value().root());
    QVERIFY2(d.isEmpty(), qPrintable(d));
    // Writing what was read gives the same bytes again.
    QCOMPARE(back.value().write().value(), bytes.value());
}

void TestCfb::keepsEveryEntryAndField()
{
    CompoundFile cf = fromSpecs(
        {u"Workbook:6000"_s, u"_VBA_PROJECT_CUR/VBA/dir:500"_s, u"_VBA_PROJECT_CUR/PROJECT:300"_s, u"ObjectPool/"_s});
    Entry& root = cf.root();
    // Nondefault CLSIDs, state bits and times are set on the root, a storage and a stream so that
    // each field must make the round trip.
    root.clsid = QByteArray::fromHex("2008020000000000c000000000000046");
    root.stateBits = 0x11;
    root.modified = 0x01D9'0000'1234'5678ull;
    Entry* vba = CompoundFile::child(root, u"_VBA_PROJECT_CUR");
    vba->clsid = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    vba->created = 0x01D8'0000'0000'0001ull;
    vba->modified = 0x01D8'0000'0000'0002ull;
    vba->stateBits = 7;
    CompoundFile::child(root, u"Workbook")->stateBits = 3;

    auto back = CompoundFile::read(cf.write().value());
    QVERIFY2(back.ok(), errorOf(back).constData());
    Entry expected = root;
    expected.created = 0;  // the root's creation time is never written
    sortTree(expected);
    const QString d = difference(expected, back.value().root());
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestCfb::miniStreamBoundary_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("inMini");
    QTest::newRow("4095") << 4095 << true;
    QTest::newRow("4096") << 4096 << false;
    QTest::newRow("4097") << 4097 << false;
    QTest::newRow("1") << 1 << true;
}

void TestCfb::miniStreamBoundary()
{
    QFETCH(int, size);
    QFETCH(bool, inMini);
    const CompoundFile cf = fromSpecs({u"S:%1"_s.arg(size)});
    const QByteArray bytes = cf.write().value();
    const RawFile raw = RawFile::parse(bytes);
    // find returns the entry's directory index; it must be above 0 because 0 is the root.
    const int s = raw.find(u"S"_s);
    QVERIFY(s > 0);
    QCOMPARE(raw.dir[size_t(s)].size, quint64(size));
    // The root entry's size is the mini stream's size, which is zero when no stream lives there.
    const quint64 miniStreamSize = raw.dir[0].size;
    QCOMPARE(miniStreamSize > 0, inMini);
    QCOMPARE(raw.header32(64) > 0, inMini);  // mini FAT sectors
    if (!inMini) {
        // A regular stream's bytes lie in the sectors its FAT chain names.
        const qint64 off = raw.sectorOffset(raw.dir[size_t(s)].start);
        QCOMPARE(bytes.mid(off, size), pattern(u"S"_s, size));
    }
    auto back = CompoundFile::read(bytes);
    QVERIFY(back.ok());
    QCOMPARE(*back.value().stream(u"S"_s), pattern(u"S"_s, size));
}

void TestCfb::directoryIsRedBlackTree_data()
{
    QTest::addColumn<int>("count");
    // The counts lie on both sides of 2^k - 1, where a balanced tree stops being complete.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 100, 255})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestCfb::directoryIsRedBlackTree()
{
    QFETCH(int, count);
    QStringList specs = siblings(count);
    // count / 4 streams go into a storage named Sub, so that a nested sibling tree is checked as
    // well.
    for (int i = 0; i < count / 4; ++i)
        specs << u"Sub/k%1:%2"_s.arg(i).arg(i);
    const RawFile raw = RawFile::parse(fromSpecs(specs).write().value());
    // The root entry must have type 5 and be black.
    QCOMPARE(raw.dir[0].type, 5);
    QCOMPARE(raw.dir[0].color, 1);
    const QString fault = checkDirectory(raw);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestCfb::largeFileUsesDifat_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("difatSectors");
    // 109 FAT sectors map 109 * 128 sectors of 512 bytes, about 6.8 MiB.
    QTest::newRow("7.2 MB") << 7'200'000 << 1u;
    // 16,000,000 bytes fill 31,250 sectors, about 245 FAT sectors; the 136 beyond the header need
    // more than the 127 slots of one DIFAT sector, so two.
    QTest::newRow("16 MB") << 16'000'000 << 2u;
}

void TestCfb::largeFileUsesDifat()
{
    QFETCH(int, size);
    QFETCH(quint32, difatSectors);
    CompoundFile cf = fromSpecs({u"Small:100"_s, u"Mid:5000"_s, u"Sub/Inner:3000"_s});
    cf.setStream(u"Workbook"_s, pattern(u"Workbook"_s, size));
    const QByteArray bytes = cf.write().value();
    QVERIFY(bytes.size() > size);
    const RawFile raw = RawFile::parse(bytes);
    // Header offset 72 holds the number of DIFAT sectors and offset 44 the number of FAT sectors.
    QCOMPARE(raw.header32(72), difatSectors);
    QVERIFY(raw.header32(44) > 109);
    auto back = CompoundFile::read(bytes);
    QVERIFY2(back.ok(), errorOf(back).constData());
    Entry expected = cf.root();
    sortTree(expected);
    const QString d = difference(expected, back.value().root());
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestCfb::readsLibgsfFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sectorShift");
    QTest::newRow("version 4, 4096-byte sectors") << u"cfb-gsf-v4.cfb"_s << 12;
    QTest::newRow("version 3, 512-byte sectors") << u"cfb-gsf-v3.cfb"_s << 9;
}

void TestCfb::readsLibgsfFiles()
{
    // Made by data/make-cfb-data.sh with libgsf's writer.
    QFETCH(QString, file);
    QFETCH(int, sectorShift);
    const QByteArray bytes = readDataFile(file);
    QVERIFY(!bytes.isEmpty());
    // Offset 30 holds the sector shift: 12 for 4096-byte sectors and 9 for 512-byte ones.
    QCOMPARE(int(RawFile::u16(bytes.constData() + 30)), sectorShift);
    // Offset 26 holds the major version, which must be 4 with 4096-byte sectors and 3 with
    // 512-byte ones.
    QCOMPARE(int(RawFile::u16(bytes.constData() + 26)), sectorShift == 12 ? 4 : 3);
    auto cf = CompoundFile::read(bytes);
    QVERIFY2(cf.ok(), errorOf(cf).constData());
    // The expected tree is built from the same specs as the script that made the files, with the
    // same content patterns.
    Entry expected = fromSpecs({u"Small:100"_s, u"Edge:4095"_s, u"Big:10000"_s, u"Empty:0"_s, u"Sub/Inner:10"_s,
                                u"Sub/Deeper/Leaf:5000"_s, u"Store/"_s})
                         .root();
    sortTree(expected);
    Entry got = cf.value().root();
    // libgsf stamps storages with times; the tree and the bytes are what count.
    clearTimes(got);
    const QString d = difference(expected, got);
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestCfb::readsPeerWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("streams");
    const QString summary = u"\u0005SummaryInformation"_s;
    const QString docSummary = u"\u0005DocumentSummaryInformation"_s;
    QTest::newRow("xlwt") << u"cfb-xlwt.xls"_s << QStringList {u"Workbook"_s};
    QTest::newRow("LibreOffice") << u"cfb-libreoffice.xls"_s
                                 << QStringList {u"\u0001Ole"_s, u"\u0001CompObj"_s, u"Workbook"_s, summary,
                                                 docSummary};
    QTest::newRow("ssconvert") << u"cfb-ssconvert.xls"_s << QStringList {u"Workbook"_s, summary, docSummary};
}

void TestCfb::readsPeerWorkbooks()
{
    // Made by data/make-cfb-data.sh.
    QFETCH(QString, file);
    QFETCH(QStringList, streams);
    const QByteArray bytes = readDataFile(file);
    QVERIFY(!bytes.isEmpty());
    auto cf = CompoundFile::read(bytes);
    QVERIFY2(cf.ok(), errorOf(cf).constData());
    QStringList names;
    // Only the top-level names are compared, sorted on both sides, so their order in the file does
    // not matter.
    for (const Entry& e : cf.value().root().children)
        names << e.name;
    names.sort();
    streams.sort();
    QCOMPARE(names, streams);
    const QByteArray* wb = cf.value().stream(u"Workbook"_s);
    QVERIFY(wb);
    QCOMPARE(wb->left(6), QByteArray::fromHex("090810000006"));  // BIFF8 BOF of the workbook globals
    // Written back and read again, every entry is as it was.
    auto again = CompoundFile::read(cf.value().write().value());
    QVERIFY(again.ok());
    // Both trees come from read, so neither needs sorting.
    const QString d = difference(cf.value().root(), again.value().root());
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestCfb::writerRefuses_data()
{
    QTest::addColumn<QStringList>("specs");
    QTest::addColumn<QString>("clsid");
    QTest::addColumn<QString>("message");
    // 32 UTF-16 units is one more than a directory name may hold.
    QTest::newRow("name of 32 units") << QStringList {QString(32, u'x') + u":1"_s} << QString() << u"1到31"_s;
    QTest::newRow("bang") << QStringList {u"a!b:1"_s} << QString() << u"不允许的字符"_s;
    QTest::newRow("colon") << QStringList {u"a:b:1"_s} << QString() << u"不允许的字符"_s;
    QTest::newRow("same name") << QStringList {u"Book:1"_s, u"BOOK:2"_s} << QString() << u"两个名为"_s;
    // The clash is between two children of one storage, one a stream and one a storage.
    QTest::newRow("same name deeper") << QStringList {u"s/ab:1"_s, u"s/AB/"_s} << QString() << u"两个名为"_s;
    // A CLSID given as 2 bytes instead of 16.
    QTest::newRow("short CLSID") << QStringList {u"A:1"_s} << u"0011"_s << u"16字节"_s;
}

void TestCfb::writerRefuses()
{
    QFETCH(QStringList, specs);
    QFETCH(QString, clsid);
    QFETCH(QString, message);
    CompoundFile cf = fromSpecs({});
    // fromSpecs merges equal names; add the entries one by one instead.
    for (const QString& spec : specs) {
        // Each spec is built alone and then grafted in; when its top storage already exists, its
        // first child is added to that storage, so that two siblings deeper down can share a name.
        CompoundFile one = fromSpecs({spec});
        Entry e = one.root().children.front();
        if (Entry* same = CompoundFile::child(cf.root(), e.name); same && same->isStorage && e.isStorage)
            same->children.push_back(e.children.front());
        else
            cf.root().children.push_back(e);
    }
    if (!clsid.isEmpty())
        cf.root().children.front().clsid = QByteArray::fromHex(clsid.toLatin1());
    const auto out = cf.write();
    QVERIFY(!out.ok());
    // The check matches only a fragment of the writer's error text.
    QVERIFY2(out.error().message.contains(message), errorOf(out).constData());
}

void TestCfb::streamMadeWhileWriting_data()
{
    // The two sizes differ in the failing rows, where the source writes one byte fewer or one byte
    // more than it promised, in the mini stream and in regular sectors.
    QTest::addColumn<int>("size");    // what the source promises
    QTest::addColumn<int>("writes");  // what it writes
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("mini stream") << 100 << 100;
    QTest::newRow("last of the mini stream") << 4095 << 4095;
    QTest::newRow("first regular") << 4096 << 4096;
    QTest::newRow("7.2 MB, DIFAT") << 7'200'000 << 7'200'000;
    QTest::newRow("short, regular") << 70'000 << 69'999;
    QTest::newRow("long, regular") << 70'000 << 70'001;
    QTest::newRow("short, mini") << 100 << 99;
}

void TestCfb::streamMadeWhileWriting()
{
    // A stream whose bytes its source writes while the file is written comes
    // out as the same stream given as bytes, beside the others; a source that
    // writes other than it promised fails the write.
    QFETCH(int, size);
    QFETCH(int, writes);
    const CompoundFile cf = fromSpecs({u"Small:100"_s, u"Mid:5000"_s, u"Sub/Inner:3000"_s, u"Workbook:10"_s});
    const QByteArray bytes = pattern(u"Workbook"_s, writes);
    // The source gives its promised size and a function that is passed the output device to write
    // the stream's bytes into.
    CompoundFile::StreamSource source {
        size, [&](QIODevice& d) -> sheets::Status {
            // In pieces, as a large stream is made.
            for (qsizetype at = 0; at < bytes.size(); at += 65536) {
                // Pieces of at most 65536 bytes; a negative count from the device ends the source
                // with an error.
                if (d.write(bytes.sliced(at, std::min<qsizetype>(65536, bytes.size() - at))) < 0)
                    return sheets::Error {u"write"_s};
            }
            return sheets::Ok {};
        }};
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    // The name is given in lower case; it finds the existing Workbook entry, whose 10 bytes the
    // source's bytes replace.
    const sheets::Status st = cf.write(device, u"workbook"_s, source);
    if (size != writes) {
        QVERIFY(!st.ok());
        // A source that wrote the wrong number of bytes is reported by a message about the length,
        // matched by fragment.
        QVERIFY2(st.error().message.contains(u"长度"_s), qPrintable(st.error().message));
        return;
    }
    QVERIFY2(st.ok(), qPrintable(st.ok() ? QString() : st.error().message));
    CompoundFile expected = cf;
    // The same stream given as bytes through setStream must produce a file identical byte for byte
    // to the one written from the source.
    expected.setStream(u"Workbook"_s, bytes);
    QCOMPARE(device.data(), expected.write().value());
}

QTEST_GUILESS_MAIN(TestCfb)
#include "test_cfb.moc"
