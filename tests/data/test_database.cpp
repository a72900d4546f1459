// Opening, creating, refusing and upgrading the library's database file.
#include "data/database.h"
#include "data/schema.h"
#include "data/settings.h"
#include "library_fixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testing::DataFolder;

namespace {

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList columnsOf(data::Connection& db, const QString& table)
{
    QStringList result;
    // PRAGMA takes no bound values; the table names are the test's own.
    data::Statement statement = db.prepare(u"PRAGMA table_info(\"%1\")"_s.arg(table));
    while (statement.step()) {
        result << statement.text(1) + u' ' + statement.text(2);
    }
    return result;
}

void setPassword(const QString& dataDir, const QString& password)
{
    QSettings ini(dataDir + u"/青禾文库.ini"_s, QSettings::IniFormat);
    ini.setValue(u"database/password"_s, password);
    ini.sync();
}

// Turns a file back into version 1: the tables without the indexes.
void makeVersionOne(data::Connection& db)
{
    for (const QString& name : testing::Seeder(db).column(
             u"SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"_s)) {
        db.exec(u"DROP INDEX \"%1\""_s.arg(name));
    }
    db.exec(u"PRAGMA user_version = 1"_s);
}

// Every file of a folder, by name, with its contents' hash.
QMap<QString, QByteArray> folderState(const QString& dir)
{
    QMap<QString, QByteArray> state;
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        state.insert(file.fileName(), fileHash(file.filePath()));
    }
    return state;
}

QString databaseIn(const DataFolder& folder)
{
    return folder.file(u"青禾文库.db"_s);
}

// A library with one reader, 张三, made and closed; `change` runs on it
// before it closes.
void makeLibrary(const DataFolder& folder, const std::function<void(data::Connection&)>& change = {})
{
    auto library = data::openLibrary(folder.path(), testing::configDir());
    testing::Seeder(*library.db).reader(1, u"A0001"_s, u"张三"_s);
    if (change) {
        change(*library.db);
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the test's file");
    }
}

void copySettings(const DataFolder& folder)
{
    const QString ini = folder.file(u"青禾文库.ini"_s);
    QFile::copy(testing::configDir() + u"/青禾文库.ini"_s, ini);
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The file and its write-ahead log as a program killed while it ran leaves
// them: copied while the connection that wrote the log is still open.
void leaveLogOf(const DataFolder& folder, const std::function<void(data::Connection&)>& write)
{
    DataFolder running;
    makeLibrary(running, [&](data::Connection& db) {
        write(db);
        for (const QString& name : {u"青禾文库.db"_s, u"青禾文库.db-wal"_s, u"青禾文库.ini"_s}) {
            if (!QFile::copy(running.file(name), folder.file(name))) {
                qFatal("cannot copy the running library");
            }
        }
    });
}

enum class Odd {
    Library,               // a library as the program leaves it
    Garbage,               // bytes of no database
    PlainSqlite,           // a database without encryption
    ZeroBytes,             // a file that lost its contents
    NoTable,               // a keyed file without a single table
    NewerRollbackJournal,  // a newer build's file, in rollback-journal mode
    NewerInLog,            // a newer build's version, still in a log left beside the file
    LogLeft,               // a killed program's log, holding its last writes
    FirstPageBesideLog,    // the file's first page only, its whole library in a log left beside it
    NegativeVersion,
    TableMissing,
    CutShort,     // a file that lost its second half
    SharedCards,  // version 1, in which two readers may share a card
    Older,        // version 1
};

void makeOddFile(Odd odd, const DataFolder& folder)
{
    const QString db = databaseIn(folder);
    switch (odd) {
    case Odd::Library: makeLibrary(folder); break;
    case Odd::Garbage: writeFile(db, QByteArray(8192, 'x')); break;
    case Odd::PlainSqlite: writeFile(db, QByteArray("SQLite format 3\0", 16).append(QByteArray(4080, '\0'))); break;
    case Odd::ZeroBytes: writeFile(db, {}); break;
    case Odd::NoTable: {
        writeFile(db, {});
        auto connection = data::Connection::open(db, u"61847013368"_s);
        connection->exec(u"CREATE TABLE 临时 (a)"_s);
        connection->exec(u"DROP TABLE 临时"_s);
        break;
    }
    case Odd::NewerRollbackJournal:
        makeLibrary(folder, [](data::Connection& c) {
            c.exec(u"PRAGMA journal_mode = DELETE"_s);
            c.exec(u"PRAGMA user_version = 99"_s);
        });
        break;
    case Odd::NewerInLog: leaveLogOf(folder, [](data::Connection& c) { c.exec(u"PRAGMA user_version = 99"_s); }); break;
    case Odd::LogLeft:
        leaveLogOf(folder, [](data::Connection& c) { c.exec(u"UPDATE 用户数据 SET 姓名 = '张三'"_s); });
        break;
    case Odd::FirstPageBesideLog: {
        // As a program that built its library in place was left when it was
        // killed before the log reached the file: switching to write-ahead
        // mode wrote the first page, the tables are in the log.
        DataFolder running;
        writeFile(databaseIn(running), {});
        auto connection = data::Connection::open(databaseIn(running), u"61847013368"_s);
        data::ensureSchema(*connection);
        testing::Seeder(*connection).reader(1, u"A0001"_s, u"张三"_s);
        QFile::copy(databaseIn(running), db);
        QFile::copy(databaseIn(running) + u"-wal"_s, db + u"-wal"_s);
        if (QFileInfo(db).size() > 1024) {
            qFatal("the log reached the file");
        }
        break;
    }
    case Odd::NegativeVersion:
        makeLibrary(folder, [](data::Connection& c) { c.exec(u"PRAGMA user_version = -1"_s); });
        break;
    case Odd::TableMissing: makeLibrary(folder, [](data::Connection& c) { c.exec(u"DROP TABLE 借阅记录"_s); }); break;
    case Odd::CutShort: {
        makeLibrary(folder, [](data::Connection& c) {
            c.transaction([&] {
                for (int i = 2; i <= 300; ++i) {
                    testing::Seeder(c).reader(i, u"C%1"_s.arg(i, 4, 10, QChar(u'0')), u"李四"_s);
                }
            });
        });
        QFile file(db);
        file.resize(file.size() / 2);
        break;
    }
    case Odd::SharedCards:
        makeLibrary(folder, [](data::Connection& c) {
            makeVersionOne(c);
            testing::Seeder seed(c);
            seed.reader(2, u"B0002"_s);
            seed.reader(3, u"A0001"_s);
            seed.reader(4, u"B0002"_s);
            seed.reader(5, u"B0002"_s);
        });
        break;
    case Odd::Older: makeLibrary(folder, makeVersionOne); break;
    }
    if (!QFile::exists(folder.file(u"青禾文库.ini"_s))) {
        copySettings(folder);
    }
}

// Runs the test program as another user, so that permissions bind even when
// the tests run as the superuser, who reads and writes whatever they say.
// It opens the library of `dir` and prints "opened" or the message.
std::optional<QString> openAsOtherUser(const QString& dir)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QINGHE_TEST_OPEN_LIBRARY"_s, dir);
    child.setProcessEnvironment(environment);
    child.start(u"setpriv"_s,
                {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, QCoreApplication::applicationFilePath()});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

// Opens the library of `dir` in this program; "opened" or the message.
QString openHere(const QString& dir)
{
    try {
        data::openLibrary(dir, testing::configDir());
        return u"opened"_s;
    } catch (const data::DbError& error) {
        return error.message();
    }
}

void giveToOtherUser(const QString& dir)
{
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QVERIFY(::chown(QFile::encodeName(file.filePath()).constData(), 65534, 65534) == 0);
    }
    QVERIFY(::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
}

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The files of a folder that someone besides their owner may read or write.
QStringList openToOthers(const QString& dir)
{
    QStringList open;
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.permissions() & kOthers) {
            open << file.fileName();
        }
    }
    return open;
}

// The umask of a user who lets everyone read what they make, for as long as
// it lives.
class ReadableByAll {
public:
    ReadableByAll() : old_(::umask(022)) { }
    ~ReadableByAll() { ::umask(old_); }

private:
    mode_t old_;
};

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesTablesAndSettings();
    void reopensWithThePassword();
    void oddFilesAreToldAndLeftAsTheyWere_data();
    void oddFilesAreToldAndLeftAsTheyWere();
    void readOnlyFileOrFolderIsRefused_data();
    void readOnlyFileOrFolderIsRefused();
    void upgradesOlderVersion();
    void cardsAreUniqueInTheFile();
    void bindsTextAsData();
    void transactionRollsBackOnFailure();
    void secondProgramOnOneFolderIsRefused();
    void lockOfKilledProgramDoesNotBlock();
    void settingsAreOwnerOnlyFromTheFirstByte();
    void everyFileIsOwnerOnly();
    void stoppedFirstStartLeavesNoHalfLibrary();
    void pauseOutsideItsRangeIsNamed_data();
    void pauseOutsideItsRangeIsNamed();
    void engineFailuresSpeakChinese_data();
    void engineFailuresSpeakChinese();
};

void TestDatabase::firstStartCreatesTablesAndSettings()
{
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), testing::configDir());
    QVERIFY(QFile::exists(folder.file(u"青禾文库.db"_s)));
    QVERIFY(QFile::exists(folder.file(u"青禾文库.ini"_s)));
    QCOMPARE(QFile::permissions(folder.file(u"青禾文库.ini"_s)) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(library.settings.password, u"61847013368"_s);
    QCOMPARE(library.settings.pauseMs, 1000);

    data::Connection& db = *library.db;
    QCOMPARE(
        columnsOf(db, u"图书目录"_s),
        QStringList({u"ID INTEGER"_s, u"序号 INTEGER"_s, u"条形码 TEXT"_s, u"书名 TEXT"_s, u"金额 TEXT"_s,
                     u"所有者 TEXT"_s, u"录入日期 DATE"_s, u"出借时间 DATE"_s, u"阅览证 TEXT"_s, u"入库时间 DATE"_s}));
    QCOMPARE(columnsOf(db, u"用户数据"_s),
             QStringList({u"ID INTEGER"_s, u"序号 INTEGER"_s, u"阅览证 TEXT"_s, u"姓名 TEXT"_s, u"性别 TEXT"_s,
                          u"联系电话 TEXT"_s, u"地址 TEXT"_s}));
    QCOMPARE(columnsOf(db, u"借阅记录"_s), QStringList({u"ID INTEGER"_s, u"阅览证 TEXT"_s, u"条形码 TEXT"_s,
                                                        u"出借时间 DATE"_s, u"入库时间 DATE"_s, u"书藉ID INTEGER"_s}));
    QCOMPARE(db.scalar(u"PRAGMA user_version"_s).toInt(), data::kSchemaVersion);
    const QStringList indexes = testing::Seeder(db).column(
        u"SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s);
    QCOMPARE(indexes.size(), 10);
    QVERIFY(indexes.contains(u"用户数据_阅览证"_s));
    QVERIFY(indexes.contains(u"借阅记录_入库早于出借"_s));

    // The file is encrypted: nothing of the plain SQLite header is readable.
    QFile file(folder.file(u"青禾文库.db"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QByteArray("CREATE TABLE")));
}

void TestDatabase::reopensWithThePassword()
{
    DataFolder folder;
    {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        testing::Seeder(*library.db).book(1, u"9787111"_s, u"《书》"_s);
    }
    auto again = data::openLibrary(folder.path(), testing::configDir());
    QCOMPARE(testing::Seeder(*again.db).count(u"图书目录"_s), 1);
}

void TestDatabase::oddFilesAreToldAndLeftAsTheyWere_data()
{
    QTest::addColumn<int>("odd");
    QTest::addColumn<QString>("password");  // empty: the right one
    QTest::addColumn<QStringList>("said");  // what the message says, beside the file's name
    QTest::addColumn<bool>("opens");

    const QStringList damaged {u"已经损坏"_s, u"用备份的副本替换它"_s};
    QTest::newRow("wrong password") << int(Odd::Library) << u"12345678901"_s << QStringList {u"密码不正确"_s} << false;
    QTest::newRow("garbage") << int(Odd::Garbage) << QString()
                             << QStringList {u"密码不正确，或者文件不是本程序的数据库"_s} << false;
    QTest::newRow("plain sqlite") << int(Odd::PlainSqlite) << QString() << QStringList {u"未加密"_s} << false;
    QTest::newRow("zero bytes") << int(Odd::ZeroBytes) << QString()
                                << QStringList {u"空文件（0 字节）"_s, u"用备份的副本替换它"_s, u"删除或移走这个文件"_s}
                                << false;
    QTest::newRow("no table") << int(Odd::NoTable) << QString()
                              << QStringList {u"没有任何表"_s, u"用备份的副本替换它"_s, u"删除或移走这个文件"_s}
                              << false;
    QTest::newRow("newer, rollback journal")
        << int(Odd::NewerRollbackJournal) << QString() << QStringList {u"更新版本"_s, u"版本 99"_s} << false;
    QTest::newRow("newer, in a log left beside the file")
        << int(Odd::NewerInLog) << QString() << QStringList {u"更新版本"_s, u"版本 99"_s} << false;
    QTest::newRow("wrong password, a log left beside the file")
        << int(Odd::LogLeft) << u"12345678901"_s << QStringList {u"密码不正确"_s} << false;
    QTest::newRow("negative version") << int(Odd::NegativeVersion) << QString() << damaged + QStringList {u"-1"_s}
                                      << false;
    QTest::newRow("a table missing") << int(Odd::TableMissing) << QString()
                                     << damaged + QStringList {u"缺少表“借阅记录”"_s} << false;
    QTest::newRow("cut short") << int(Odd::CutShort) << QString() << damaged << false;
    QTest::newRow("older, two readers share a card")
        << int(Odd::SharedCards) << QString()
        << QStringList {u"需要升级"_s, u"“A0001”（2 人）、“B0002”（3 人）。"_s, u"文件保持原样"_s} << false;
    QTest::newRow("a log left by a killed program") << int(Odd::LogLeft) << QString() << QStringList() << true;
    QTest::newRow("first page only, the library in a log left beside it")
        << int(Odd::FirstPageBesideLog) << QString() << QStringList() << true;
    QTest::newRow("older") << int(Odd::Older) << QString() << QStringList() << true;
}

// Every row starts from a data folder holding the settings and the odd file;
// a refused file, and every file beside it, stays byte for byte as it was.
void TestDatabase::oddFilesAreToldAndLeftAsTheyWere()
{
    QFETCH(int, odd);
    QFETCH(QString, password);
    QFETCH(QStringList, said);
    QFETCH(bool, opens);

    DataFolder folder;
    makeOddFile(Odd(odd), folder);
    if (!password.isEmpty()) {
        setPassword(folder.path(), password);
    }
    const QMap<QString, QByteArray> before = folderState(folder.path());
    const QString db = folder.file(u"青禾文库.db"_s);
    if (opens) {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        QCOMPARE(testing::Seeder(*library.db).column(u"SELECT 姓名 FROM 用户数据"_s), QStringList {u"张三"_s});
        QCOMPARE(library.db->scalar(u"PRAGMA user_version"_s).toInt(), data::kSchemaVersion);
        return;
    }
    try {
        data::openLibrary(folder.path(), testing::configDir());
        QFAIL("the file opened");
    } catch (const data::DbError& error) {
        QVERIFY2(error.message().contains(u"“%1”"_s.arg(db)), qPrintable(error.message()));
        for (const QString& words : said) {
            QVERIFY2(error.message().contains(words), qPrintable(error.message()));
        }
        // No password is ever shown, the right one or a wrong one.
        QVERIFY(!error.message().contains(u"61847013368"_s));
        QVERIFY(password.isEmpty() || !error.message().contains(password));
    }
    QCOMPARE(folderState(folder.path()), before);
}

void TestDatabase::readOnlyFileOrFolderIsRefused_data()
{
    QTest::addColumn<bool>("folder");  // the folder is read-only, else the database file
    QTest::addColumn<QString>("said");

    QTest::newRow("file") << false << u"只能读取、不能写入"_s;
    QTest::newRow("folder") << true << u"写入权限"_s;
}

// Refused at start, naming what cannot be written, rather than failing at
// the first lend. The superuser writes whatever the permissions say: run as
// root, the library is opened by the test program run as user nobody.
void TestDatabase::readOnlyFileOrFolderIsRefused()
{
    QFETCH(bool, folder);
    QFETCH(QString, said);

    DataFolder data;
    makeLibrary(data);
    const QString readOnly = folder ? data.path() : databaseIn(data);
    const QMap<QString, QByteArray> before = folderState(data.path());
    const auto permissions = QFile::permissions(readOnly);
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString opened;
    if (::geteuid() == 0) {
        giveToOtherUser(data.path());
        const std::optional<QString> outcome = openAsOtherUser(data.path());
        if (!outcome) {
            QFile::setPermissions(readOnly, permissions);
            QSKIP("cannot run the test program as user nobody (setpriv)");
        }
        opened = *outcome;
    } else {
        opened = openHere(data.path());
    }
    QVERIFY(QFile::setPermissions(readOnly, permissions));
    QVERIFY2(opened.contains(u"“%1”"_s.arg(readOnly)), qPrintable(opened));
    QVERIFY2(opened.contains(said), qPrintable(opened));
    QCOMPARE(folderState(data.path()), before);
}

void TestDatabase::upgradesOlderVersion()
{
    DataFolder folder;
    {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        data::Connection& db = *library.db;
        makeVersionOne(db);
        testing::Seeder(db).reader(1, u"A0001"_s, u"张三"_s);
    }
    auto library = data::openLibrary(folder.path(), testing::configDir());
    QCOMPARE(library.db->scalar(u"PRAGMA user_version"_s).toInt(), data::kSchemaVersion);
    QCOMPARE(
        library.db->scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"_s)
            .toInt(),
        10);
    QCOMPARE(testing::Seeder(*library.db).column(u"SELECT 姓名 FROM 用户数据"_s), QStringList {u"张三"_s});
}

void TestDatabase::cardsAreUniqueInTheFile()
{
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), testing::configDir());
    testing::Seeder seed(*library.db);
    seed.reader(1, u"A0001"_s);
    QVERIFY_THROWS_EXCEPTION(data::DbError, seed.reader(2, u"A0001"_s));
    // Cards compare without regard to case, as the librarians' checks do.
    QVERIFY_THROWS_EXCEPTION(data::DbError, seed.reader(2, u"a0001"_s));
    QCOMPARE(seed.count(u"用户数据"_s), 1);
}

void TestDatabase::bindsTextAsData()
{
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), testing::configDir());
    testing::Seeder seed(*library.db);
    const QString tricky = u"a'b\"c%d_e\\f'); DROP TABLE 图书目录; --"_s;
    seed.book(1, tricky, u"《"_s + tricky + u"》"_s);
    QCOMPARE(seed.column(u"SELECT 书名 FROM 图书目录 WHERE 条形码 = ?"_s, {tricky}),
             QStringList {u"《"_s + tricky + u"》"_s});
}

void TestDatabase::transactionRollsBackOnFailure()
{
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), testing::configDir());
    data::Connection& db = *library.db;
    testing::Seeder seed(db);
    seed.reader(1, u"A0001"_s);
    QVERIFY_THROWS_EXCEPTION(data::DbError, db.transaction([&] {
        seed.reader(2, u"B0002"_s);
        seed.reader(3, u"A0001"_s);  // refused by the unique index
    }));
    QCOMPARE(seed.count(u"用户数据"_s), 1);
    // The connection is usable afterwards.
    seed.reader(2, u"B0002"_s);
    QCOMPARE(seed.count(u"用户数据"_s), 2);
}

void TestDatabase::secondProgramOnOneFolderIsRefused()
{
    DataFolder folder;
    {
        auto first = data::openLibrary(folder.path(), testing::configDir());
        testing::Seeder(*first.db).book(1, u"9787111"_s, u"《书》"_s);
        const QByteArray before = fileHash(folder.file(u"青禾文库.db"_s));
        try {
            data::openLibrary(folder.path(), testing::configDir());
            QFAIL("a second program opened the folder");
        } catch (const data::DbError& error) {
            QVERIFY2(error.message().contains(u"已经在运行"_s), qPrintable(error.message()));
            QVERIFY(error.message().contains(folder.path()));
        }
        QCOMPARE(fileHash(folder.file(u"青禾文库.db"_s)), before);
        QCOMPARE(testing::Seeder(*first.db).count(u"图书目录"_s), 1);  // the first goes on
    }
    // Once the first has ended, the folder opens again.
    auto again = data::openLibrary(folder.path(), testing::configDir());
    QCOMPARE(testing::Seeder(*again.db).count(u"图书目录"_s), 1);
}

// A program killed while it ran leaves its lock file behind; the next start
// must not take it for a running program.
void TestDatabase::lockOfKilledProgramDoesNotBlock()
{
    DataFolder folder;
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QINGHE_TEST_HOLD_LIBRARY"_s, folder.path());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readAll().trimmed(), QByteArray("holding"));
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::openLibrary(folder.path(), testing::configDir()));
    holder.kill();
    QVERIFY(holder.waitForFinished(20000));
    QVERIFY(QFile::exists(folder.file(u"青禾文库.lock"_s)));

    auto library = data::openLibrary(folder.path(), testing::configDir());
    QVERIFY(library.db);
}

void TestDatabase::settingsAreOwnerOnlyFromTheFirstByte()
{
    // The template in the source tree may well be readable by all; the copy
    // holds the password and must never be, not even while it is written.
    DataFolder templates;
    QVERIFY(QFile::copy(testing::configDir() + u"/青禾文库.ini"_s, templates.file(u"青禾文库.ini"_s)));
    QVERIFY(QFile::setPermissions(templates.file(u"青禾文库.ini"_s), QFileDevice::Permissions(0x6644)));
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), templates.path());
    QCOMPARE(QFile::permissions(folder.file(u"青禾文库.ini"_s)) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(library.settings.password, u"61847013368"_s);
}

// Whatever the user's umask, nothing the program makes in the data folder
// is open to others: not the database, its log and index, the settings or
// the lock. (The import templates and the export workbook are made
// owner-only by the spreadsheet code, and tested there.)
void TestDatabase::everyFileIsOwnerOnly()
{
    const ReadableByAll umask;
    DataFolder folder;
    {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        testing::Seeder(*library.db).reader(1, u"A0001"_s, u"张三"_s);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({u"青禾文库.db"_s, u"青禾文库.db-shm"_s, u"青禾文库.db-wal"_s, u"青禾文库.ini"_s,
                              u"青禾文库.lock"_s}));
        QCOMPARE(openToOthers(folder.path()), QStringList());
    }
    // A library that an earlier start left readable by others is made
    // owner-only like the settings that hold its password.
    QVERIFY(QFile::setPermissions(databaseIn(folder), QFileDevice::Permissions(0x6644)));
    auto library = data::openLibrary(folder.path(), testing::configDir());
    testing::Seeder(*library.db).reader(2, u"B0002"_s, u"李四"_s);
    QCOMPARE(openToOthers(folder.path()), QStringList());
}

// A first start stopped at any moment leaves either no library or a whole
// one, owner-only; the next start opens the folder.
void TestDatabase::stoppedFirstStartLeavesNoHalfLibrary()
{
    const ReadableByAll umask;
    auto startHolding = [](QProcess& program, const QString& dir) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QINGHE_TEST_HOLD_LIBRARY"_s, dir);
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
    };
    // How long a whole first start takes here, with the program's own start.
    QElapsedTimer timer;
    {
        DataFolder folder;
        QProcess program;
        timer.start();
        startHolding(program, folder.path());
        QVERIFY(program.waitForReadyRead(20000));
        program.kill();
        program.waitForFinished(20000);
    }
    const qint64 whole = timer.elapsed();
    // What a start stopped while building leaves: the file under its
    // building name, and the journal of its first write.
    {
        DataFolder folder;
        copySettings(folder);
        writeFile(folder.file(u"青禾文库.db.new"_s), QByteArray(1024, 'x'));
        writeFile(folder.file(u"青禾文库.db.new-journal"_s), QByteArray(512, 'y'));
        auto library = data::openLibrary(folder.path(), testing::configDir());
        QCOMPARE(testing::Seeder(*library.db).count(u"借阅记录"_s), 0);
        QCOMPARE(QDir(folder.path()).entryList({u"*.new*"_s}, QDir::Files), QStringList());
    }
    constexpr int kStops = 16;
    int wholeLibraries = 0;
    for (int stop = 0; stop < kStops; ++stop) {
        DataFolder folder;
        QProcess program;
        startHolding(program, folder.path());
        QTest::qSleep(int(whole * stop / kStops));
        program.kill();
        QVERIFY(program.waitForFinished(20000));
        QVERIFY2(openToOthers(folder.path()).isEmpty(), qPrintable(openToOthers(folder.path()).join(u' ')));
        const bool made = QFile::exists(databaseIn(folder));
        auto library = data::openLibrary(folder.path(), testing::configDir());
        QCOMPARE(testing::Seeder(*library.db).count(u"借阅记录"_s), 0);
        QCOMPARE(QDir(folder.path()).entryList({u"*.new*"_s}, QDir::Files), QStringList());
        wholeLibraries += made;
    }
    qInfo("%d of %d stopped first starts had made their library, in %lld ms each", wholeLibraries, kStops, whole);
}

void TestDatabase::pauseOutsideItsRangeIsNamed_data()
{
    QTest::addColumn<QString>("setting");  // empty: no pauseMs at all
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("named");

    QTest::newRow("absent") << QString() << 1000 << false;
    QTest::newRow("none") << u"0"_s << 0 << false;
    QTest::newRow("longest") << u"10000"_s << 10000 << false;
    QTest::newRow("a millisecond too long") << u"10001"_s << 1000 << true;
    QTest::newRow("largest int") << u"2147483647"_s << 1000 << true;
    QTest::newRow("negative") << u"-1"_s << 1000 << true;
    QTest::newRow("no number") << u"一秒"_s << 1000 << true;
}

void TestDatabase::pauseOutsideItsRangeIsNamed()
{
    QFETCH(QString, setting);
    QFETCH(int, pause);
    QFETCH(bool, named);

    DataFolder folder;
    copySettings(folder);
    const QString ini = folder.file(u"青禾文库.ini"_s);
    {
        QSettings settings(ini, QSettings::IniFormat);
        if (setting.isEmpty()) {
            settings.remove(u"desk/pauseMs"_s);
        } else {
            settings.setValue(u"desk/pauseMs"_s, setting);
        }
    }
    const data::Settings settings = data::loadSettings(folder.path(), testing::configDir());
    QCOMPARE(settings.pauseMs, pause);
    QCOMPARE(settings.notices.size(), named ? 1 : 0);
    if (named) {
        for (const QString& words :
             {u"“%1”"_s.arg(ini), u"pauseMs=%1"_s.arg(setting), u"0 到 10000"_s, u"默认的 1000 毫秒"_s}) {
            QVERIFY2(settings.notices[0].contains(words), qPrintable(settings.notices[0]));
        }
    }
}

void TestDatabase::engineFailuresSpeakChinese_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sentence");  // what the librarian reads first
    QTest::addColumn<QString>("details");   // the engine's own words, kept for whoever helps

    QTest::newRow("read-only") << u"PRAGMA query_only = 1; INSERT INTO 用户数据 (序号, 阅览证) VALUES (1, 'A0001')"_s
                               << u"数据库文件只能读取、不能写入"_s << u"readonly"_s;
    QTest::newRow("plain error keeps the engine's words")
        << u"SELECT * FROM 没有的表"_s << u"准备语句失败"_s << u"no such table"_s;
}

void TestDatabase::engineFailuresSpeakChinese()
{
    QFETCH(QString, statement);
    QFETCH(QString, sentence);
    QFETCH(QString, details);
    DataFolder folder;
    auto library = data::openLibrary(folder.path(), testing::configDir());
    try {
        for (const QString& part : statement.split(u"; "_s)) {
            library.db->exec(part);
        }
        QFAIL("the statement ran");
    } catch (const data::DbError& error) {
        QVERIFY2(error.message().startsWith(sentence), qPrintable(error.message()));
        QVERIFY2(error.message().contains(details), qPrintable(error.message()));
    }
}

// Run with QINGHE_TEST_HOLD_LIBRARY set, the test program holds that folder's
// library until it is killed: a program that dies while running, or is
// stopped while it starts.
int main(int argc, char** argv)
{
    // Run with QINGHE_TEST_OPEN_LIBRARY set, it opens that folder's library
    // and prints "opened" or the message: a start as another user.
    const QString open = qEnvironmentVariable("QINGHE_TEST_OPEN_LIBRARY");
    if (!open.isEmpty()) {
        QCoreApplication app(argc, argv);
        printf("%s\n", openHere(open).toUtf8().constData());
        return 0;
    }
    const QString hold = qEnvironmentVariable("QINGHE_TEST_HOLD_LIBRARY");
    if (!hold.isEmpty()) {
        QCoreApplication app(argc, argv);
        auto library = data::openLibrary(hold, testing::configDir());
        printf("holding\n");
        fflush(stdout);
        QThread::sleep(600);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database.moc"
