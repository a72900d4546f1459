// The codec against real spreadsheet programs: workbooks written by
// python3-xlwt, Gnumeric's ssconvert and LibreOffice are read as python3-xlrd
// reads them; workbooks we write (new ones, and peer templates opened,
// exported into and saved) are read right by xlrd, ssconvert and
// LibreOffice; saving keeps the template's other sheet and untouched cells
// exactly as xlrd sees them. Every peer must be installed
// (scripts/install-deps): a missing one fails the test.
#include <QtTest>

#include "sheets/cfb.h"
#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;

namespace {

const QString kPython = u"/usr/bin/python3"_s;
// Adjacent string literals join the compile-time SHEETS_TEST_DIR with "/peers", the folder holding
// the Python helper scripts run below.
const QString kPeers = QStringLiteral(SHEETS_TEST_DIR "/peers");

// Runs a program to its end; returns its standard output, or fails the test.
QString run(const QString& program, const QStringList& args, int timeoutMs = 120000,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    // A fresh QProcess per call, given the caller's environment, so LibreOffice can be run with
    // its own HOME while the other programs inherit the system one.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A failed start, a timeout, a crash or a non-zero exit each produce an empty string after a
    // qWarning naming the program. Callers that only convert a file find out afterwards, from the
    // output file being absent.
    if (!p.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(program));
        return {};
    }
    if (!p.waitForFinished(timeoutMs)) {
        // A program that outlives the timeout is killed before the empty result is returned.
        p.kill();
        qWarning("%s did not finish", qPrintable(program));
        return {};
    }
    // Standard output is read before the exit check. Standard error is read only on failure, to
    // show in the warning.
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(u' ')),
                 qPrintable(QString::fromUtf8(p.readAllStandardError())));
        return {};
    }
    return out;
}

// Flags go between the script path and the file, the order the script takes them in.
// SkipEmptyParts drops the trailing newline's empty element, so an empty output becomes an empty
// list.
QStringList xlrdDump(const QString& file, const QStringList& flags = {})
{
    const QString out = run(kPython, QStringList {kPeers + u"/xls_xlrd_dump.py"_s} + flags + QStringList {file});
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Backslashes are doubled first; escaping them after tabs and newlines would double the
// backslashes those escapes just added. A tab becomes the two characters backslash and t, which
// keeps every dump line a single line with tab-separated fields.
QString escaped(const QString& s)
{
    QString out = s;
    out.replace(u"\\"_s, u"\\\\"_s).replace(u"\t"_s, u"\\t"_s).replace(u"\n"_s, u"\\n"_s).replace(u"\r"_s, u"\\r"_s);
    return out;
}

// What we read, in the form of xls_xlrd_dump.py (valued cells, format ids).
QStringList ourDump(const QString& file)
{
    // When the file cannot be opened the result is an empty list, so sameLines reports the peer's
    // first line against "(none)".
    auto book = Workbook::openFile(file);
    if (!book) {
        qWarning("%s: %s", qPrintable(file), qPrintable(book.error().message));
        return {};
    }
    QStringList lines;
    for (int i = 0; i < book.value().sheetCount(); ++i) {
        const Sheet s = book.value().sheet(i);
        lines << u"sheet\t%1\t%2"_s.arg(i).arg(escaped(s.name()));
        // Only valued cells produce lines: Empty returns from the lambda before anything is
        // appended.
        s.forEachCell([&](int row, int col, const Cell& c) {
            QString type, value;
            switch (c.type) {
            case CellType::Text:
                type = u"text"_s;
                value = escaped(c.string);
                break;
            case CellType::Number:
                type = u"number"_s;
                // %.17g prints enough significant digits to tell any two doubles apart, so 2.6
                // appears as 2.6000000000000001 and a one-bit difference shows up as a text
                // difference.
                value = QString::asprintf("%.17g", c.number);
                break;
            case CellType::Bool:
                type = u"bool"_s;
                value = c.text();
                break;
            case CellType::Error:
                type = u"error"_s;
                value = QString::number(c.errorCode);
                break;
            case CellType::Empty: return;
            }
            // Built-in ids below 164 print as the id alone, e.g. "#49" for "@". Ids from 164 up
            // add the format string after "|", e.g. "#164|yyyy-m-d".
            QString format = u"#%1"_s.arg(c.numberFormatId);
            if (c.numberFormatId >= 164)
                format += u'|' + escaped(c.numberFormat);
            // The alignment is the last field, as an integer. The spot checks in writtenReadByXlrd
            // expect 1 for Left, 2 for Centre and 0 where none was set.
            lines << u"cell\t%1\t%2\t%3\t%4\t%5"_s.arg(cellName(row, col), type, value, format).arg(int(c.alignment));
        });
        // Width lines use a 0-based column and the width in 1/256 of a character: 17 characters in
        // column 1 prints as "width\t0\t4352".
        for (const ColumnWidth& w : s.columnWidths())
            lines << u"width\t%1\t%2"_s.arg(w.column - 1).arg(qRound(w.characters * 256));
    }
    return lines;
}

// Lines of one sheet's block in a dump.
QStringList sheetBlock(const QStringList& dump, int sheet)
{
    // Starting at -1 drops any lines before the first sheet header. The header line itself is
    // never copied, only the lines under it.
    QStringList out;
    int current = -1;
    for (const QString& l : dump) {
        if (l.startsWith(u"sheet\t"_s))
            current = l.section(u'\t', 1, 1).toInt();
        else if (current == sheet)
            out << l;
    }
    return out;
}

// Keeps the sheet headers and cell lines and drops the widths, so cells can be compared exactly
// while widths are checked separately with a tolerance.
QStringList cellsOnly(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) {
        if (l.startsWith(u"cell\t"_s) || l.startsWith(u"sheet\t"_s))
            out << l;
    }
    return out;
}

// LibreOffice keeps 15 significant digits, as the spreadsheet shows them:
// 2.5 + 41 * 0.1 comes back as 6.6. Numbers compare at that precision.
QStringList fifteenDigits(QStringList lines)
{
    // Only the value field of a number cell line is rewritten. Parsing the 17-digit text and
    // printing it again with %.15g applies the same rounding to both dumps, then join puts the
    // tabs back.
    for (QString& l : lines) {
        QStringList f = l.split(u'\t');
        if (f.size() > 3 && f[0] == u"cell"_s && f[2] == u"number"_s) {
            f[3] = QString::asprintf("%.15g", f[3].toDouble());
            l = f.join(u'\t');
        }
    }
    return lines;
}

// Maps column to width; a later line for the same column overwrites an earlier one. Called on a
// whole dump, every sheet's widths share one map, so callers pass a single sheet's block when a
// file has several.
std::map<int, int> widthsOf(const QStringList& lines)
{
    std::map<int, int> w;
    for (const QString& l : lines) {
        if (l.startsWith(u"width\t"_s))
            w[l.section(u'\t', 1, 1).toInt()] = l.section(u'\t', 2, 2).toInt();
    }
    return w;
}

// Compares line lists and names the first difference.
bool sameLines(const QStringList& a, const QStringList& b, const char* what)
{
    // If the lists differ, the loop runs to the longer length and pads the shorter list with
    // "(none)", so a missing trailing line is reported too. Lines are cut to 200 characters,
    // because the long notes run to thousands.
    if (a == b)
        return true;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : u"(none)"_s, y = i < b.size() ? b[i] : u"(none)"_s;
        if (x != y) {
            qWarning("%s differ at line %lld:\n  %s\n  %s", what, qlonglong(i), qPrintable(x.left(200)),
                     qPrintable(y.left(200)));
            break;
        }
    }
    return false;
}

// Copies a compound file with one top-level stream renamed, as other
// writers name the workbook stream.
bool withStreamRenamed(const QString& from, const QString& to, const QString& name, const QString& newName)
{
    // Reads the whole file into a CompoundFile, renames the entry through the pointer into its
    // tree, and writes the tree back out. Failing to open, parse, find the stream or write all
    // give false.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    auto cf = CompoundFile::read(in.readAll());
    if (!cf)
        return false;
    CompoundFile::Entry* e = CompoundFile::child(cf.value().root(), name);
    if (!e)
        return false;
    e->name = newName;
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && cf.value().write(out).ok();
}

// The top-level stream names of a compound file.
QStringList streamNames(const QString& file)
{
    // An unreadable or unparsable file gives an empty list. Only the root's direct children are
    // listed.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    auto cf = CompoundFile::read(f.readAll());
    QStringList names;
    for (const CompoundFile::Entry& e : cf ? cf.value().root().children : std::vector<CompoundFile::Entry> {})
        names << e.name;
    return names;
}

// The same rectangle exportInto clears: rows 1-5000, columns 1-52. "AZ5000" is inside; "A5001" and
// "BA1" are outside.
bool insideClearedRange(const QString& address)
{
    const auto rc = parseCellName(address);
    return rc && rc->first <= 5000 && rc->second <= 52;
}

// The export an export procedure makes: title, headers, data rows with a
// text-formatted and a date column, widths; long strings in both widths so
// that the shared strings cross several CONTINUE records.
void exportInto(Sheet s, int rows, QSet<QString>& written)
{
    // Records every address written, so templateRoundTrip can tell written cells from cleared ones
    // inside the cleared rectangle.
    auto mark = [&](int r, int c) { written.insert(cellName(r, c)); };
    // Clearing comes first, so whatever the template held in the rectangle loses its value.
    // templateRoundTrip checks that those cells keep their formats.
    QVERIFY(s.clearContents(1, 1, 5000, 52).ok());
    QVERIFY(s.setText(1, 1, u"图书室所有书籍名册"_s).ok());
    QVERIFY(s.setHorizontalAlignment(1, 1, HAlign::Left).ok());
    mark(1, 1);
    const QStringList headers {u"条形码"_s, u"书名"_s, u"金额"_s, u"出借时间"_s, u"数量"_s, u"备注"_s};
    for (int c = 1; c <= headers.size(); ++c) {
        QVERIFY(s.setText(3, c, headers[c - 1]).ok());
        QVERIFY(s.setHorizontalAlignment(3, c, HAlign::Centre).ok());
        mark(3, c);
    }
    for (int i = 0; i < rows; ++i) {
        const int r = 4 + i;
        // A 13-digit ISBN-sized number, which must still read back as plain digits rather than in
        // exponent form.
        QVERIFY(s.setNumber(r, 1, 9787111234567.0 + i).ok());
        QVERIFY(s.setText(r, 2, u"《书名%1》"_s.arg(i)).ok());
        // 2.5 + i * 0.1 is inexact for most i. That is why the LibreOffice comparison goes through
        // fifteenDigits.
        QVERIFY(s.setNumber(r, 3, 2.5 + i * 0.1).ok());
        // The format is set on the cell before the date. The spot checks expect D4, where i = 0,
        // as serial 42169 under "#164|yyyy-m-d".
        QVERIFY(s.setNumberFormat(r, 4, u"yyyy-m-d"_s).ok());
        QVERIFY(s.setDate(r, 4, QDate(2015, 6, 14).addDays(i)).ok());
        QVERIFY(s.setHorizontalAlignment(r, 4, HAlign::Centre).ok());
        // "@" is the built-in id 49, so E5 (i = 1, value 1 % 4) dumps as "number\t1\t#49".
        QVERIFY(s.setNumberFormat(r, 5, u"@"_s).ok());
        QVERIFY(s.setNumber(r, 5, i % 4).ok());
        QString note;
        // Each row of seven gets one very long mixed note, one very long Chinese note and five
        // short ones. For i = 7, row 11 holds "abc" 1007 times and "中文" 807 times, the F11 spot
        // check.
        if (i % 7 == 0)
            note = u"abc"_s.repeated(1000 + i) + u"中文"_s.repeated(800 + i);
        else if (i % 7 == 1)
            note = u"中"_s.repeated(4000 + i * 3);
        else
            note = u"备注%1 note"_s.arg(i);
        QVERIFY(s.setText(r, 6, note).ok());
        for (int c = 1; c <= 6; ++c)
            mark(r, c);
    }
    // The serials around the phantom 29 February 1900.
    for (int k = 0; k < 3; ++k) {
        QVERIFY(s.setNumberFormat(4 + rows, 1 + k, u"yyyy-m-d"_s).ok());
        QVERIFY(s.setNumber(4 + rows, 1 + k, 59 + k).ok());
        mark(4 + rows, 1 + k);
    }
    // Widths for columns 1-4 only. templateRoundTrip expects exactly these values, times 256, at
    // 0-based columns 0-3.
    const QList<int> widths {17, 20, 8, 12};
    for (int c = 1; c <= widths.size(); ++c)
        QVERIFY(s.setColumnWidth(c, widths[c - 1]).ok());
}

}  // namespace

// Qt Test runs these slots in declaration order, which the shared files and forLibreOffice_ depend
// on.
class TestPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readPeerFiles_data();
    void readPeerFiles();
    void read1904();
    void readSsconvertCsv();
    void writtenReadByXlrd();
    void writtenReadBySsconvert();
    void templateRoundTrip_data();
    void templateRoundTrip();
    void writtenReadByLibreOffice();

private:
    // All files live under dir_, a QTemporaryDir, which removes them when the test object is
    // destroyed.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // One LibreOffice start converting every file to .xls in `outDir`.
    bool libreOfficeToXls(const QStringList& files, const QString& outDir);

    QTemporaryDir dir_;
    // Filled with ours.xls by writtenReadByXlrd and with one exported file per templateRoundTrip
    // row, four rows, giving the five writtenReadByLibreOffice expects.
    QStringList forLibreOffice_;
};

bool TestPeers::libreOfficeToXls(const QStringList& files, const QString& outDir)
{
    // HOME and the -env:UserInstallation profile both point into the temporary directory, so the
    // headless instance starts with a fresh profile of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, path(u"home"_s));
    QDir().mkpath(path(u"home"_s));
    QDir().mkpath(outDir);
    const QString profile = u"-env:UserInstallation=file://"_s + path(u"lo-profile"_s);
    // run's result is ignored. Success is judged by each input's file name appearing in outDir,
    // which holds because every input already ends in .xls.
    run(u"libreoffice"_s,
        QStringList {profile, u"--headless"_s, u"--convert-to"_s, u"xls"_s, u"--outdir"_s, outDir} + files, 300000,
        env);
    for (const QString& f : files) {
        if (!QFile::exists(outDir + u'/' + QFileInfo(f).fileName()))
            return false;
    }
    return true;
}

// Builds the peer files: the template and its 1904 variant from xls_template.py, copies of the
// template resaved by ssconvert and LibreOffice, and two compound files whose workbook stream is
// renamed.
void TestPeers::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(kPython), "peer missing: /usr/bin/python3 (scripts/install-deps)");
    QVERIFY2(QProcess::execute(kPython, {u"-c"_s, u"import xlrd, xlwt"_s}) == 0,
             "peer missing: python3-xlrd and python3-xlwt (scripts/install-deps)");
    QVERIFY2(!QStandardPaths::findExecutable(u"ssconvert"_s).isEmpty(), "peer missing: ssconvert (gnumeric)");
    QVERIFY2(!QStandardPaths::findExecutable(u"libreoffice"_s).isEmpty(), "peer missing: libreoffice");

    // All later peer files derive from xlwt.xls, so each of them must carry the same content for
    // readPeerFiles' common checks.
    run(kPython, {kPeers + u"/xls_template.py"_s, path(u"xlwt.xls"_s)});
    run(kPython, {kPeers + u"/xls_template.py"_s, path(u"xlwt-1904.xls"_s), u"--1904"_s});
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:excel_biff8"_s, path(u"xlwt.xls"_s), path(u"ssconvert.xls"_s)});
    QVERIFY(libreOfficeToXls({path(u"xlwt.xls"_s)}, path(u"lo"_s)));
    // LibreOffice keeps the input's name in its output folder, so its copy is renamed to stand
    // beside the others.
    QVERIFY(QFile::rename(path(u"lo/xlwt.xls"_s), path(u"libreoffice.xls"_s)));
    // BIFF8 in a stream named as Excel 5.0/95 name theirs.
    QVERIFY(withStreamRenamed(path(u"xlwt.xls"_s), path(u"book-stream.xls"_s), u"Workbook"_s, u"Book"_s));
    // Saved as "97 and 5.0/95": a BIFF8 "WorkBook" (so spelt, ssconvert
    // reads the old "Book" beside it) and an Excel 95 "Book".
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:excel_dsf"_s, path(u"xlwt.xls"_s), path(u"dsf.xls"_s)});
    // The ssconvert "dsf" file is copied with its "Workbook" stream renamed "WorkBook", as the
    // comment above describes.
    QVERIFY(withStreamRenamed(path(u"dsf.xls"_s), path(u"dual.xls"_s), u"Workbook"_s, u"WorkBook"_s));
    for (const char* f :
         {"xlwt.xls", "xlwt-1904.xls", "ssconvert.xls", "libreoffice.xls", "book-stream.xls", "dual.xls"})
        QVERIFY2(QFile::exists(path(QString::fromLatin1(f))), f);
}

// Five rows, one per peer-written file; each row faces the same expectations.
void TestPeers::readPeerFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlwt") << u"xlwt.xls"_s;
    QTest::newRow("ssconvert") << u"ssconvert.xls"_s;
    QTest::newRow("libreoffice") << u"libreoffice.xls"_s;
    QTest::newRow("BIFF8 in Book") << u"book-stream.xls"_s;
    QTest::newRow("97 and 5.0/95") << u"dual.xls"_s;
}

// First the whole dump must match xlrd line for line, then spot checks pin particular values,
// alignments and widths.
void TestPeers::readPeerFiles()
{
    QFETCH(QString, file);
    const QString f = path(file);
    QVERIFY(sameLines(ourDump(f), xlrdDump(f), "our reading and xlrd's"));

    auto book = Workbook::openFile(f);
    QVERIFY(book.ok());
    QCOMPARE(book.value().sheetCount(), 2);
    QCOMPARE(book.value().activeSheetIndex(), 0);
    const Sheet s = book.value().sheet(0);
    QCOMPARE(s.name(), u"导出"_s);
    QCOMPARE(book.value().sheet(1).name(), u"其他"_s);
    QCOMPARE(s.cell(1, 1).text(), u"图书室所有书籍名册"_s);
    QCOMPARE(s.cell(1, 1).alignment, HAlign::Left);
    QCOMPARE(s.cell(3, 2).alignment, HAlign::Centre);
    // A 13-digit number, and the text of a number cell shows no exponent and no trailing ".0".
    QCOMPARE(s.cell(4, 1).text(), u"9787111234567"_s);
    QCOMPARE(s.cell(5, 1).text(), u"12345"_s);
    QCOMPARE(s.cell(4, 3).text(), u"2.5"_s);
    QCOMPARE(s.cell(4, 5).text(), u"3"_s);
    QCOMPARE(s.cell(4, 5).numberFormat, u"@"_s);
    QCOMPARE(s.cell(5, 2).text(), u"长"_s.repeated(700));
    QCOMPARE(s.cell(5, 4).text(), u"2015-6-14"_s);
    QCOMPARE(s.cell(5, 5).text(), u"TRUE"_s);
    // Serials 59-61 are expected to show as 1900-2-28, 1900-2-29 and 1900-3-1.
    QCOMPARE(s.cell(6, 1).text(), u"1900-2-28"_s);
    QCOMPARE(s.cell(6, 2).text(), u"1900-2-29"_s);
    QCOMPARE(s.cell(6, 3).text(), u"1900-3-1"_s);
    QCOMPARE(s.cell(6, 5).text(), u"-0.125"_s);
    QCOMPARE(s.cell(6, 5).alignment, HAlign::Right);
    QCOMPARE(s.cell(5001, 1).text(), u"第5001行，在清除范围以外"_s);
    QCOMPARE(s.cell(10, 2).text(), u"abc9 "_s.repeated(49) + u"中文混合"_s.repeated(39));
    // Widths are doubles in characters and can differ slightly after a peer's conversion, so they
    // are compared within 0.05 characters.
    QVERIFY(std::abs(s.columnWidth(1) - 17) < 0.05);
    QVERIFY(std::abs(s.columnWidth(2) - 20) < 0.05);
    QCOMPARE(book.value().sheet(1).cell(3, 3).text(), u"2015-6-14"_s);
    // Numbers in the file's own formats, whatever ids the writer gave them.
    QCOMPARE(book.value().sheet(1).cell(7, 2).text(), u"2.5"_s);
    QCOMPARE(book.value().sheet(1).cell(8, 2).text(), u"0.125"_s);
}

// The workbook sets the 1904 date system, and dates are expected to come out as calendar dates in
// that system.
void TestPeers::read1904()
{
    auto book = Workbook::openFile(path(u"xlwt-1904.xls"_s));
    QVERIFY(book.ok());
    QVERIFY(book.value().uses1904DateSystem());
    QCOMPARE(book.value().sheet(0).cell(1, 1).text(), u"2015-6-14"_s);
    QCOMPARE(book.value().sheet(0).cell(2, 1).text(), u"1904-1-1"_s);
}

// Writes a small CSV, converts it with ssconvert and reads the result. The second data row's
// "三国,演义" is quoted because it contains the separator.
void TestPeers::readSsconvertCsv()
{
    // The plain way to make an .xls with ssconvert: from a CSV file.
    QFile csv(path(u"table.csv"_s));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(u"条形码,书名,价格,阅览证\n9787111234567,红楼梦,12.5,01234\n12345,\"三国,演义\",30,10001\n"_s.toUtf8());
    csv.close();
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:excel_biff8"_s, path(u"table.csv"_s), path(u"csv.xls"_s)});
    QVERIFY(sameLines(ourDump(path(u"csv.xls"_s)), xlrdDump(path(u"csv.xls"_s)), "our reading and xlrd's"));
    auto book = Workbook::openFile(path(u"csv.xls"_s));
    QVERIFY(book.ok());
    const Sheet s = book.value().activeSheet();
    QCOMPARE(s.cell(2, 1).text(), u"9787111234567"_s);
    QCOMPARE(s.cell(2, 2).text(), u"红楼梦"_s);
    QCOMPARE(s.cell(2, 3).text(), u"12.5"_s);
    QCOMPARE(s.cell(3, 1).text(), u"12345"_s);
    QCOMPARE(s.cell(3, 2).text(), u"三国,演义"_s);
    QCOMPARE(s.cell(3, 4).text(), u"10001"_s);
    // ssconvert may import "01234" as text, keeping 5 characters, or as the number 1234, 4
    // characters; either is accepted.
    QCOMPARE(s.cell(2, 4).text().size(), s.cell(2, 4).type == CellType::Text ? 5 : 4);  // "01234" or 1234
}

// Exports 300 rows into a new workbook, saves it, and compares our reading of the file with
// xlrd's. The file is then kept for the ssconvert and LibreOffice slots.
void TestPeers::writtenReadByXlrd()
{
    Workbook book = Workbook::createEmpty();
    QSet<QString> written;
    exportInto(book.sheet(0), 300, written);
    QVERIFY(book.save(path(u"ours.xls"_s)).ok());
    const QStringList xl = xlrdDump(path(u"ours.xls"_s));
    QVERIFY(sameLines(ourDump(path(u"ours.xls"_s)), xl, "our reading and xlrd's of our file"));
    // What was written is what xlrd reads: spot checks beside the comparison.
    QVERIFY(xl.contains(u"cell\tA1\ttext\t图书室所有书籍名册\t#0\t1"_s));
    QVERIFY(xl.contains(u"cell\tC3\ttext\t金额\t#0\t2"_s));
    QVERIFY(xl.contains(u"cell\tA4\tnumber\t9787111234567\t#0\t0"_s));
    QVERIFY(xl.contains(u"cell\tD4\tnumber\t42169\t#164|yyyy-m-d\t2"_s));
    // Row 5 is i = 1, so column 5 holds 1 % 4 = 1 under the "@" format, id 49.
    QVERIFY(xl.contains(u"cell\tE5\tnumber\t1\t#49\t0"_s));
    QVERIFY(xl.contains(u"cell\tF11\ttext\t"_s + u"abc"_s.repeated(1007) + u"中文"_s.repeated(807) + u"\t#0\t0"_s));
    QVERIFY(xl.contains(u"cell\tB304\tnumber\t60\t#164|yyyy-m-d\t0"_s));
    // Column 1 at 17 characters dumps as 0-based column 0 with 17 × 256 = 4352. Column 4 at 12
    // gives 3 and 3072.
    QVERIFY(xl.contains(u"width\t0\t4352"_s));
    QVERIFY(xl.contains(u"width\t3\t3072"_s));
    forLibreOffice_ << path(u"ours.xls"_s);
}

void TestPeers::writtenReadBySsconvert()
{
    const QString ours = path(u"ours.xls"_s);
    // Relies on writtenReadByXlrd having run first and saved ours.xls.
    QVERIFY(QFile::exists(ours));
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_Excel:excel_biff8"_s, ours, path(u"ours-ssconvert.xls"_s)});
    const QStringList flags {u"--format-strings"_s};
    const QStringList a = xlrdDump(ours, flags), b = xlrdDump(path(u"ours-ssconvert.xls"_s), flags);
    QVERIFY(sameLines(cellsOnly(a), cellsOnly(b), "xlrd's reading of our file and of ssconvert's copy"));
    const auto wa = widthsOf(a), wb = widthsOf(b);
    // Every width of ours must also exist in ssconvert's copy (at() demands it) and lie within
    // 8/256 of a character.
    for (auto [col, w] : wa)
        QVERIFY(std::abs(wb.at(col) - w) <= 8);
    // And as text, the way ssconvert shows the cells.
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_stf:stf_assistant"_s, u"-O"_s, u"format=preserve separator=,"_s, ours,
                         path(u"ours.csv"_s)});
    QFile csv(path(u"ours.csv"_s));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    QCOMPARE(lines.value(0), u"图书室所有书籍名册,,,,,"_s);
    QCOMPARE(lines.value(2), u"条形码,书名,金额,出借时间,数量,备注"_s);
    QVERIFY2(lines.value(4).startsWith(u"9787111234568,《书名1》,2.6,2015-6-15,1,"_s), qPrintable(lines.value(4)));
    // Gnumeric has no 29 February 1900 to show for serial 60 and leaves it blank.
    QVERIFY2(lines.value(303).startsWith(u"1900-2-28,"_s) && lines.value(303).contains(u",1900-3-1,"_s),
             qPrintable(lines.value(303)));
}

// Row values are file stems: "<stem>.xls" is opened and "<stem>-exported.xls" is written.
void TestPeers::templateRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlwt") << u"xlwt"_s;
    QTest::newRow("ssconvert") << u"ssconvert"_s;
    QTest::newRow("libreoffice") << u"libreoffice"_s;
    QTest::newRow("97 and 5.0/95") << u"dual"_s;
}

// Opens a peer template, exports 60 rows into its active sheet and saves. xlrd dumps before and
// after must show the other sheet unchanged, and the exported sheet changed only where the rules
// below allow.
void TestPeers::templateRoundTrip()
{
    QFETCH(QString, file);
    const QString in = path(file + u".xls"_s), outFile = path(file + u"-exported.xls"_s);
    auto book = Workbook::openFile(in);
    QVERIFY(book.ok());
    QSet<QString> written;
    // The active sheet is sheet 0, "导出", in these templates, as readPeerFiles checks.
    exportInto(book.value().activeSheet(), 60, written);
    QVERIFY(book.value().save(outFile).ok());

    const QStringList flags {u"--blanks"_s, u"--xf"_s};
    const QStringList before = xlrdDump(in, flags), after = xlrdDump(outFile, flags);
    // The other sheet: every cell, format and width as it was.
    QVERIFY(sameLines(sheetBlock(before, 1), sheetBlock(after, 1), "the other sheet before and after"));

    // The exported sheet: outside the cleared range nothing changed; inside
    // it, cells we did not write lost their values and kept their formats.
    auto byAddress = [](const QStringList& lines) {
        std::map<QString, QString> m;
        for (const QString& l : lines) {
            if (l.startsWith(u"cell\t"_s))
                m[l.section(u'\t', 1, 1)] = l;
        }
        return m;
    };
    const auto b0 = byAddress(sheetBlock(before, 0)), a0 = byAddress(sheetBlock(after, 0));
    // Each cell the template had is judged three ways: outside the cleared rectangle it must be
    // the identical line; inside it and not written, it must be blank with its format fields
    // unchanged; inside and written, anything goes.
    for (const auto& [address, line] : b0) {
        if (!insideClearedRange(address)) {
            QCOMPARE(a0.count(address) ? a0.at(address) : QString(), line);
        } else if (!written.contains(address)) {
            // section(4) with no end index takes the format field and every field after it, so all
            // format information is compared together.
            const QString formatOnly = line.section(u'\t', 4);
            if (a0.count(address)) {
                QCOMPARE(a0.at(address).section(u'\t', 2, 2), u"blank"_s);
                QCOMPARE(a0.at(address).section(u'\t', 4), formatOnly);
            } else {
                // Gone entirely only when its format was the default one.
                QCOMPARE(line.section(u'\t', 5, 5), u"0"_s);
                QVERIFY(!line.section(u'\t', 4, 4).contains(u'|') || line.contains(u"|General"_s));
            }
        }
    }
    // The other direction: every cell that appears only after saving must be one exportInto wrote.
    for (const auto& [address, line] : a0) {
        if (!b0.count(address))
            QVERIFY2(written.contains(address), qPrintable(address));
    }
    // Widths: ours where we set them, the template's elsewhere.
    const auto wb = widthsOf(sheetBlock(before, 0)), wa = widthsOf(sheetBlock(after, 0));
    const std::map<int, int> ours {{0, 17 * 256}, {1, 20 * 256}, {2, 8 * 256}, {3, 12 * 256}};
    // Columns 0-3 must carry exportInto's widths (17 × 256 = 4352 and so on). Any other column
    // must keep the template's width, and at() requires that the template had one.
    for (auto [col, w] : wa)
        QCOMPARE(w, ours.count(col) ? ours.at(col) : wb.at(col));
    for (auto [col, w] : wb)
        QVERIFY(wa.count(col));
    // And what we wrote reads the same through xlrd as through our reader.
    QVERIFY(sameLines(ourDump(outFile), xlrdDump(outFile), "our reading and xlrd's of the exported template"));
    // The saved file holds one workbook, the exported one: a reader that
    // prefers an old "Book" stream finds none to show instead.
    QVERIFY(!streamNames(outFile).contains(u"Book"_s, Qt::CaseInsensitive));
    const QString csv = path(file + u"-exported.csv"_s);
    run(u"ssconvert"_s, {u"--export-type=Gnumeric_stf:stf_assistant"_s, u"-O"_s, u"separator=,"_s, outFile, csv});
    QFile shown(csv);
    QVERIFY(shown.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(shown.readAll()).split(u'\n');
    QVERIFY2(lines.value(3).startsWith(u"9787111234567,《书名0》,"_s), qPrintable(lines.value(3)));
    forLibreOffice_ << outFile;
}

// Converts all five files in one LibreOffice run, then compares xlrd's dump of each original with
// its LibreOffice copy.
void TestPeers::writtenReadByLibreOffice()
{
    // The five come from writtenReadByXlrd and the four templateRoundTrip rows; fewer means an
    // earlier slot failed before adding its file.
    QCOMPARE(forLibreOffice_.size(), 5);
    QVERIFY(libreOfficeToXls(forLibreOffice_, path(u"lo-out"_s)));
    const QStringList flags {u"--format-strings"_s};
    for (const QString& f : forLibreOffice_) {
        const QString copy = path(u"lo-out/"_s) + QFileInfo(f).fileName();
        const QStringList a = xlrdDump(f, flags), b = xlrdDump(copy, flags);
        QVERIFY2(sameLines(fifteenDigits(cellsOnly(a)), fifteenDigits(cellsOnly(b)),
                           "xlrd's reading of our file and of LibreOffice's copy"),
                 qPrintable(f));
        const auto wa = widthsOf(sheetBlock(a, 0)), wb = widthsOf(sheetBlock(b, 0));
        for (auto [col, w] : wa) {
            // Only positive widths are checked; each must exist in the copy and be within 8/256 of
            // a character.
            if (w > 0)
                QVERIFY2(wb.count(col) && std::abs(wb.at(col) - w) <= 8, qPrintable(u"%1 column %2"_s.arg(f).arg(col)));
        }
    }
}

QTEST_GUILESS_MAIN(TestPeers)
#include "test_peers.moc"
