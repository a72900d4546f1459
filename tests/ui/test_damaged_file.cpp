// A library file with a damaged page, met by the window's lists as they read
// on while the user scrolls, and by the statements that follow.
#include "data/datacontrol.h"
#include "grids.h"
#include "window_fixture.h"

#include <QAction>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using testing::WindowFixture;

namespace {

constexpr int kCopies = 3000;
// What every message about the damage says: the file is damaged, and what to
// do about it.
const QString kDamaged = u"数据库文件已经损坏"_s;
const QString kRestore = u"用备份的副本替换它"_s;

// Drags the scroll bar to its end until the list has nothing more to read.
void scrollToEnd(Grid* grid)
{
    QScrollBar* bar = grid->verticalScrollBar();
    for (int i = 0; i < 1000 && grid->model()->canFetchMore({}); ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
}

int rowsShown(Grid* grid)
{
    return grid->dataControl()->rowCount();
}

}  // namespace

class TestDamagedFile : public QObject {
    Q_OBJECT

private slots:
    void listsThatMeetTheDamageSaySo();
    void laterFailuresCausedByTheDamageSaySo();
};

// 所有书籍 lists the copies in order of entry, the book grid the newest
// first: between them they show every copy but those on the damaged page,
// and each says that it ends short.
void TestDamagedFile::listsThatMeetTheDamageSaySo()
{
    WindowFixture f([](const QString& dir) { testing::damageCatalogue(dir, kCopies); });
    Form1& w = f.form();
    testing::ScriptedDesktop& desktop = f.desktop();

    w.jieyueqingkuang->trigger();
    testing::click(w.queryPage().Command11);
    Grid* all = w.queryPage().MSHFlexGrid4;
    QVERIFY(desktop.messages.isEmpty());  // the first screen reads well
    scrollToEnd(all);
    QTRY_COMPARE(desktop.messages.size(), 1);
    const int oldest = rowsShown(all);
    QVERIFY2(oldest > 256 && oldest < kCopies, qPrintable(QString::number(oldest)));
    QCOMPARE(all->TextMatrix(oldest, 0), testing::damagedCatalogueBarcode(oldest));
    for (const QString& said : {u"“查询结果”"_s, u"只列出了前 %1 行"_s.arg(oldest), u"不完整"_s, kDamaged, kRestore}) {
        QVERIFY2(desktop.messages[0].contains(said), qPrintable(desktop.messages[0]));
    }
    // The list does not read on, nor say it again, however far one scrolls.
    scrollToEnd(all);
    QTest::qWait(20);
    QCOMPARE(rowsShown(all), oldest);
    QCOMPARE(desktop.messages.size(), 1);

    w.tushuluru->trigger();
    Grid* books = w.bookPage().MSHFlexGrid1;
    scrollToEnd(books);
    QTRY_COMPARE(desktop.messages.size(), 2);
    const int newest = rowsShown(books);
    QVERIFY2(newest > 256 && newest < kCopies, qPrintable(QString::number(newest)));
    QCOMPARE(books->TextMatrix(newest, 0), QString::number(kCopies - newest + 1));
    for (const QString& said : {u"“图书目录”"_s, u"只列出了前 %1 行"_s.arg(newest), kDamaged, kRestore}) {
        QVERIFY2(desktop.messages[1].contains(said), qPrintable(desktop.messages[1]));
    }
    // Only the copies of the one damaged page are missing.
    const int missing = kCopies - oldest - newest;
    QVERIFY2(missing >= 1 && missing <= 10, qPrintable(QString::number(missing)));

    // A list that runs again reads up to the damage again and says so again.
    w.jieyueqingkuang->trigger();
    testing::click(w.queryPage().Command11);
    scrollToEnd(all);
    QTRY_COMPARE(desktop.messages.size(), 3);
    QCOMPARE(rowsShown(all), oldest);
}

// While a list holds its reading, the engine refuses every statement after
// the damaged page with a bare "SQL logic error"; those failures are the
// damage's too and say so.
void TestDamagedFile::laterFailuresCausedByTheDamageSaySo()
{
    WindowFixture f([](const QString& dir) { testing::damageCatalogue(dir, kCopies); });
    Form1& w = f.form();
    testing::ScriptedDesktop& desktop = f.desktop();
    // Where the damage lies: the first copy the list of all books cannot read.
    w.jieyueqingkuang->trigger();
    testing::click(w.queryPage().Command11);
    scrollToEnd(w.queryPage().MSHFlexGrid4);
    QTRY_COMPARE(desktop.messages.size(), 1);
    const QString damagedCopy = testing::damagedCatalogueBarcode(rowsShown(w.queryPage().MSHFlexGrid4) + 1);
    desktop.clear();

    // The book grid shows its first screen and holds its reading.
    w.tushuluru->trigger();
    QVERIFY(w.bookPage().Adodc1->canFetchMore({}));
    QLineEdit* barcode = w.bookPage().Text1[0];
    for (const QString& code : {damagedCopy, testing::damagedCatalogueBarcode(1), u"新书"_s}) {
        testing::fill(barcode, code);
        testing::pressEnter(barcode);
    }
    QCOMPARE(desktop.messages.size(), 3);
    for (const QString& message : desktop.messages) {
        QVERIFY2(message.contains(kDamaged) && message.contains(kRestore), qPrintable(message));
    }
    QVERIFY2(desktop.messages[1].contains(u"SQL logic error"_s), qPrintable(desktop.messages[1]));

    // Once the list has run again, what the damage does not touch works.
    desktop.clear();
    w.jieyuerenyuanluru->trigger();
    w.tushuluru->trigger();
    testing::fill(barcode, testing::damagedCatalogueBarcode(kCopies));
    testing::pressEnter(barcode);
    QCOMPARE(desktop.messages, QStringList {u"找到相同条形码的书藉！"_s});
}

QTEST_MAIN(TestDamagedFile)
#include "test_damaged_file.moc"
