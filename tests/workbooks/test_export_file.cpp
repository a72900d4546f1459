// The export workbook on disk: created owner-only when missing, the lock
// file of a spreadsheet program that holds it open (fresh and stale), and a
// whole run that either saves the new workbook or leaves the old one byte for
// byte: empty results, broken or foreign files, a write that fails midway.
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "export_test_util.h"
#include "sheets/biff_records.h"
#include "sheets/cfb.h"
#include "workbooks/export_file.h"

using namespace Qt::StringLiterals;
using namespace sheets;
using namespace workbooks;
using exporttest::recordsOf;

namespace {

ExportDescription twoColumns()
{
    ExportDescription d;
    d.title = u"借阅人员数据导出"_s;
    d.headers = {u"序号"_s, u"联系电话"_s};
    d.columns = {{0, {}, {}, false}, {1, u"@"_s, {}, false}};
    d.widths = {{1, 7}, {2, 14}};
    d.endMessage = u"      导出结束！"_s;
    return d;
}

// Record i holds the number i and a phone number padded to seven digits, so record 3 reads
// "05710000003" with its leading zero.
QList<ExportRecord> readers(int count)
{
    QList<ExportRecord> out;
    for (int i = 1; i <= count; ++i)
        out << ExportRecord {qint64(i), u"0571%1"_s.arg(i, 7, 10, QLatin1Char('0'))};
    return out;
}

// A file that cannot be opened reads as an empty array, so a workbook that was never created
// compares equal before and after a run.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Appends a line shaped like a lock file's contents, then dates the file. The flush comes first
// because writing buffered bytes at close would update the modification time again and undo
// setFileTime.
bool touch(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    f.write(",librarian,desk,14.06.2015 09:00,file:///;");
    f.flush();
    return f.setFileTime(when, QFileDevice::FileModificationTime);
}

// An empty workbook that announces encryption right after its first record.
QByteArray encryptedWorkbook()
{
    // The BOF record's header is a 2-byte type and a 2-byte little-endian length, so its size is 4
    // plus that length: a length of 16 gives 20 bytes. FilePass is inserted right after it with a
    // 6-byte body.
    auto file = CompoundFile::read(Workbook::createEmpty().toBytes().value());
    Q_ASSERT(file.ok());
    const QByteArray stream = *file.value().stream(u"Workbook"_s);
    const int bofSize = 4 + quint8(stream[2]) + 256 * quint8(stream[3]);
    QByteArray filePass;
    filePass.append(char(rec::kFilePass & 0xFF)).append(char(rec::kFilePass >> 8)).append(char(6)).append(char(0));
    filePass.append(QByteArray("\x01\x00\x01\x00\x01\x00", 6));  // RC4, as Excel writes it
    file.value().setStream(u"Workbook"_s, stream.left(bofSize) + filePass + stream.mid(bofSize));
    return file.value().write().value();
}

}  // namespace

class TestExportFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test: a fresh folder and a zeroed counter, so no test sees another's
    // workbook or lock files.
    void init();
    void createsEmptyWorkbookOwnerOnly();
    void writesAndReportsTheEndMessage();
    void emptyResultTouchesNothing();
    void lockFile_data();
    void lockFile();
    void heldOpenWritesNothing();
    void staleLockIsIgnored();
    void brokenWorkbook_data();
    void brokenWorkbook();
    void failedWriteKeepsOldWorkbook();
    void readOnly_data();
    void readOnly();
    void folderInTheWorkbooksPlace();

private:
    QString path() const { return exportWorkbookPath(dir_->path()); }
    // An export into the folder; `started` counts the calls that would show
    // the progress panel.
    ExportOutcome run(const QList<ExportRecord>& records)
    {
        // The callback is what runExport calls to show progress, so started_ counts how many runs
        // got that far.
        return runExport(twoColumns(), recordsOf(records), dir_->path(), [this] { ++started_; });
    }
    int started_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestExportFile::init()
{
    started_ = 0;
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestExportFile::createsEmptyWorkbookOwnerOnly()
{
    QVERIFY(ensureExportWorkbook(dir_->path()).ok());
    QCOMPARE(QFileInfo(path()).fileName(), u"导出查询结果.xls"_s);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // None of the group or other permission bits may be set.
    QCOMPARE(QFile::permissions(path()) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path()) & QFileDevice::WriteOwner);
    auto book = Workbook::openFile(path());
    QVERIFY(book.ok());
    QCOMPARE(book.value().sheetCount(), 1);
    QCOMPARE(book.value().activeSheet().lastRow(), 0);

    // A workbook that is there stays as it is.
    QVERIFY(writeFile(path(), "not touched"));
    // An existing file is left alone even when it is not a workbook.
    QVERIFY(ensureExportWorkbook(dir_->path()).ok());
    QCOMPARE(bytesOf(path()), QByteArray("not touched"));
}

void TestExportFile::writesAndReportsTheEndMessage()
{
    const ExportOutcome out = run(readers(3));
    QCOMPARE(out.kind, ExportOutcome::Written);
    QCOMPARE(out.message, u"      导出结束！"_s);
    QCOMPARE(out.path, path());
    QCOMPARE(out.rows, 3);
    QCOMPARE(started_, 1);
    // Created by the export, and still the owner's only after the save.
    QVERIFY(!(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    auto book = Workbook::openFile(path());
    QVERIFY(book.ok());
    const Sheet s = book.value().activeSheet();
    // Header in row 3 and data from row 4, so the third record lands in row 6; the phone column
    // keeps its "@" text format and its leading zero.
    QCOMPARE(exporttest::rowValues(s, 3, 2), u"T:序号 | T:联系电话"_s);
    QCOMPARE(exporttest::rowValues(s, 6, 2), u"N:3 | T:05710000003"_s);
    QCOMPARE(exporttest::widths(s, 2), u"7 14"_s);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"导出查询结果.xls"_s});
}

void TestExportFile::emptyResultTouchesNothing()
{
    ExportOutcome out = run({});
    QCOMPARE(out.kind, ExportOutcome::Empty);
    QCOMPARE(out.message, u"查询结果为0，无结果可供导出！"_s);
    QVERIFY(!QFile::exists(path()));  // not even created
    QCOMPARE(started_, 0);            // and no progress shown

    QCOMPARE(run(readers(2)).kind, ExportOutcome::Written);
    const QByteArray before = bytesOf(path());
    const QDateTime when = QFileInfo(path()).lastModified();
    // The pause makes a rewrite show up as a different modification time.
    QTest::qSleep(20);
    out = run({});
    QCOMPARE(out.kind, ExportOutcome::Empty);
    QCOMPARE(bytesOf(path()), before);
    QCOMPARE(QFileInfo(path()).lastModified(), when);
}

void TestExportFile::lockFile_data()
{
    // minutesAfterStart dates the lock file against the machine's start: a negative value means it
    // was written before the start and left behind. A lock file for another workbook never counts.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minutesAfterStart");  // when the lock file was last written
    QTest::addColumn<bool>("held");
    QTest::newRow("LibreOffice, fresh") << u".~lock.导出查询结果.xls#"_s << 5 << true;
    QTest::newRow("Excel, fresh") << u"~$导出查询结果.xls"_s << 5 << true;
    QTest::newRow("LibreOffice, stale") << u".~lock.导出查询结果.xls#"_s << -5 << false;
    QTest::newRow("Excel, stale") << u"~$导出查询结果.xls"_s << -5 << false;
    QTest::newRow("another workbook's") << u".~lock.书籍批量录入.xls#"_s << 5 << false;
}

void TestExportFile::lockFile()
{
    QFETCH(QString, name);
    QFETCH(int, minutesAfterStart);
    QFETCH(bool, held);
    // The start is placed an hour back, so five minutes after it is still in the past.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(touch(dir_->filePath(name), started.addSecs(60 * minutesAfterStart)));
    const auto lock = exportWorkbookLock(dir_->path(), started);
    QCOMPARE(lock.has_value(), held);
    if (held)
        QCOMPARE(*lock, dir_->filePath(name));
    // A machine that does not say when it started: every lock file counts.
    QCOMPARE(exportWorkbookLock(dir_->path(), QDateTime()).has_value(), name.contains(u"导出查询结果"_s));
}

void TestExportFile::heldOpenWritesNothing()
{
    QCOMPARE(run(readers(1)).kind, ExportOutcome::Written);
    const QByteArray before = bytesOf(path());
    // A lock file written just now counts as fresh.
    QVERIFY(touch(dir_->filePath(u".~lock.导出查询结果.xls#"_s), QDateTime::currentDateTime()));
    // The first run already counted once; only the held-open run is checked here.
    started_ = 0;
    const ExportOutcome out = run(readers(5));
    QCOMPARE(out.kind, ExportOutcome::HeldOpen);
    QCOMPARE(started_, 0);
    // It names the workbook and asks to close it.
    QVERIFY2(out.message.contains(QDir::toNativeSeparators(path())), qPrintable(out.message));
    QVERIFY2(out.message.contains(u"关闭"_s), qPrintable(out.message));
    QCOMPARE(bytesOf(path()), before);
}

void TestExportFile::staleLockIsIgnored()
{
    // This uses the real machine start time, and the lock file is dated a minute before it.
    const QDateTime started = machineStartTime();
    QVERIFY2(started.isValid(), "the machine's start time is unknown");
    QVERIFY(started <= QDateTime::currentDateTime());
    QVERIFY(touch(dir_->filePath(u"~$导出查询结果.xls"_s), started.addSecs(-60)));
    QCOMPARE(run(readers(2)).kind, ExportOutcome::Written);
}

void TestExportFile::brokenWorkbook_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");  // a word of the reason the message gives
    const QByteArray good = Workbook::createEmpty().toBytes().value();
    QTest::newRow("not a workbook") << QByteArray("借阅记录\n") << u"不是Excel 97-2003工作簿"_s;
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u".xlsx"_s;
    QTest::newRow("encrypted") << encryptedWorkbook() << u"加密"_s;
    QTest::newRow("cut short") << good.left(1536) << QString();
    QTest::newRow("empty file") << QByteArray() << u"不是Excel 97-2003工作簿"_s;
}

void TestExportFile::brokenWorkbook()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Each kind of broken file makes the run fail, and the file stays byte for byte as it was.
    QVERIFY(writeFile(path(), bytes));
    const ExportOutcome out = run(readers(2));
    QCOMPARE(out.kind, ExportOutcome::Failed);
    QVERIFY2(out.message.contains(QDir::toNativeSeparators(path())), qPrintable(out.message));
    QVERIFY2(out.message.contains(reason), qPrintable(out.message));
    QCOMPARE(bytesOf(path()), bytes);
}

void TestExportFile::failedWriteKeepsOldWorkbook()
{
    QCOMPARE(run(readers(2)).kind, ExportOutcome::Written);
    const QByteArray before = bytesOf(path());
    // Files of this process may not grow past 64 KB: the save of a large
    // export fails midway, as on a full disk. The system's reason does not
    // come through: the message names the file and says it is unchanged.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportOutcome out = run(readers(20000));
    // The old limit comes back before any check, because a failing QCOMPARE returns from the test
    // and would leave the limit in place.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(out.kind, ExportOutcome::Failed);
    QVERIFY2(out.message.contains(QDir::toNativeSeparators(path())), qPrintable(out.message));
    QVERIFY2(out.message.contains(u"原来的工作簿没有改动"_s), qPrintable(out.message));
    QCOMPARE(bytesOf(path()), before);
    // The partial save leaves no temporary file in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"导出查询结果.xls"_s});
}

void TestExportFile::readOnly_data()
{
    QTest::addColumn<bool>("onFolder");  // the permissions go on the folder, else on the workbook
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("reason");
    const int readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    // A folder also needs its execute bits to be entered; without them the run would fail for a
    // different reason than "no writing allowed".
    const int readOnlyFolder = readOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    const int writeOnly = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QTest::newRow("read-only workbook") << false << readOnly << true << u"只读"_s;
    // The owner can write this workbook but cannot read it.
    QTest::newRow("unreadable workbook") << false << writeOnly << true << u"权限"_s;
    QTest::newRow("read-only folder") << true << readOnlyFolder << true << u"不允许写入"_s;
    QTest::newRow("read-only folder, no workbook") << true << readOnlyFolder << false << u"不允许写入"_s;
}

void TestExportFile::readOnly()
{
    QFETCH(bool, onFolder);
    QFETCH(int, permissions);
    QFETCH(bool, present);
    QFETCH(QString, reason);
    // The superuser ignores these permissions, so the run would succeed.
    if (geteuid() == 0)
        QSKIP("the superuser reads and writes wherever permissions say no");
    if (present)
        QCOMPARE(run(readers(1)).kind, ExportOutcome::Written);
    // With no workbook present this is empty, and bytesOf keeps returning empty afterwards.
    const QByteArray before = bytesOf(path());
    const QString target = onFolder ? dir_->path() : path();
    const auto old = QFile::permissions(target);
    QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(permissions)));
    const ExportOutcome out = run(readers(3));
    // Permissions come back before the checks, so a failed check still leaves a folder the
    // temporary directory can remove.
    QFile::setPermissions(target, old);
    QCOMPARE(out.kind, ExportOutcome::Failed);
    QVERIFY2(out.message.contains(reason), qPrintable(out.message));
    QVERIFY2(out.message.contains(QDir::toNativeSeparators(path())), qPrintable(out.message));
    QCOMPARE(bytesOf(path()), before);
    QCOMPARE(QFile::exists(path()), present);
}

void TestExportFile::folderInTheWorkbooksPlace()
{
    // A folder takes the workbook's name and must still be a folder after the run.
    QVERIFY(QDir(dir_->path()).mkdir(kExportWorkbookName));
    const ExportOutcome out = run(readers(3));
    QCOMPARE(out.kind, ExportOutcome::Failed);
    QVERIFY2(out.message.contains(u"文件夹"_s), qPrintable(out.message));
    QVERIFY2(out.message.contains(QDir::toNativeSeparators(path())), qPrintable(out.message));
    QVERIFY(QFileInfo(path()).isDir());
}

// The tests need no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestExportFile)
#include "test_export_file.moc"
