// The command line, read before any window exists.
#include "command_line.h"

#include <QTest>

using namespace Qt::StringLiterals;
using command_line::Action;

// Needed so that Action can serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(command_line::Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpNamesEveryOption();
};

void TestCommandLine::parse_data()
{
    // The arguments leave out the program's name; parse() puts /usr/bin/qinghe in front of them.
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("dataDir");
    // Compared only for Action::Run.
    QTest::addColumn<QStringList>("forQt");  // after the program's name
    // Checked only for Action::Refuse, as text that the error message must contain.
    QTest::addColumn<QString>("errorNames");

    const QStringList none;
    QTest::newRow("nothing") << none << Action::Run << QString() << none << QString();
    QTest::newRow("help") << QStringList {u"--help"_s} << Action::Help << QString() << none << QString();
    QTest::newRow("short help") << QStringList {u"-h"_s} << Action::Help << QString() << none << QString();
    QTest::newRow("version") << QStringList {u"--version"_s} << Action::Version << QString() << none << QString();
    // Reading stops at --help, so an unknown option after it is never seen; the next row shows
    // that an unknown option before it is refused.
    QTest::newRow("help ends the reading")
        << QStringList {u"--help"_s, u"--bogus"_s} << Action::Help << QString() << none << QString();
    QTest::newRow("unknown before help") << QStringList {u"--bogus"_s, u"--help"_s} << Action::Refuse << QString()
                                         << none << u"--bogus"_s;
    QTest::newRow("data folder") << QStringList {u"--data-dir"_s, u"/srv/图书室"_s} << Action::Run << u"/srv/图书室"_s
                                 << none << QString();
    // After =, the rest of the argument is the value, space included.
    QTest::newRow("data folder after =") << QStringList {u"--data-dir=/srv/a b"_s} << Action::Run << u"/srv/a b"_s
                                         << none << QString();
    QTest::newRow("the last data folder counts") << QStringList {u"--data-dir"_s, u"/a"_s, u"--data-dir"_s, u"/b"_s}
                                                 << Action::Run << u"/b"_s << none << QString();
    // As getopt does: the argument after the option is its value, whatever it looks like.
    QTest::newRow("data folder that looks like an option")
        << QStringList {u"--data-dir"_s, u"--help"_s} << Action::Run << u"--help"_s << none << QString();
    // Both a missing value and an empty value after = are refused, with --data-dir named in the
    // error.
    QTest::newRow("data folder missing") << QStringList {u"--data-dir"_s} << Action::Refuse << QString() << none
                                         << u"--data-dir"_s;
    QTest::newRow("data folder empty") << QStringList {u"--data-dir="_s} << Action::Refuse << QString() << none
                                       << u"--data-dir"_s;
    QTest::newRow("a file") << QStringList {u"书籍批量录入.xls"_s} << Action::Refuse << QString() << none
                            << u"书籍批量录入.xls"_s;
    QTest::newRow("version with a value")
        << QStringList {u"--version=2"_s} << Action::Refuse << QString() << none << u"--version"_s;
    QTest::newRow("unknown short option") << QStringList {u"-x"_s} << Action::Refuse << QString() << none << u"-x"_s;
    // An empty argument is named in the error as the empty text between quotation marks.
    QTest::newRow("empty argument") << QStringList {QString()} << Action::Refuse << QString() << none << u"“”"_s;
    // Options that are not ours are passed on to Qt, each with its value and in their order, while
    // ours are taken out.
    QTest::newRow("Qt option beside ours")
        << QStringList {u"-style"_s, u"fusion"_s, u"--data-dir"_s, u"/x"_s} << Action::Run << u"/x"_s
        << QStringList {u"-style"_s, u"fusion"_s} << QString();
    // The two-dash form with = is rewritten as a one-dash option followed by its value as a
    // separate argument.
    QTest::newRow("Qt option with two dashes and =")
        << QStringList {u"--platform=offscreen"_s} << Action::Run << QString()
        << QStringList {u"-platform"_s, u"offscreen"_s} << QString();
    QTest::newRow("session restored by the desktop")
        << QStringList {u"-session"_s, u"10d2a7c"_s} << Action::Run << QString()
        << QStringList {u"-session"_s, u"10d2a7c"_s} << QString();
    QTest::newRow("Qt flag") << QStringList {u"-reverse"_s} << Action::Run << QString() << QStringList {u"-reverse"_s}
                             << QString();
    // A Qt option that needs a value refuses when none follows it.
    QTest::newRow("Qt option missing its value")
        << QStringList {u"-style"_s} << Action::Refuse << QString() << none << u"-style"_s;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, dataDir);
    QFETCH(QStringList, forQt);
    QFETCH(QString, errorNames);

    const command_line::Options options = command_line::parse(QStringList {u"/usr/bin/qinghe"_s} + arguments);
    QCOMPARE(options.action, action);
    QCOMPARE(options.dataDir, dataDir);
    // Only a run hands arguments to Qt, so only then are they compared.
    if (action == Action::Run) {
        // The program's name first, as QApplication expects it.
        QCOMPARE(options.qtArguments, QStringList {u"/usr/bin/qinghe"_s} + forQt);
    }
    if (action == Action::Refuse) {
        // contains() lets the error wrap the names in its own wording.
        QVERIFY2(options.error.contains(errorNames), qPrintable(options.error));
    } else {
        // Help and Version come with an empty error, just as Run does.
        QVERIFY(options.error.isEmpty());
    }
}

void TestCommandLine::helpNamesEveryOption()
{
    const QString usage = command_line::usage();
    QVERIFY(usage.startsWith(u"用法：qinghe [选项]\n"_s));
    // QINGHE_DATA_DIR is an environment variable, not an option, yet the usage text must still
    // mention it.
    for (const QString& option : {u"--help"_s, u"--version"_s, u"--data-dir DIR"_s, u"QINGHE_DATA_DIR"_s}) {
        QVERIFY2(usage.contains(option), qPrintable(option));
    }
}

// The command line is read before any window exists, so a core application is all the test needs.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
