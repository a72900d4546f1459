// Where the program finds its own files, and where it keeps the library's:
// from the build tree beside the executable, installed in the user's data
// folder, never beside an installed executable.
#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets an environment variable (or unsets it, for a null value) for as long
// as it lives.
class Environment {
public:
    Environment(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value.toUtf8());
        }
    }
    ~Environment()
    {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A home, a build tree with the template beside the executable, and an
// installed program under a prefix.
struct Machine {
    Machine()
    {
        touch(buildExe() + u"/青禾文库.ini"_s);
        touch(root.filePath(u"usr/share/qinghe/青禾文库.ini"_s));
        QDir().mkpath(installedExe());
        QDir().mkpath(home());
    }
    QString home() const { return root.filePath(u"home"_s); }
    QString buildExe() const { return root.filePath(u"build/src"_s); }
    QString installedExe() const { return root.filePath(u"usr/bin"_s); }
    QTemporaryDir root;
};

}  // namespace

class TestFolders : public QObject {
    Q_OBJECT

private slots:
    void programFiles_data();
    void programFiles();
    void dataFolder_data();
    void dataFolder();
    void relativeFolderIsMadeAbsolute();
};

void TestFolders::programFiles_data()
{
    QTest::addColumn<QString>("exe");       // the executable's folder, in the machine
    QTest::addColumn<QString>("expected");  // the program's files, in the machine

    QTest::newRow("build tree") << u"build/src"_s << u"build/src"_s;
    QTest::newRow("installed") << u"usr/bin"_s << u"usr/share/qinghe"_s;
    // A share/qinghe of something else, without the template, is not ours.
    QTest::newRow("other program's share folder") << u"opt/bin"_s << u"opt/bin"_s;
}

void TestFolders::programFiles()
{
    QFETCH(QString, exe);
    QFETCH(QString, expected);

    Machine machine;
    QDir().mkpath(machine.root.filePath(u"opt/share/qinghe"_s));
    QDir().mkpath(machine.root.filePath(exe));
    QCOMPARE(data::programFilesDirectory(machine.root.filePath(exe)), machine.root.filePath(expected));
}

void TestFolders::dataFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("option");       // --data-dir, in the machine
    QTest::addColumn<QString>("environment");  // QINGHE_DATA_DIR, in the machine
    QTest::addColumn<QString>("xdgDataHome");  // XDG_DATA_HOME, in the machine
    QTest::addColumn<QString>("expected");     // in the machine

    const QString none;
    QTest::newRow("build tree") << false << none << none << none << u"build/src"_s;
    QTest::newRow("installed") << true << none << none << none << u"home/.local/share/qinghe"_s;
    QTest::newRow("installed, XDG_DATA_HOME") << true << none << none << u"xdg"_s << u"xdg/qinghe"_s;
    QTest::newRow("environment, build tree") << false << none << u"env"_s << none << u"env"_s;
    QTest::newRow("environment, installed") << true << none << u"env"_s << u"xdg"_s << u"env"_s;
    QTest::newRow("option over environment") << true << u"opt"_s << u"env"_s << none << u"opt"_s;
    QTest::newRow("option, build tree") << false << u"opt"_s << none << none << u"opt"_s;
}

void TestFolders::dataFolder()
{
    QFETCH(bool, installed);
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, expected);

    Machine machine;
    auto inMachine = [&](const QString& path) { return path.isEmpty() ? QString() : machine.root.filePath(path); };
    Environment home("HOME", machine.home());
    Environment xdg("XDG_DATA_HOME", inMachine(xdgDataHome));
    Environment env("QINGHE_DATA_DIR", inMachine(environment));
    const QString exe = installed ? machine.installedExe() : machine.buildExe();
    const QStringList exeFolderBefore = QDir(exe).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString folder = data::dataDirectory(inMachine(option), exe);
    QCOMPARE(folder, machine.root.filePath(expected));
    QVERIFY(QFileInfo(folder).isDir());
    if (exe != folder) {
        QCOMPARE(QDir(exe).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), exeFolderBefore);
    }
}

void TestFolders::relativeFolderIsMadeAbsolute()
{
    Machine machine;
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(machine.root.path()));
    const QString folder = data::dataDirectory(u"图书室/数据"_s, machine.installedExe());
    QDir::setCurrent(cwd);
    QCOMPARE(folder, machine.root.filePath(u"图书室/数据"_s));
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(TestFolders)
#include "test_folders.moc"
