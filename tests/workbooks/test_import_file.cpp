// Opening an import workbook in the data folder: each way the file can fail
// gives one message naming the file, the folder and the reason; a missing
// file leaves an empty template in its place; the data lines end at the
// first empty A cell.
#include <QtTest>

#include "sheets/biff_test_util.h"
#include "sheets/cfb.h"
#include "workbooks/import_file.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using namespace workbooks;
using testutil::Bytes;
using testutil::fromHex;

namespace {

// The import file every case opens; the messages expected below quote it, and
// nameMatchedWithoutCase writes it to disk with an upper-case suffix to show that the lookup still
// finds it.
const QString kName = u"书籍批量录入.xls"_s;
// Passed to openImportFile as the header; a template made for a missing file holds exactly these
// three texts in row 1, so its lastColumn is 3.
const QStringList kHeader {u"条形码"_s, u"书名"_s, u"金额"_s};

// Wraps a raw workbook stream in a compound file under the given stream name, so that the refused
// cases get past the container check and fail on the stream itself; value() expects the write to
// succeed.
QByteArray inContainer(const QString& streamName, const QByteArray& stream)
{
    CompoundFile cf;
    cf.setStream(streamName, stream);
    return cf.write().value();
}

// Builds real workbook bytes: rows[0] lands in sheet row 1 and column index 0 in column A, and
// empty strings are skipped so those cells stay absent instead of holding empty text.
QByteArray workbookWith(const QList<QStringList>& rows)
{
    Workbook book = Workbook::createEmpty();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c].isEmpty())
                (void)book.activeSheet().setText(r + 1, c + 1, rows[r][c]);
        }
    }
    return book.toBytes().value();
}

}  // namespace

class TestImportFile : public QObject {
    Q_OBJECT

private slots:
    // A fresh temporary folder for every test function and every data row, so a template, folder
    // or file left by one case never shows in another case's files() comparison.
    void init();
    void refused_data();
    void refused();
    void missingBecomesTemplate();
    void templateCannotBeMade();
    void onlyXlsx();
    void nameMatchedWithoutCase();
    void dataLinesEndAtEmptyA();
    void errorValueStopsTheLines();

private:
    QString folder() const { return dir_->path(); }
    // The folder as the messages show it, with native separators, while folder() is what
    // openImportFile is given.
    QString where() const { return QDir::toNativeSeparators(dir_->path()); }
    // Fails the test unless the file opens and every byte is written.
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir_->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Lists folders as well as files, so a stray template or folder made beside the import file
    // shows up.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestImportFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Each row gives the bytes put under kName and a fragment that the refusal message must contain.
void TestImportFile::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // A BIFF8 BOF (version 0x0600) for the workbook globals, which the FilePass record below
    // follows as the first record.
    const QByteArray globalsBof = testutil::record(rec::kBof, Bytes().u16(0x0600).u16(5).u16(0).u16(0).u32(0).u32(6));
    const QByteArray filePass = testutil::record(rec::kFilePass, fromHex("0100 0100 0100") + QByteArray(48, '\x11'));
    // A BOF with version 0x0500 under the stream name "Book", the layout of an Excel 5 workbook
    // rather than a BIFF8 "Workbook" stream.
    const QByteArray biff5 = testutil::record(rec::kBof, Bytes().u16(0x0500).u16(5).u16(0).u16(0));
    QTest::newRow("encrypted") << inContainer(u"Workbook"_s, globalsBof + filePass + testutil::record(rec::kEof, {}))
                               << u"加密"_s;
    QTest::newRow("Excel 5") << inContainer(u"Book"_s, biff5 + testutil::record(rec::kEof, {})) << u"Excel 97以前"_s;
    // Bare record bytes with no compound-file container around them, which must still be reported
    // as older than Excel 97.
    QTest::newRow("Excel 4") << fromHex("0904 0600 0000 1000 0000") << u"Excel 97以前"_s;
    // The length is given because the bytes hold NULs; without it the QByteArray would end at the
    // first NUL and keep only the zip signature's leading bytes.
    QTest::newRow(".xlsx named .xls") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u".xlsx"_s;
    QTest::newRow("text") << QByteArray("条形码,书名\n1,2\n") << u"不是Excel 97-2003工作簿"_s;
    QTest::newRow("empty") << QByteArray() << u"不是Excel 97-2003工作簿"_s;
    // A valid workbook cut to its first 700 bytes, so the container is recognised but cannot be
    // read in full.
    QTest::newRow("damaged") << workbookWith({{u"条形码"_s}}).first(700) << u"损坏"_s;
}

// The file is there but cannot be read: the message names file, folder and
// reason, and the file stays as it was.
void TestImportFile::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    // Written under the exact expected name, so each case reaches the reading step and not the
    // missing-file path.
    put(kName, file);
    auto book = openImportFile({folder(), kName, kHeader});
    QVERIFY(!book.ok());
    const QString message = book.error().message;
    QVERIFY2(message.startsWith(u"无法读取数据文件夹“%1”中的导入文件“%2”："_s.arg(where(), kName)),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.endsWith(u"。此次没有导入任何数据。"_s), qPrintable(message));
    // The reason and the closing sentence must join without a doubled full stop, whatever
    // punctuation the reason ends with.
    QVERIFY2(!message.contains(u"。。"_s), qPrintable(message));
    QFile f(dir_->filePath(kName));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), file);
    // A refused file gets no template or other file created beside it.
    QCOMPARE(files(), QStringList {kName});
}

void TestImportFile::missingBecomesTemplate()
{
    auto book = openImportFile({folder(), kName, kHeader});
    QVERIFY(!book.ok());
    QCOMPARE(book.error().message,
             u"找不到导入文件“书籍批量录入.xls”。已在数据文件夹“%1”中新建了这个文件，其中只有标题行："
             u"请从第2行起填写数据，保存后再导入。此次没有导入任何数据。"_s.arg(where()));
    const QString path = dir_->filePath(kName);
    // Every group and other permission bit: the template must carry none of them and stay readable
    // and writable by its owner.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The template opens, holds the header and no data lines.
    auto again = openImportFile({folder(), kName, kHeader});
    QVERIFY2(again.ok(), qPrintable(again.ok() ? QString() : again.error().message));
    const Sheet sheet = again.value().activeSheet();
    QCOMPARE(sheet.lastRow(), 1);
    QCOMPARE(sheet.lastColumn(), 3);
    for (int column = 1; column <= 3; ++column)
        QCOMPARE(sheet.cell(1, column).text(), kHeader[column - 1]);
    // Data begins at row 2; the template's A2 is empty, so the walk visits no line and counts 0.
    QCOMPARE(forEachDataLine(sheet, kName, 3, [](int, const QStringList&) { return true; }).value(), 0);
}

// A folder of that name stands where the file should be: nothing can be
// made there, and the message says so.
void TestImportFile::templateCannotBeMade()
{
    // A folder named like the import file, so the file is missing and no template can be written
    // in its place.
    QVERIFY(QDir(folder()).mkdir(kName));
    auto book = openImportFile({folder(), kName, kHeader});
    QVERIFY(!book.ok());
    const QString message = book.error().message;
    QVERIFY2(
        message.startsWith(
            u"找不到导入文件“书籍批量录入.xls”，它应在数据文件夹“%1”中；在那里新建空白的导入文件也没有成功（"_s.arg(
                where())),
        qPrintable(message));
    QVERIFY2(message.endsWith(u"（那里已有一个同名的文件夹）。此次没有导入任何数据。"_s), qPrintable(message));
    // The folder is left where it was.
    QVERIFY(QFileInfo(dir_->filePath(kName)).isDir());
}

void TestImportFile::onlyXlsx()
{
    // Only the .xlsx exists beside the expected .xls name; the message points to it instead of
    // making a template.
    put(u"书籍批量录入.xlsx"_s, QByteArray("PK\x03\x04", 4));
    auto book = openImportFile({folder(), kName, kHeader});
    QVERIFY(!book.ok());
    QCOMPARE(
        book.error().message,
        u"数据文件夹“%1”中没有导入文件“书籍批量录入.xls”，只有“书籍批量录入.xlsx”。本程序只能读取Excel 97-2003工作簿："
        u"请在Excel中把它另存为“Excel 97-2003工作簿（.xls）”，文件名为“书籍批量录入.xls”，然后再导入。"
        u"此次没有导入任何数据。"_s.arg(where()));
    // No template was created next to the .xlsx.
    QCOMPARE(files(), QStringList {u"书籍批量录入.xlsx"_s});
}

void TestImportFile::nameMatchedWithoutCase()
{
    put(u"书籍批量录入.XLS"_s, workbookWith({{u"条形码"_s}, {u"ISBN-1"_s}}));
    auto book = openImportFile({folder(), kName, kHeader});
    QVERIFY2(book.ok(), qPrintable(book.ok() ? QString() : book.error().message));
    QCOMPARE(
        forEachDataLine(book.value().activeSheet(), kName, 1, [](int, const QStringList&) { return true; }).value(), 1);
    // The upper-case file is neither renamed nor joined by a new lower-case template.
    QCOMPARE(files(), QStringList {u"书籍批量录入.XLS"_s});
}

void TestImportFile::dataLinesEndAtEmptyA()
{
    // Row 2 has A and C, so B comes back empty; row 3 has a number in A, read as the text 10001,
    // and a single space in B that is kept as it is; row 4 has only a format in A, so the walk
    // ends there and never reaches B4 or row 5.
    Workbook book = Workbook::createEmpty();
    Sheet sheet = book.activeSheet();
    QVERIFY(sheet.setText(1, 1, u"条形码"_s).ok());
    QVERIFY(sheet.setText(2, 1, u"ISBN-1"_s).ok());
    QVERIFY(sheet.setNumber(2, 3, 2.5).ok());
    QVERIFY(sheet.setNumber(3, 1, 10001).ok());
    QVERIFY(sheet.setText(3, 2, u" "_s).ok());
    // A blank cell with a format of its own still ends the data.
    QVERIFY(sheet.setNumberFormat(4, 1, u"@"_s).ok());
    QVERIFY(sheet.setText(4, 2, u"不读"_s).ok());
    QVERIFY(sheet.setText(5, 1, u"ISBN-5"_s).ok());
    QStringList seen;
    const auto lines = forEachDataLine(sheet, kName, 3, [&](int row, const QStringList& cells) {
        seen << QString::number(row) + u':' + cells.join(u'|');
        return true;
    });
    QCOMPARE(lines.value(), 2);
    // Each line arrives as the texts of its first three cells, and absent cells arrive as empty
    // strings.
    QCOMPARE(seen, (QStringList {u"2:ISBN-1||2.5"_s, u"3:10001| |"_s}));
    // The visit stops the walk by its answer.
    QCOMPARE(forEachDataLine(sheet, kName, 1, [&](int row, const QStringList&) { return row < 2; }).value(), 1);
}

// An error value is no value to import: the walk stops before its line,
// naming the file, the cell and the value, wherever in the line it stands.
void TestImportFile::errorValueStopsTheLines()
{
    // Row and column are given 1-based and stored 0-based, as BIFF keeps them; the text goes out
    // as 8-bit characters, flag byte 0.
    auto label = [](int row, int col, const QByteArray& text) {
        return testutil::record(rec::kLabel,
                                Bytes().u16(row - 1).u16(col - 1).u16(15).u16(int(text.size())).u8(0).raw(text));
    };
    // A BoolErr record whose last byte 1 marks the value as an error code; by the messages below,
    // 0x17 reads as #REF! and 0x2A as #N/A.
    auto error = [](int row, int col, int code) {
        return testutil::record(rec::kBoolErr, Bytes().u16(row - 1).u16(col - 1).u16(15).u8(code).u8(1));
    };
    // Row 1 is the header and row 2 is a full line; the error in A3 stops the walk before row 3 is
    // visited, so the error in C4 is never reached.
    const QByteArray stream = testutil::oneSheet(label(1, 1, "A") + label(2, 1, "ISBN-1") + label(2, 2, "B")
                                                 + error(3, 1, 0x17) + error(4, 3, 0x2A));
    auto book = Workbook::fromWorkbookStream(stream);
    QVERIFY(book.ok());
    QStringList seen;
    const auto lines = forEachDataLine(book.value().activeSheet(), kName, 3, [&](int row, const QStringList& cells) {
        seen << QString::number(row) + u':' + cells.join(u'|');
        return true;
    });
    QVERIFY(!lines.ok());
    QCOMPARE(lines.error().message, u"在“书籍批量录入.xls”文件的第3行A列中发现错误值#REF!，请改正后再导入。"_s);
    // Only row 2 was visited, with its absent C cell as an empty string.
    QCOMPARE(seen, QStringList {u"2:ISBN-1|B|"_s});
    // Beside a card, in a later column.
    const QByteArray later = testutil::oneSheet(label(2, 1, "A0001") + error(2, 3, 0x2A));
    const auto second = forEachDataLine(Workbook::fromWorkbookStream(later).value().activeSheet(), kName, 3,
                                        [](int, const QStringList&) { return true; });
    QVERIFY(!second.ok());
    QCOMPARE(second.error().message, u"在“书籍批量录入.xls”文件的第2行C列中发现错误值#N/A，请改正后再导入。"_s);
}

QTEST_MAIN(TestImportFile)
#include "test_import_file.moc"
