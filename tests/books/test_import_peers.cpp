// Both imports on files written by other programs: python3-xlwt (numbers,
// text of digits, dates, an empty A cell ending the data, the data on the
// active second sheet) and LibreOffice (formulas with their last values,
// number formats, a formula giving the empty text in A). Every cell lands in
// the tables as the spreadsheet shows its value; an error value (#REF!) is
// refused. The template made for a missing file is read by python3-xlrd.
// The peers must be installed (scripts/install-deps): a missing one fails.
#include "books/book_import.h"
#include "data/database.h"
#include "data/settings.h"
#include "library_fixture.h"
#include "readers/reader_import.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kPython = u"/usr/bin/python3"_s;
const QString kScript = QStringLiteral(IMPORT_PEERS_DIR "/import_files.py");

// Runs a program to its end and returns its output; fails the test when it does not succeed.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty()) {
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestImportPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void books_data();
    void books();
    void readers_data();
    void readers();
    void errorValueRefused();
    void templateReadByXlrd_data();
    void templateReadByXlrd();

private:
    QString made(const QString& name) const { return files_.filePath(name); }
    void place(const QString& file, const QString& importName)
    {
        QFile::remove(fixture_->file(importName));
        QVERIFY(QFile::copy(made(file), fixture_->file(importName)));
    }
    QStringList rows(const QString& sql) { return testing::Seeder(fixture_->db()).column(sql); }

    QTemporaryDir files_;
    std::unique_ptr<testing::LibraryFixture> fixture_;
};

void TestImportPeers::initTestCase()
{
    QVERIFY(files_.isValid());
    QVERIFY2(QProcess::execute(kPython, {u"-c"_s, u"import xlrd, xlwt"_s}) == 0,
             "peer missing: python3-xlrd and python3-xlwt (scripts/install-deps)");
    QVERIFY2(!QStandardPaths::findExecutable(u"libreoffice"_s).isEmpty(), "peer missing: libreoffice");
    run(kPython, {kScript, files_.path()});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, made(u"home"_s));
    QVERIFY(QDir().mkpath(made(u"home"_s)));
    run(u"libreoffice"_s,
        {u"-env:UserInstallation=file://"_s + made(u"profile"_s), u"--headless"_s, u"--convert-to"_s, u"xls"_s,
         u"--outdir"_s, files_.path(), made(u"lo-books.fods"_s), made(u"lo-readers.fods"_s)},
        env);
    for (const char* name :
         {"xlwt-books.xls", "xlwt-readers.xls", "xlwt-reader-errors.xls", "lo-books.xls", "lo-readers.xls"}) {
        QVERIFY2(QFile::exists(made(QString::fromLatin1(name))), name);
    }
}

void TestImportPeers::init()
{
    fixture_ = std::make_unique<testing::LibraryFixture>();
}

void TestImportPeers::cleanup()
{
    fixture_.reset();
}

void TestImportPeers::books_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("copies");
    QTest::addColumn<QStringList>("catalogue");
    // Row 5 has no barcode: the 5-character barcode below it is never read.
    QTest::newRow("xlwt") << u"xlwt-books.xls"_s << qint64(6)
                          << QStringList {
                                 u"1 '9787111234567' '《语文》' '12.5' '图书室'"_s,
                                 u"2 '9787111234567' '《语文》' '12.5' '图书室'"_s,
                                 u"3 '000123' '《数学》' '15' '2015-6-14'"_s,
                                 u"4 '000123' '《数学》' '15' '2015-6-14'"_s,
                                 u"5 '000123' '《数学》' '15' '2015-6-14'"_s,
                                 u"6 'ISBN-X' '《英语》' NULL NULL"_s,
                             };
    // A4 holds a formula that gives the empty text: the data end there.
    QTest::newRow("libreoffice") << u"lo-books.xls"_s << qint64(4)
                                 << QStringList {
                                        u"1 '9787111000001' '《语文》' '12.5' '2015-6-14'"_s,
                                        u"2 '9787111000001' '《语文》' '12.5' '2015-6-14'"_s,
                                        u"3 'ISBN-2' '《读论语札记》' '7' '图书室'"_s,
                                        u"4 'ISBN-2' '《读论语札记》' '7' '图书室'"_s,
                                    };
}

void TestImportPeers::books()
{
    QFETCH(QString, file);
    QFETCH(qint64, copies);
    QFETCH(QStringList, catalogue);
    place(file, data::bookImportFileName());
    const books::BookImport checked = books::checkBookImport(fixture_->dataDir());
    QVERIFY2(checked.ok(), qPrintable(checked.refusal));
    QCOMPARE(checked.copies, copies);
    QCOMPARE(books::writeBookImport(fixture_->db(), checked, QDate(2024, 9, 1)), copies);
    QCOMPARE(rows(u"SELECT 序号 || ' ' || quote(条形码) || ' ' || quote(书名) || ' ' || quote(金额) || ' ' || "
                  u"quote(所有者) FROM 图书目录 ORDER BY ID"_s),
             catalogue);
}

void TestImportPeers::readers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("register_");
    QTest::newRow("xlwt") << u"xlwt-readers.xls"_s
                          << QStringList {
                                 u"1 '10001' '李四' '男' '13800138000' '东街1号'"_s,
                                 u"2 '00123' NULL '女' '010-1234' '2015-6-14'"_s,
                                 u"3 'A1B2C' '王五' NULL NULL NULL"_s,
                             };
    // 123 shown as 00123 reads as 123, as the spreadsheet hands it out.
    QTest::newRow("libreoffice") << u"lo-readers.xls"_s
                                 << QStringList {
                                        u"1 '10002' '张三' '男' '123' '2015-6-14'"_s,
                                        u"2 '00123' '李四' NULL '13800138000' NULL"_s,
                                    };
}

void TestImportPeers::readers()
{
    QFETCH(QString, file);
    QFETCH(QStringList, register_);
    place(file, data::readerImportFileName());
    readers::ReaderImport import = readers::readReaderImport(fixture_->dataDir());
    readers::checkReaderImport(fixture_->db(), import);
    QVERIFY2(import.ok(), qPrintable(import.refusal));
    QCOMPARE(readers::writeReaderImport(fixture_->db(), import), qint64(register_.size()));
    QCOMPARE(rows(u"SELECT 序号 || ' ' || quote(阅览证) || ' ' || quote(姓名) || ' ' || quote(性别) || ' ' || "
                  u"quote(联系电话) || ' ' || quote(地址) FROM 用户数据 ORDER BY ID"_s),
             register_);
}

// An error value in the card column stops the import with the cell named,
// though its text has five characters.
void TestImportPeers::errorValueRefused()
{
    place(u"xlwt-reader-errors.xls"_s, data::readerImportFileName());
    readers::ReaderImport import = readers::readReaderImport(fixture_->dataDir());
    readers::checkReaderImport(fixture_->db(), import);
    QCOMPARE(import.refusal, u"在“借阅人员批量录入.xls”文件的第3行A列中发现错误值#REF!，请改正后再导入。"_s);
    QVERIFY(import.lines.empty());
}

void TestImportPeers::templateReadByXlrd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("header");
    QTest::newRow("books") << data::bookImportFileName() << books::importHeader();
    QTest::newRow("readers") << data::readerImportFileName() << readers::importHeader();
}

// The template made for a missing file opens in other programs with its
// header row and nothing else.
void TestImportPeers::templateReadByXlrd()
{
    QFETCH(QString, name);
    QFETCH(QStringList, header);
    QVERIFY(!books::checkBookImport(fixture_->dataDir()).ok());
    QVERIFY(!readers::readReaderImport(fixture_->dataDir()).ok());
    const QString out = run(kPython, {u"-c"_s,
                                      u"import sys, xlrd\n"
                                      u"s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                      u"print(s.nrows)\n"
                                      u"print('|'.join(str(v) for v in s.row_values(0)))\n"_s,
                                      fixture_->file(name)});
    QCOMPARE(out, u"1\n"_s + header.join(u'|') + u"\n"_s);
}

QTEST_MAIN(TestImportPeers)
#include "test_import_peers.moc"
