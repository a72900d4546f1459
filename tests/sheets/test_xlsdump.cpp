// tools/xlsdump: its output form, which docs/xls-format.md documents and
// other tests and scripts rely on, and its exit status.
#include <QtTest>

#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;

class TestXlsdump : public QObject {
    Q_OBJECT

private slots:
    void printsSheetsCellsAndWidths();
    void failsOnUnreadableFile();
};

namespace {

// What one run of the tool left: its exit status and both output streams decoded as UTF-8.
struct Run {
    int exitCode;
    QString out, err;
};

Run xlsdump(const QString& file)
{
    QProcess p;
    // XLSDUMP must be defined at compile time as a string holding the tool's path.
    p.start(QStringLiteral(XLSDUMP), {file});
    // Waits up to 60 seconds; the status and output are read whether or not the run ended.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

void TestXlsdump::printsSheetsCellsAndWidths()
{
    QTemporaryDir dir;
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    QVERIFY(s.setText(1, 1, u"图书室所有书籍名册"_s).ok());
    QVERIFY(s.setHorizontalAlignment(1, 1, HAlign::Left).ok());
    QVERIFY(s.setText(3, 2, u"tab\there\\"_s).ok());
    QVERIFY(s.setHorizontalAlignment(3, 2, HAlign::Centre).ok());
    QVERIFY(s.setNumber(4, 1, 9787111234567).ok());
    QVERIFY(s.setNumberFormat(4, 3, u"yyyy-m-d"_s).ok());
    QVERIFY(s.setDate(4, 3, QDate(2015, 6, 14)).ok());
    QVERIFY(s.setNumberFormat(4, 5, u"@"_s).ok());  // formatted but empty: not listed
    QVERIFY(s.setNumber(5, 28, 2.5).ok());
    QVERIFY(s.setColumnWidth(1, 17).ok());
    QVERIFY(s.setColumnWidth(28, 8.5).ok());
    const QString file = dir.filePath(u"dump.xls"_s);
    QVERIFY(book.save(file).ok());

    const Run r = xlsdump(file);
    QCOMPARE(r.exitCode, 0);
    // Lines come in row order, then column: A1, B3, A4, C4, AB5. In text a tab prints as \t and a
    // backslash is doubled; the date prints as its serial 42169, and column 28 as AB.
    QCOMPARE(r.out, u"sheet\t1\tSheet1\tactive\n"
                    "cell\tA1\ttext\t图书室所有书籍名册\tGeneral\tleft\n"
                    "cell\tB3\ttext\ttab\\there\\\\\tGeneral\tcentre\n"
                    "cell\tA4\tnumber\t9787111234567\tGeneral\tgeneral\n"
                    "cell\tC4\tnumber\t42169\tyyyy-m-d\tgeneral\n"
                    "cell\tAB5\tnumber\t2.5\tGeneral\tgeneral\n"
                    "width\tA\t17\n"
                    "width\tAB\t8.5\n"_s);
}

void TestXlsdump::failsOnUnreadableFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"not.xls"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("条形码,书名\n");
    f.close();
    const Run r = xlsdump(file);
    // An unreadable file gives status 1, nothing on standard output and the reason on standard
    // error.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(u"不是Excel 97-2003工作簿"_s), qPrintable(r.err));
    // A path that does not exist fails with the same status.
    QCOMPARE(xlsdump(dir.filePath(u"missing.xls"_s)).exitCode, 1);
}

QTEST_GUILESS_MAIN(TestXlsdump)
#include "test_xlsdump.moc"
