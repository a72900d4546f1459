// Opening, creating, refusing and upgrading the library's database file.
#include "data/database.h"
#include "data/schema.h"
#include "data/settings.h"
#include "library_fixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <QSettings>
#include <QTest>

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

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesTablesAndSettings();
    void reopensWithThePassword();
    void refusesAndKeepsFile_data();
    void refusesAndKeepsFile();
    void upgradesOlderVersion();
    void failedUpgradeLeavesFileAsItWas();
    void refusesNewerVersion();
    void cardsAreUniqueInTheFile();
    void bindsTextAsData();
    void transactionRollsBackOnFailure();
    void secondProgramOnOneFolderIsRefused();
    void lockOfKilledProgramDoesNotBlock();
    void settingsAreOwnerOnlyFromTheFirstByte();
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
    QCOMPARE(indexes.size(), 9);
    QVERIFY(indexes.contains(u"用户数据_阅览证"_s));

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

void TestDatabase::refusesAndKeepsFile_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: a real database made with the right password
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");

    QTest::newRow("wrong password") << QByteArray() << u"12345678901"_s << u"密码不正确"_s;
    QTest::newRow("garbage") << QByteArray(8192, 'x') << u"61847013368"_s
                             << u"密码不正确，或者文件不是本程序的数据库"_s;
    QTest::newRow("plain sqlite") << QByteArray("SQLite format 3\0", 16).append(QByteArray(4080, '\0'))
                                  << u"61847013368"_s << u"未加密"_s;
}

void TestDatabase::refusesAndKeepsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(QString, reason);

    DataFolder folder;
    const QString db = folder.file(u"青禾文库.db"_s);
    if (content.isEmpty()) {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        testing::Seeder(*library.db).reader(1, u"A0001"_s, u"张三"_s);
    } else {
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (!QFile::exists(folder.file(u"青禾文库.ini"_s))) {
        QVERIFY(QFile::copy(testing::configDir() + u"/青禾文库.ini"_s, folder.file(u"青禾文库.ini"_s)));
        QFile::setPermissions(folder.file(u"青禾文库.ini"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    setPassword(folder.path(), password);
    const QByteArray before = fileHash(db);

    try {
        data::openLibrary(folder.path(), testing::configDir());
        QFAIL("the file opened");
    } catch (const data::DbError& error) {
        QVERIFY2(error.message().contains(db), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        QVERIFY(!error.message().contains(password));
    }
    QCOMPARE(fileHash(db), before);
    QVERIFY(!QFile::exists(db + u"-journal"_s));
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
        9);
    QCOMPARE(testing::Seeder(*library.db).column(u"SELECT 姓名 FROM 用户数据"_s), QStringList {u"张三"_s});
}

void TestDatabase::failedUpgradeLeavesFileAsItWas()
{
    DataFolder folder;
    {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        data::Connection& db = *library.db;
        makeVersionOne(db);
        // Two readers share a card: the unique index of version 2 cannot be made.
        testing::Seeder(db).reader(1, u"A0001"_s, u"张三"_s);
        testing::Seeder(db).reader(2, u"A0001"_s, u"李四"_s);
    }
    const QByteArray before = fileHash(folder.file(u"青禾文库.db"_s));
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::openLibrary(folder.path(), testing::configDir()));
    QCOMPARE(fileHash(folder.file(u"青禾文库.db"_s)), before);
}

void TestDatabase::refusesNewerVersion()
{
    DataFolder folder;
    {
        auto library = data::openLibrary(folder.path(), testing::configDir());
        library.db->exec(u"PRAGMA user_version = 99"_s);
    }
    try {
        data::openLibrary(folder.path(), testing::configDir());
        QFAIL("a file of a newer build opened");
    } catch (const data::DbError& error) {
        QVERIFY(error.message().contains(u"更新版本"_s));
    }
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

void TestDatabase::engineFailuresSpeakChinese_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sentence");   // what the librarian reads first
    QTest::addColumn<QString>("details");    // the engine's own words, kept for whoever helps

    QTest::newRow("read-only") << u"PRAGMA query_only = 1; INSERT INTO 用户数据 (序号, 阅览证) VALUES (1, 'A0001')"_s
                               << u"数据库文件只能读取、不能写入"_s << u"readonly"_s;
    QTest::newRow("plain error keeps the engine's words") << u"SELECT * FROM 没有的表"_s << u"准备语句失败"_s
                                                           << u"no such table"_s;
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
// library until it is killed: a program that dies while running.
int main(int argc, char** argv)
{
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
