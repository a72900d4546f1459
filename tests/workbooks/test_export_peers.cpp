// An export read back by other programs: python3-xlrd sees the same values,
// number formats and alignments as our reader, LibreOffice shows the same
// texts (converted to CSV), and a workbook that LibreOffice saved keeps its
// second sheet and its own fonts, borders and fills after our export. Every
// peer must be installed (scripts/install-deps): a missing one fails the test.
#include <QtTest>

#include "export_test_util.h"
#include "workbooks/export_file.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using namespace workbooks;

namespace {

const QString kPython = u"/usr/bin/python3"_s;
// export_rows.py is this test's own; the codec's tests lend the other two.
const QString kPeers = QStringLiteral(TEST_DIR "/peers");
const QString kCodecPeers = QStringLiteral(SHEETS_TEST_DIR "/peers");
constexpr int kRows = 14, kColumns = 7;

// A loan-like export with a line taken from the first record, and columns
// of every kind the exports write: text that looks like a number, a count
// in a text column, dates (one standing in for Null), an empty cell.
ExportDescription description()
{
    ExportDescription d;
    d.title = u"个人导出记录"_s;
    d.lines = {{2, {}, -1, {}, false}, {3, u"阅览证("_s, 0, u")"_s, true}, {4, u"联系电话("_s, 5, u")"_s, true}};
    d.headerRow = 6;
    d.firstDataRow = 7;
    d.headers = {u"条形码"_s, u"书名"_s, u"金额"_s, u"出借时间"_s, u"入库时间"_s, u"联系电话"_s, u"数量"_s};
    d.columns = {{1, {}, {}, true},
                 {2, {}, {}, true},
                 {3, {}, {}, true},
                 {4, u"yyyy-m-d"_s, u"在库"_s, true},
                 {5, u"yyyy-m-d"_s, {}, true},
                 {6, u"@"_s, {}, false},
                 {kRunCount, u"@"_s, {}, false}};
    d.runField = 1;
    d.widths = {{1, 17}, {2, 25}, {3, 8}, {4, 15}, {5, 15}};
    d.endMessage = u"     导出结束！"_s;
    return d;
}

QList<ExportRecord> records()
{
    const QDate day(2015, 6, 14);
    QList<ExportRecord> out;
    for (int i = 0; i < 8; ++i) {
        const QString barcode = i < 3 ? u"9787111234567"_s : u"B%1"_s.arg(i);
        out << ExportRecord {u"00012"_s,
                             barcode,
                             u"《书名%1》"_s.arg(i),
                             u"12.50"_s,
                             i % 3 == 0 ? QVariant() : QVariant(day.addDays(i)),
                             i % 2 ? QVariant(day.addDays(40)) : QVariant(),
                             u"0571888%1"_s.arg(i, 4, 10, QLatin1Char('0'))};
    }
    return out;
}

// Runs a peer to its end; its standard output, or an empty text after a
// warning that says why.
QString runPeer(const QString& program, const QStringList& args, const QString& home = {})
{
    QProcess p;
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    const bool done = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done)
        qWarning("%s failed: %s", qPrintable(program), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    return done ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Our own reading of rows 1 to kRows, in the form export_rows.py prints.
QStringList ourRows(const QString& file)
{
    auto book = Workbook::openFile(file);
    if (!book)
        return {book.error().message};
    const Sheet s = book.value().sheet(0);
    QStringList out;
    for (int r = 1; r <= kRows; ++r)
        out << exporttest::rowValues(s, r, kColumns) << exporttest::rowStyles(s, r, kColumns);
    return out;
}

QStringList xlrdRows(const QString& file)
{
    return runPeer(kPython, {kPeers + u"/export_rows.py"_s, file, QString::number(kRows), QString::number(kColumns)})
        .split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class TestExportPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readBackByXlrd();
    void readBackByLibreOffice();
    void libreOfficeWorkbookKeepsItsOwn();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // One LibreOffice start converting the files to `format` in `outDir`.
    bool libreOffice(const QString& format, const QStringList& files, const QString& outDir);
    ExportOutcome exportInto(const QString& folder);

    QTemporaryDir dir_;
};

bool TestExportPeers::libreOffice(const QString& format, const QStringList& files, const QString& outDir)
{
    QDir().mkpath(path(u"home"_s));
    const QString profile = u"-env:UserInstallation=file://"_s + path(u"lo-profile"_s);
    runPeer(u"libreoffice"_s,
            QStringList {profile, u"--headless"_s, u"--convert-to"_s, format, u"--outdir"_s, outDir} + files,
            path(u"home"_s));
    const QString suffix = format.section(u':', 0, 0);
    return std::all_of(files.begin(), files.end(), [&](const QString& f) {
        return QFile::exists(outDir + u'/' + QFileInfo(f).completeBaseName() + u'.' + suffix);
    });
}

ExportOutcome TestExportPeers::exportInto(const QString& folder)
{
    return runExport(description(), exporttest::recordsOf(records()), folder);
}

void TestExportPeers::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QProcess::execute(kPython, {u"-c"_s, u"import xlrd, xlwt"_s}) == 0,
             "peer missing: python3-xlrd and python3-xlwt (scripts/install-deps)");
    QVERIFY2(!QStandardPaths::findExecutable(u"libreoffice"_s).isEmpty(), "peer missing: libreoffice");
    QVERIFY(QDir().mkpath(path(u"new"_s)));
    QCOMPARE(exportInto(path(u"new"_s)).kind, ExportOutcome::Written);
}

void TestExportPeers::readBackByXlrd()
{
    const QString file = exportWorkbookPath(path(u"new"_s));
    const QStringList ours = ourRows(file);
    QCOMPARE(xlrdRows(file), ours);
    // The reading is the export's, not an empty sheet read alike twice.
    QCOMPARE(ours[2 * 6], u"T:9787111234567 | T:《书名0》 | T:12.50 | T:在库 | - | T:05718880000 | T:3"_s);
    QCOMPARE(ours[2 * 7], u"T:B3 | T:《书名3》 | T:12.50 | T:在库 | D:2015-7-24 | T:05718880003 | T:1"_s);
}

void TestExportPeers::readBackByLibreOffice()
{
    const QString file = exportWorkbookPath(path(u"new"_s));
    QVERIFY(libreOffice(u"csv:Text - txt - csv (StarCalc):44,34,76"_s, {file}, path(u"csv"_s)));
    QFile csv(path(u"csv/导出查询结果.csv"_s));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    auto book = Workbook::openFile(file);
    QVERIFY(book.ok());
    const Sheet s = book.value().sheet(0);
    // What LibreOffice shows is what our reader says each cell shows.
    for (int r = 1; r <= kRows; ++r) {
        QStringList ours;
        for (int c = 1; c <= kColumns; ++c)
            ours << s.cell(r, c).text();
        QStringList theirs = lines.value(r - 1).trimmed().split(u',');
        while (theirs.size() < kColumns)
            theirs << QString();
        QCOMPARE(theirs.mid(0, kColumns), ours);
    }
    QCOMPARE(lines.value(7).section(u',', 0, 4), u"B3,《书名3》,12.50,在库,2015-7-24"_s);
}

void TestExportPeers::libreOfficeWorkbookKeepsItsOwn()
{
    // A workbook LibreOffice saved: xlwt's template (a used export sheet with
    // fonts, borders and fills, and a second sheet) converted by LibreOffice.
    runPeer(kPython, {kCodecPeers + u"/xls_template.py"_s, path(u"template.xls"_s)});
    QVERIFY(libreOffice(u"xls"_s, {path(u"template.xls"_s)}, path(u"lo"_s)));
    const QString before = path(u"lo/template.xls"_s);
    QVERIFY(QDir().mkpath(path(u"kept"_s)));
    const QString after = exportWorkbookPath(path(u"kept"_s));
    QVERIFY(QFile::copy(before, after));
    QCOMPARE(exportInto(path(u"kept"_s)).kind, ExportOutcome::Written);

    const QStringList flags {u"--blanks"_s, u"--xf"_s};
    const auto dump = [&](const QString& f) {
        return runPeer(kPython, QStringList {kCodecPeers + u"/xls_xlrd_dump.py"_s} + flags + QStringList {f})
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList a = dump(before), b = dump(after);
    QVERIFY(!a.isEmpty());
    // The second sheet, its fonts, borders, fills and widths, as they were.
    const auto secondSheet = [](const QStringList& lines) {
        const qsizetype at = lines.indexOf(u"sheet\t1\t其他"_s);
        return at < 0 ? QStringList() : lines.mid(at);
    };
    QVERIFY(!secondSheet(a).isEmpty());
    QCOMPARE(secondSheet(b), secondSheet(a));
    // A boxed bold cell of the used sheet keeps its look under the new value.
    const auto cellD6 = [](const QStringList& lines) {
        for (const QString& l : lines) {
            if (l.startsWith(u"cell\tD6\t"_s))
                return l.section(u'\t', 6);
        }
        return QString();
    };
    QVERIFY(cellD6(a).contains(u"border=1,1,1,1"_s));
    QCOMPARE(cellD6(b), cellD6(a));
    // And the new cells read as they should.
    QCOMPARE(xlrdRows(after), ourRows(after));
    QCOMPARE(ourRows(after)[2 * 6].section(u" | "_s, 0, 1), u"T:9787111234567 | T:《书名0》"_s);
}

QTEST_GUILESS_MAIN(TestExportPeers)
#include "test_export_peers.moc"
