// The compound file against outside programs: our files read by libgsf's
// `gsf` and by xlrd's own container reader, libgsf's files (version 4 with
// 4096-byte sectors, version 3 over 7 MB) read by us, and workbooks from
// xlwt, ssconvert and LibreOffice kept whole through our reader and writer.
// A missing program fails the test.
#include "cfb_test_util.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace cfbtest;

namespace {

const QString kPython = u"/usr/bin/python3"_s;  // Debian's, with xlrd, xlwt and gi
// Directory of the helper scripts cfb_xlrd.py and cfb_gsf_write.py, built at compile time from
// SHEETS_TEST_DIR.
const QString kPeers = QStringLiteral(SHEETS_TEST_DIR "/peers");

// Outcome of one outside program: ok only on a normal exit with code 0, out is its standard
// output, and why holds the text that a failing QVERIFY2 shows.
struct Run {
    bool ok = false;
    QByteArray out;
    QString why;
};

// Resolves the program, optionally points HOME at a given directory, and waits for it. It never
// throws: a missing, hung or failing program comes back as ok false with a reason, so callers fail
// the test instead of skipping it.
Run run(const QString& program, const QStringList& args, const QString& home = {})
{
    Run r;
    // A path starting with '/' is used as given, so kPython needs no PATH search; other names are
    // looked up in PATH, and the lookup gives an empty string when nothing is found.
    const QString exe = program.startsWith(u'/') ? program : QStandardPaths::findExecutable(program);
    if (exe.isEmpty() || !QFileInfo::exists(exe)) {
        r.why = program + u" is not installed (scripts/install-deps installs it)"_s;
        return r;
    }
    QProcess p;
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        p.setProcessEnvironment(env);
    }
    p.start(exe, args);
    // 180'000 ms is three minutes. A program still running then is killed and waited for, so the
    // QProcess is not destroyed while its child runs.
    if (!p.waitForFinished(180'000)) {
        p.kill();
        p.waitForFinished();
        r.why = program + u" did not finish"_s;
        return r;
    }
    r.out = p.readAllStandardOutput();
    // A crash counts as failure even if the exit code reads 0; standard error is read only when
    // the run failed.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.why = program + u" failed: "_s + QString::fromUtf8(p.readAllStandardError());
    return r;
}

// True only if the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every stream of a tree as path -> bytes, paths joined with '/'.
void streamsOf(const Entry& e, const QString& prefix, QMap<QString, QByteArray>& out)
{
    // Recurses into storages, passing their name plus '/' as the prefix, so a leaf comes out as
    // "Sub/Deeper/Leaf". Storages get no key of their own, so an empty storage leaves nothing in
    // out.
    for (const Entry& c : e.children) {
        const QString path = prefix + c.name;
        if (c.isStorage)
            streamsOf(c, path + u'/', out);
        else
            out.insert(path, c.data);
    }
}

// `gsf list` without the times: kind, size and path of every entry.
QStringList gsfList(const QString& file, QString* why)
{
    // On failure it sets *why and returns an empty list; on success *why is left as it was, which
    // peerWorkbooksKeptWhole relies on when it checks why afterwards.
    const Run r = run(u"gsf"_s, {u"list"_s, file});
    if (!r.ok) {
        *why = r.why;
        return {};
    }
    QStringList entries;
    // Lines that do not start with d or f and whitespace are dropped. Each kept line is rebuilt as
    // kind, size and path joined by single spaces, which callers split again with section().
    static const QRegularExpression line(u"^([df])\\s.*?(\\d+) (.+)$"_s);
    for (const QByteArray& l : r.out.split('\n')) {
        const auto m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            entries << m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3);
    }
    return entries;
}

// Sizes 4095, 4096 and 4097 sit on each side of the 4096-byte mini stream cutoff. The 7.4 MB
// Workbook makes the FAT outgrow the header, and the Sub paths nest two storages.
const QStringList kLargeSpecs = {
    u"Workbook:7400000"_s,
    u"Small:100"_s,
    u"Edge:4095"_s,
    u"At:4096"_s,
    u"Past:4097"_s,
    u"Empty:0"_s,
    u"\u0005SummaryInformation:200"_s,
    u"Sub/Inner:3000"_s,
    u"Sub/Deeper/Leaf:50000"_s,
};

}  // namespace

// initTestCase writes large_ once into largeFile_, and both large-file tests read that same file.
// Every file lives in dir_.
class TestCfbPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ourLargeFileReadByGsf();
    void ourLargeFileReadByXlrd();
    void libgsfFilesReadByUs_data();
    void libgsfFilesReadByUs();
    void peerWorkbooksKeptWhole_data();
    void peerWorkbooksKeptWhole();

private:
    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir dir_;
    QString largeFile_;
    CompoundFile large_;
};

void TestCfbPeers::initTestCase()
{
    QVERIFY(dir_.isValid());
    large_ = fromSpecs(kLargeSpecs);
    const auto bytes = large_.write();
    QVERIFY2(bytes.ok(), errorOf(bytes).constData());
    QVERIFY(bytes.value().size() > 7'000'000);
    // Header offset 72 holds the count of DIFAT sectors, so a nonzero value proves the written
    // file needed them.
    QVERIFY(RawFile::parse(bytes.value()).header32(72) > 0);  // DIFAT sectors in use
    largeFile_ = dir_.filePath(u"large.cfb"_s);
    QVERIFY(writeFile(largeFile_, bytes.value()));
}

void TestCfbPeers::ourLargeFileReadByGsf()
{
    QString why;
    const QStringList entries = gsfList(largeFile_, &why);
    QVERIFY2(!entries.isEmpty(), qPrintable(why));
    QMap<QString, QByteArray> expected;
    streamsOf(large_.root(), {}, expected);
    QMap<QString, qint64> listed;
    QStringList storages;
    for (const QString& e : entries) {  // "kind size path"
        // section from the third field to the end keeps a path whole even when it contains spaces.
        const QString path = e.section(u' ', 2);
        if (path == u"*root*"_s)
            continue;
        if (e.startsWith(u'd'))
            storages << path;
        else
            listed.insert(path, e.section(u' ', 1, 1).toLongLong());
    }
    storages.sort();
    // Only Sub and Sub/Deeper come from kLargeSpecs; the root line was skipped above.
    QCOMPARE(storages, (QStringList {u"Sub"_s, u"Sub/Deeper"_s}));
    QCOMPARE(listed.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString shown = it.key();
        QVERIFY2(listed.contains(shown), qPrintable(shown));
        QCOMPARE(listed.value(shown), it.value().size());
        // gsf cat is compared byte for byte, so a stream of the right size with wrong content
        // still fails.
        const Run cat = run(u"gsf"_s, {u"cat"_s, largeFile_, shown});
        QVERIFY2(cat.ok, qPrintable(cat.why));
        QVERIFY2(cat.out == it.value(), qPrintable(shown));
    }
}

void TestCfbPeers::ourLargeFileReadByXlrd()
{
    QMap<QString, QByteArray> expected;
    streamsOf(large_.root(), {}, expected);
    const QStringList paths = expected.keys();
    // The stream paths follow the script name and mode; the script's output lines are matched to
    // the paths by position, and QMap keys come out sorted.
    const Run r = run(kPython, QStringList {kPeers + u"/cfb_xlrd.py"_s, u"streams"_s, largeFile_} + paths);
    QVERIFY2(r.ok, qPrintable(r.why));
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Each line is three tab-separated fields; field 1 is read as the size and field 2 as a
        // hex SHA-1 of the stream.
        const QList<QByteArray> f = lines[i].split('\t');
        QCOMPARE(f.size(), 3);
        const QByteArray& data = expected.value(paths[i]);
        QCOMPARE(f[1].toLongLong(), data.size());
        QCOMPARE(f[2], QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    }
}

void TestCfbPeers::libgsfFilesReadByUs_data()
{
    QTest::addColumn<int>("sectorSize");
    QTest::addColumn<QStringList>("specs");
    // Sizes on both sides of 4096 and nested storages, written by libgsf with each sector size.
    const QStringList mixed = {u"Small:100"_s,  u"Edge:4095"_s, u"At:4096"_s,      u"Past:4097"_s,
                               u"Big:300000"_s, u"Empty:0"_s,   u"Sub/Inner:10"_s, u"Sub/Deeper/Leaf:5000"_s,
                               u"Store/"_s};
    QTest::newRow("version 4, 4096-byte sectors") << 4096 << mixed;
    // libgsf 1.14.50 writes a FAT sector past the end of the file as soon as
    // a version 4 file needs a second one (beyond about 500 KB); neither gsf
    // nor we can read those, so this is the largest it makes soundly.
    QTest::newRow("version 4, 500 KB") << 4096 << QStringList {u"Workbook:500000"_s, u"Small:100"_s};
    QTest::newRow("version 3, 512-byte sectors") << 512 << mixed;
    QTest::newRow("version 3, 8 MB, DIFAT") << 512 << QStringList {u"Workbook:8000000"_s, u"Small:100"_s};
}

void TestCfbPeers::libgsfFilesReadByUs()
{
    QFETCH(int, sectorSize);
    QFETCH(QStringList, specs);
    // Spaces become underscores and commas are dropped, so "version 4, 500 KB" gives the file
    // gsf-version_4_500_KB.cfb.
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
    const QString file = dir_.filePath(u"gsf-%1.cfb"_s.arg(tag));
    const Run r = run(kPython,
                      QStringList {kPeers + u"/cfb_gsf_write.py"_s, file, QString::number(sectorSize)} + specs);
    QVERIFY2(r.ok, qPrintable(r.why));
    const QByteArray bytes = readFile(file);
    // Header offset 26 is the major version: 4 goes with 4096-byte sectors and 3 with 512-byte
    // ones.
    QCOMPARE(int(RawFile::u16(bytes.constData() + 26)), sectorSize == 4096 ? 4 : 3);
    // With 512-byte sectors the header's 109 FAT entries, at 128 sectors each, cover 109 × 128 ×
    // 512 = 7,143,424 bytes, so a file over 7.5 MB must use DIFAT.
    if (bytes.size() > 7'500'000 && sectorSize == 512)
        QVERIFY(RawFile::parse(bytes).header32(72) > 0);  // libgsf needed DIFAT sectors too
    auto cf = CompoundFile::read(bytes);
    QVERIFY2(cf.ok(), errorOf(cf).constData());
    Entry expected = fromSpecs(specs).root();
    sortTree(expected);
    Entry got = cf.value().root();
    // Times that libgsf wrote are cleared, so the comparison looks only at names, kinds and bytes.
    clearTimes(got);
    const QString d = difference(expected, got);
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestCfbPeers::peerWorkbooksKeptWhole_data()
{
    QTest::addColumn<QString>("maker");
    QTest::newRow("xlwt") << u"xlwt"_s;
    QTest::newRow("ssconvert") << u"ssconvert"_s;
    QTest::newRow("LibreOffice") << u"libreoffice"_s;
}

void TestCfbPeers::peerWorkbooksKeptWhole()
{
    // A workbook from the peer, read and written back by us unchanged, reads
    // the same in xlrd and lists the same streams with the same bytes in gsf.
    QFETCH(QString, maker);
    // ssconvert and soffice convert this CSV; the xlwt branch ignores it and builds its own two
    // sheets.
    const QString csv = dir_.filePath(u"table.csv"_s);
    QVERIFY(writeFile(csv, "书名,价格,日期\n红楼梦,12.5,2024-03-01\n三国演义,30,2023-12-31\n"));
    const QString original = dir_.filePath(maker + u".xls"_s);
    Run made;
    if (maker == u"xlwt"_s) {
        made = run(kPython, {u"-c"_s,
                             u"import sys, xlwt\n"
                             u"wb = xlwt.Workbook(encoding='utf-8')\n"
                             u"for s in ('书目', 'Sheet2'):\n"
                             u"    ws = wb.add_sheet(s)\n"
                             u"    for r in range(300):\n"
                             u"        ws.write(r, 0, '条目%d' % r); ws.write(r, 1, r * 0.5)\n"
                             u"wb.save(sys.argv[1])\n"_s,
                             original});
    } else if (maker == u"ssconvert"_s) {
        made = run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:excel_biff8"_s, csv, original});
    } else {
        // A fresh HOME for soffice's profile, removed when this scope ends.
        QTemporaryDir home;
        made = run(u"soffice"_s,
                   {u"--headless"_s, u"--infilter=CSV:44,34,76,1"_s, u"--convert-to"_s, u"xls:MS Excel 97"_s,
                    u"--outdir"_s, dir_.path(), csv},
                   home.path());
        // soffice names its output after the input, table.xls, so it is renamed to match the other
        // makers.
        QVERIFY(QFile::rename(dir_.filePath(u"table.xls"_s), original));
    }
    QVERIFY2(made.ok, qPrintable(made.why));

    auto cf = CompoundFile::read(readFile(original));
    QVERIFY2(cf.ok(), errorOf(cf).constData());
    QVERIFY(cf.value().stream(u"Workbook"_s));
    const auto bytes = cf.value().write();
    QVERIFY2(bytes.ok(), errorOf(bytes).constData());
    const QString copy = dir_.filePath(maker + u"-copy.xls"_s);
    QVERIFY(writeFile(copy, bytes.value()));

    // xlrd's cell dump of the original and of our copy must match byte for byte; the "sheet "
    // check keeps an empty dump from passing.
    const Run before = run(kPython, {kPeers + u"/cfb_xlrd.py"_s, u"cells"_s, original});
    const Run after = run(kPython, {kPeers + u"/cfb_xlrd.py"_s, u"cells"_s, copy});
    QVERIFY2(before.ok, qPrintable(before.why));
    QVERIFY2(after.ok, qPrintable(after.why));
    QVERIFY(before.out.contains("sheet "));
    QCOMPARE(after.out, before.out);

    QString why;
    const QStringList listedBefore = gsfList(original, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The copy's gsf listing, with kinds and sizes, must equal the original's.
    QCOMPARE(gsfList(copy, &why), listedBefore);

    QMap<QString, QByteArray> streams;
    streamsOf(cf.value().root(), {}, streams);
    QVERIFY(streams.size() >= 1);
    // Every stream our reader found must come out of our copy through gsf with the same bytes.
    for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
        const QString shown = it.key();
        const Run cat = run(u"gsf"_s, {u"cat"_s, copy, shown});
        QVERIFY2(cat.ok, qPrintable(cat.why));
        QVERIFY2(cat.out == it.value(), qPrintable(shown));
    }
}

QTEST_GUILESS_MAIN(TestCfbPeers)
#include "test_cfb_peers.moc"
