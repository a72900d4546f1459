// The .xlsx reader against real spreadsheet programs: the same workbook
// written by python3-openpyxl and python3-xlsxwriter (with shared strings and
// rich text, and with inline strings), and saved again by LibreOffice and by
// Gnumeric's ssconvert, in both date systems, is read as python3-openpyxl
// reads it; and its cells read as text as an .xls cell does. Every peer must
// be installed (scripts/install-deps): a missing one fails the test.
#include <QtTest>

#include <cmath>

#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;

namespace {

const QString kPython = u"/usr/bin/python3"_s;
const QString kPeers = QStringLiteral(SHEETS_TEST_DIR "/peers");

// Runs a program to its end; returns its standard output, or fails the test.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(180000)) {
        p.kill();
        qWarning("%s did not run", qPrintable(program));
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(u' ')),
                 qPrintable(QString::fromUtf8(p.readAllStandardError())));
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString escaped(const QString& s)
{
    QString out = s;
    out.replace(u"\\"_s, u"\\\\"_s).replace(u"\t"_s, u"\\t"_s).replace(u"\n"_s, u"\\n"_s).replace(u"\r"_s, u"\\r"_s);
    return out;
}

struct PeerCell {
    QString type, value;
    bool date = false;
    QString format;
};

// What openpyxl reads: the book line, sheet names, and cells by "sheet!A1".
struct PeerBook {
    QString dateSystem;
    int active = -1;
    QStringList sheets;
    QMap<QString, PeerCell> cells;
};

PeerBook openpyxlReading(const QString& file)
{
    PeerBook book;
    const QString out = run(kPython, {kPeers + u"/xlsx_openpyxl_dump.py"_s, file});
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f[0] == u"book") {
            book.dateSystem = f[1];
            book.active = f[2].toInt();
        } else if (f[0] == u"sheet") {
            book.sheets << f[2];
        } else if (f[0] == u"cell" && f.size() == 6) {
            book.cells[QString::number(book.sheets.size() - 1) + u'!' + f[1]] = {f[2], f[3], f[4] == u"date", f[5]};
        }
    }
    return book;
}

}  // namespace

class TestXlsxPeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsOpenpyxl_data();
    void sameAsOpenpyxl();
    void textAsShown_data();
    void textAsShown();
    void withoutStyles();

private:
    void addFiles();
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Writes every peer's file once: openpyxl's and xlsxwriter's, then
// xlsxwriter's saved again by LibreOffice and by ssconvert.
void TestXlsxPeers::initTestCase()
{
    QVERIFY(dir_.isValid());
    for (const QString& system : {QString(), u"--1904"_s}) {
        const QString suffix = system.isEmpty() ? QString() : u"-1904"_s;
        for (const QString& writer : {u"openpyxl"_s, u"xlsxwriter"_s, u"xlsxwriter-inline"_s}) {
            QStringList args {kPeers + u"/xlsx_write.py"_s, writer, path(writer + suffix + u".xlsx"_s)};
            if (!system.isEmpty())
                args << system;
            run(kPython, args);
            QVERIFY2(QFile::exists(path(writer + suffix + u".xlsx"_s)), qPrintable(writer));
        }
        const QString source = path(u"xlsxwriter"_s + suffix + u".xlsx"_s);
        // LibreOffice names its output after the input: convert a copy.
        QDir().mkpath(path(u"lo-in"_s));
        QDir().mkpath(path(u"lo-out"_s));
        QDir().mkpath(path(u"home"_s));
        const QString loIn = path(u"lo-in/libreoffice"_s + suffix + u".xlsx"_s);
        QVERIFY(QFile::copy(source, loIn));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, path(u"home"_s));
        run(u"soffice"_s, {u"--headless"_s, u"--convert-to"_s, u"xlsx"_s, u"--outdir"_s, path(u"lo-out"_s), loIn}, env);
        QVERIFY(QFile::rename(path(u"lo-out/libreoffice"_s + suffix + u".xlsx"_s), path(u"libreoffice"_s + suffix + u".xlsx"_s)));
        run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:xlsx2"_s, source, path(u"ssconvert"_s + suffix + u".xlsx"_s)});
        QVERIFY(QFile::exists(path(u"ssconvert"_s + suffix + u".xlsx"_s)));
    }
    // The files reach what they are here for: xlsxwriter's shared strings
    // hold runs of rich text, its constant-memory mode writes inline strings.
    auto part = [](const QString& file, const char* needle) {
        return run(u"unzip"_s, {u"-p"_s, file}).contains(QString::fromUtf8(needle));
    };
    QVERIFY(part(path(u"xlsxwriter.xlsx"_s), "<r><rPr><b/>"));
    QVERIFY(part(path(u"xlsxwriter-inline.xlsx"_s), "t=\"inlineStr\""));
    QVERIFY(part(path(u"xlsxwriter-1904.xlsx"_s), "date1904=\"1\""));
}

void TestXlsxPeers::addFiles()
{
    QTest::addColumn<QString>("file");
    for (const QString& writer :
         {u"openpyxl"_s, u"xlsxwriter"_s, u"xlsxwriter-inline"_s, u"libreoffice"_s, u"ssconvert"_s}) {
        for (const QString& suffix : {QString(), u"-1904"_s})
            QTest::newRow(qPrintable(writer + suffix)) << writer + suffix + u".xlsx"_s;
    }
}

void TestXlsxPeers::sameAsOpenpyxl_data()
{
    addFiles();
}

// Every value openpyxl reads we read too, and no more; dates as their
// serials, formats where the file gives its own.
void TestXlsxPeers::sameAsOpenpyxl()
{
    QFETCH(QString, file);
    const PeerBook peer = openpyxlReading(path(file));
    QVERIFY(!peer.cells.isEmpty());
    auto opened = Workbook::readFile(path(file));
    QVERIFY2(opened.ok(), opened.ok() ? "" : qPrintable(opened.error().message));
    const Workbook& book = opened.value();
    QCOMPARE(book.uses1904DateSystem() ? u"1904"_s : u"1900"_s, peer.dateSystem);
    QCOMPARE(book.activeSheetIndex(), peer.active);
    QStringList names;
    for (int i = 0; i < book.sheetCount(); ++i)
        names << book.sheet(i).name();
    QCOMPARE(names, peer.sheets);

    int seen = 0;
    for (int i = 0; i < book.sheetCount(); ++i) {
        book.sheet(i).forEachCell([&](int row, int col, const Cell& c) {
            const QString where = QString::number(i) + u'!' + cellName(row, col);
            const auto it = peer.cells.find(where);
            QVERIFY2(it != peer.cells.end(), qPrintable(where + u" is not openpyxl's"_s));
            const PeerCell& p = *it;
            ++seen;
            switch (c.type) {
            case CellType::Text:
                QCOMPARE(p.type, u"text"_s);
                QCOMPARE(escaped(c.string), p.value);
                break;
            case CellType::Number: {
                QCOMPARE(p.type, u"number"_s);
                const double theirs = p.value.toDouble();
                QVERIFY2(std::fabs(c.number - theirs) <= 1e-9 * std::max(1.0, std::fabs(theirs)),
                         qPrintable(where + u": "_s + QString::number(c.number, 'g', 17) + u" "_s + p.value));
                QVERIFY2(c.isDate() == p.date, qPrintable(where));
                break;
            }
            case CellType::Bool:
                QCOMPARE(p.type, u"bool"_s);
                QCOMPARE(c.text(), p.value);
                break;
            case CellType::Error:
                QCOMPARE(p.type, u"error"_s);
                QCOMPARE(c.text(), p.value);
                break;
            case CellType::Empty: QFAIL("an empty cell in the walk");
            }
            if (c.numberFormatId >= 164)
                QCOMPARE(escaped(c.numberFormat), p.format);
        });
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(seen, int(peer.cells.size()));
}

void TestXlsxPeers::textAsShown_data()
{
    addFiles();
}

// The texts a librarian sees in the sheet, whichever program saved it, as
// the .xls reader gives them.
void TestXlsxPeers::textAsShown()
{
    QFETCH(QString, file);
    auto opened = Workbook::readFile(path(file));
    QVERIFY(opened.ok());
    const Workbook& book = opened.value();
    QCOMPARE(book.activeSheet().name(), u"读者"_s);
    QCOMPARE(book.activeSheet().cell(2, 1).text(), u"a\tb"_s);
    QCOMPARE(book.activeSheet().cell(20, 10).text(), u"42"_s);
    const Sheet s = book.sheet(0);
    QCOMPARE(s.name(), u"书目"_s);
    QCOMPARE(s.cell(1, 1).text(), u"条形码"_s);
    QCOMPARE(s.cell(2, 1).text(), u"9787111234567"_s);
    QCOMPARE(s.cell(2, 2).text(), u"红楼梦"_s);
    QCOMPARE(s.cell(2, 3).text(), u"28.5"_s);
    QCOMPARE(s.cell(2, 4).text(), u"2015-6-14"_s);
    QCOMPARE(s.cell(2, 4).date(), QDate(2015, 6, 14));
    QCOMPARE(s.cell(2, 5).text(), u"TRUE"_s);
    QCOMPARE(s.cell(2, 6).text(), u"2015-6-14 9:30:00"_s);
    QVERIFY(s.cell(2, 7).isEmpty());
    QVERIFY(s.cell(2, 8).isEmpty());
    QCOMPARE(s.cell(2, 9).text(), u"最后一列"_s);
    for (int col = 1; col <= 9; ++col)
        QVERIFY(s.cell(3, col).isEmpty());
    QCOMPARE(s.cell(4, 1).text(), u"00101"_s);
    QCOMPARE(s.cell(4, 3).text(), u"1234567.891"_s);
    QCOMPARE(s.cell(4, 6).text(), u"9:00:00"_s);
    QCOMPARE(s.cell(5, 3).text(), u"-0.1"_s);
    QCOMPARE(s.cell(5, 4).text(), u"0.000012345"_s);
    // openpyxl writes no last results of formulas, only the error as a value.
    if (!file.startsWith(u"openpyxl"_s))
        QCOMPARE(s.cell(5, 1).text(), u"57"_s);
    QCOMPARE(s.cell(5, 2).text(), u"#DIV/0!"_s);
}

// A workbook without a styles part: openpyxl, ssconvert and LibreOffice
// read it with every cell in General, and so do we.
void TestXlsxPeers::withoutStyles()
{
    const QString file = path(u"bare.xlsx"_s);
    run(kPython, {kPeers + u"/xlsx_write.py"_s, u"bare"_s, file});
    const PeerBook peer = openpyxlReading(file);
    QCOMPARE(peer.cells.value(u"0!A1"_s).value, u"阅览证"_s);
    QCOMPARE(peer.cells.value(u"0!B1"_s).format, u"General"_s);
    run(u"ssconvert"_s, {file, path(u"bare.csv"_s)});
    QFile csv(path(u"bare.csv"_s));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csv.readAll()).trimmed(), u"阅览证,42169"_s);

    auto book = Workbook::readFile(file);
    QVERIFY2(book.ok(), book.ok() ? "" : qPrintable(book.error().message));
    const Sheet s = book.value().sheet(0);
    QCOMPARE(s.name(), u"名单"_s);
    QCOMPARE(s.cell(1, 1).text(), u"阅览证"_s);
    QCOMPARE(s.cell(1, 2).numberFormat, u"General"_s);
    QCOMPARE(s.cell(1, 2).text(), u"42169"_s);
}

QTEST_GUILESS_MAIN(TestXlsxPeers)
#include "test_xlsx_peers.moc"
