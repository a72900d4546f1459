// The book import on the real window: the instructions panel, each way the
// import ends (no file, no data, a refused line, 否, 是, a failed write, a list
// that cannot be read afterwards) with its messages, the grid and the focus,
// and the tables compared before and after.
#include "books/book_import.h"
#include "data/settings.h"
#include "grids.h"
#include "support/import_support.h"
#include "ui/widgets.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::gridRows;
using testing::highlightedRows;

using Lines = QList<QStringList>;

namespace {

const QString kNoData = u"书籍批量录入.xls文件中没有实存的数据，此次导入结束！"_s;

QString question(int copies)
{
    return u"书籍批量录入.xls文件中检索到共有%1条记录，是否确定导入？（是/否）"_s.arg(copies);
}

// A line of the file: barcode, title, price, owner, quantity.
QStringList line(const QString& barcode, const QString& quantity = {})
{
    return {barcode, u"语文"_s, u"12.5"_s, u"图书室"_s, quantity};
}

}  // namespace

class TestBookImportPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instructionsPanel();
    void instructionsPanelPlaces_data();
    void instructionsPanelPlaces();
    void endsWithoutWriting_data();
    void endsWithoutWriting();
    void importShowsNewestCopyOnTop();
    void importIntoEmptyCatalogue_data();
    void importIntoEmptyCatalogue();
    void failedWriteLeavesTables();
    void listFailingAfterImportSaysItWasRecorded();

private:
    Form1& form() { return fx_->form(); }
    books::BookPage& page() { return fx_->books(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    testing::Seeder& seed() { return fx_->seed(); }
    QString file() const { return QDir(fx_->dataDir()).filePath(data::bookImportFileName()); }
    void writeFile(const Lines& lines) { testing::writeImportFile(file(), books::importHeader(), lines); }
    // Copies numbered 1..count, barcodes OLD-1.., the newest on top of the grid.
    void seedBooks(int count)
    {
        for (int k = 1; k <= count; ++k) {
            seed().book(k, u"OLD-%1"_s.arg(k), u"《旧书》"_s);
        }
    }
    // The book page, then its 导入 and the panel's 确定, as the user clicks them.
    void runImport()
    {
        QTest::mouseClick(page().Command12, Qt::LeftButton);
        QVERIFY(form().Frame18->isVisible());
        QTest::mouseClick(form().Command19, Qt::LeftButton);
    }

    std::unique_ptr<testing::WindowFixture> fx_;
};

void TestBookImportPage::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
    // Whether the instructions panel was still up when each message showed.
    desktop().witness = [this] { return form().Frame18->isVisible() ? u"panel shown"_s : u"panel hidden"_s; };
}

void TestBookImportPage::cleanup()
{
    fx_.reset();
}

// 导入 only shows the panel, which names the data folder by its real path;
// the panel stays up over another page until its button is clicked.
void TestBookImportPage::instructionsPanel()
{
    writeFile({line(u"ISBN-1"_s)});
    form().tushuluru->trigger();
    QVERIFY(!form().Frame18->isVisible());
    QCOMPARE(page().Label38, form().Label38);
    QCOMPARE(form().Label38->text(),
             u"    批量导入说明：导入文件位于数据文件夹“%1”下的“书籍批量录入.xls”，其中“第5列”的“数量”指同一条形码书的"
             u"本数，不填表示1本。"_s.arg(QDir::toNativeSeparators(fx_->dataDir())));

    QTest::mouseClick(page().Command12, Qt::LeftButton);
    QVERIFY(form().Frame18->isVisible());
    form().jieyuerenyuanluru->trigger();
    QVERIFY(form().Frame18->isVisible());
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(seed().count(u"图书目录"_s), qint64(0));

    desktop().answers = {false};
    QTest::mouseClick(form().Command19, Qt::LeftButton);
    QVERIFY(!form().Frame18->isVisible());
    QCOMPARE(desktop().messages, QStringList {question(1)});
    QCOMPARE(desktop().witnessed, QStringList {u"panel hidden"_s});
}

void TestBookImportPage::instructionsPanelPlaces_data()
{
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<bool>("grows");
    QTest::newRow("short path") << u"/d"_s << false;
    QTest::newRow("long path") << u"/home/图书管理员/.local/share/qinghe/青禾镇中心小学图书室"_s << true;
}

// A data folder whose path fits the label's lines keeps the panel's places;
// a longer one grows the label downwards, every line of it showing, with the
// button below it, inside the panel.
void TestBookImportPage::instructionsPanelPlaces()
{
    QFETCH(QString, dataDir);
    QFETCH(bool, grows);
    const QRect panel = ui::twips(1680, 1440, 7935, 1695);
    const QRect label = ui::twips(360, 360, 7455, 1095);
    const QRect button = ui::twips(6960, 1200, 735, 375);
    Form1 w(fx_->db(), desktop(), dataDir, 0);
    QCOMPARE(w.Label38->text(), books::importInstructions(dataDir));
    QVERIFY(w.Label38->height() >= w.Label38->heightForWidth(w.Label38->width()));
    if (!grows) {
        QCOMPARE(w.Frame18->geometry(), panel);
        QCOMPARE(w.Label38->geometry(), label);
        QCOMPARE(w.Command19->geometry(), button);
        return;
    }
    QCOMPARE(w.Frame18->geometry().topLeft(), panel.topLeft());
    QCOMPARE(w.Frame18->width(), panel.width());
    QCOMPARE(w.Label38->geometry().topLeft(), label.topLeft());
    QCOMPARE(w.Label38->width(), label.width());
    QVERIFY(w.Label38->height() > label.height());
    QCOMPARE(w.Command19->x(), button.x());
    QCOMPARE(w.Command19->size(), button.size());
    QVERIFY(w.Label38->geometry().bottom() < w.Command19->y());
    QVERIFY(w.Frame18->rect().contains(w.Command19->geometry()));
}

void TestBookImportPage::endsWithoutWriting_data()
{
    QTest::addColumn<bool>("hasFile");  // false: no import file in the data folder
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("told");  // {dir} stands for the data folder

    QTest::newRow("no file: a template")
        << false << Lines {}
        << QStringList {u"找不到导入文件“书籍批量录入.xls”。已在数据文件夹“{dir}”中新建了这个文件，其中只有标题行："
                        u"请从第2行起填写数据，保存后再导入。此次没有导入任何数据。"_s};
    QTest::newRow("A2 empty, data below")
        << true << Lines {{u""_s, u"语文"_s}, line(u"ISBN-2"_s)} << QStringList {kNoData};
    QTest::newRow("5 characters in row 7")
        << true << Lines {line(u"ISBN-2"_s), line(u"1234"_s),   line(u"123456"_s),
                          line(u"ISBN-5"_s), line(u"ISBN-6"_s), line(u"n:12345"_s)}
        << QStringList {u"在“书籍批量录入.xls”文件的第7行中发现条形码号为5位的数据，5位数据为阅览证号的专用数位，"
                        u"请改成非5位。"_s};
    // Copies, not lines: 3 and 1.
    QTest::newRow("answered 否") << true << Lines {line(u"ISBN-1"_s, u"3本"_s), line(u"ISBN-2"_s)}
                                 << QStringList {question(4)};
}

// Each of these ends before the write: its one message, shown with the panel
// already down; nothing written, no pause, the grid as it was.
void TestBookImportPage::endsWithoutWriting()
{
    QFETCH(bool, hasFile);
    QFETCH(Lines, lines);
    QFETCH(QStringList, told);
    if (hasFile) {
        writeFile(lines);
    }
    seedBooks(3);
    form().tushuluru->trigger();
    testing::clickRow(page().MSHFlexGrid1, 2);
    const QStringList before = testing::snapshot(fx_->db());
    const QStringList grid = gridRows(page().MSHFlexGrid1, {0, 1, 2});
    desktop().answers = {false};

    runImport();

    told.replaceInStrings(u"{dir}"_s, QDir::toNativeSeparators(fx_->dataDir()));
    QCOMPARE(desktop().messages, told);
    QCOMPARE(desktop().witnessed, QStringList(told.size(), u"panel hidden"_s));
    QVERIFY(!form().Frame18->isVisible());
    QCOMPARE(desktop().pauses, QList<int>());
    QCOMPARE(testing::snapshot(fx_->db()), before);
    QCOMPARE(gridRows(page().MSHFlexGrid1, {0, 1, 2}), grid);
    QCOMPARE(page().MSHFlexGrid1->Row(), 2);
    QCOMPARE(highlightedRows(page().MSHFlexGrid1), QList<int> {2});
    if (!hasFile) {
        QCOMPARE(testing::firstRow(file()), books::importHeader());
    }
}

// 是: one record per copy numbered on from the largest stored number, the
// pause, then the grid from the top with the last copy imported highlighted
// in row 1, and the cursor in the barcode box.
void TestBookImportPage::importShowsNewestCopyOnTop()
{
    seed().book(1, u"OLD-1"_s, u"《旧书》"_s);
    seed().book(40, u"OLD-40"_s, u"《旧书》"_s);
    for (int k = 2; k <= 39; ++k) {
        seed().book(k, u"OLD-%1"_s.arg(k), u"《旧书》"_s);
    }
    writeFile({line(u"ISBN-A"_s, u"2"_s),
               {u"ISBN-B"_s, u"《数学》"_s, u""_s, u"班级"_s, u""_s},
               line(u"ISBN-C"_s, u"0"_s),
               {u""_s},
               line(u"ISBN-D"_s)});
    form().tushuluru->trigger();
    Grid* grid = page().MSHFlexGrid1;
    grid->setTopRow(30);
    testing::clickRow(grid, 35);
    QVERIFY(grid->TopRow() > 1);
    desktop().answers = {true};

    runImport();

    QCOMPARE(desktop().messages, QStringList {question(3)});
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(seed().column(u"SELECT 序号 || '|' || 条形码 || '|' || 书名 || '|' || ifnull(金额, 'NULL') || '|' || "
                           u"ifnull(所有者, 'NULL') || '|' || 录入日期 FROM 图书目录 WHERE 序号 > 40 ORDER BY 序号"_s),
             (QStringList {
                 u"41|ISBN-A|《语文》|12.5|图书室|%1"_s.arg(QDate::currentDate().toString(Qt::ISODate)),
                 u"42|ISBN-A|《语文》|12.5|图书室|%1"_s.arg(QDate::currentDate().toString(Qt::ISODate)),
                 u"43|ISBN-B|《数学》|NULL|班级|%1"_s.arg(QDate::currentDate().toString(Qt::ISODate)),
             }));
    QCOMPARE(grid->Rows(), 44);
    QCOMPARE(gridRows(grid, {0, 1, 2}).first(3),
             (QStringList {u"43|ISBN-B|《数学》"_s, u"42|ISBN-A|《语文》"_s, u"41|ISBN-A|《语文》"_s}));
    QCOMPARE(grid->TopRow(), 1);
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(highlightedRows(grid), QList<int> {1});
    QCOMPARE(QApplication::focusWidget(), page().Text1[0]);
    QVERIFY(!form().Frame18->isVisible());
}

void TestBookImportPage::importIntoEmptyCatalogue_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("grid");  // 序号|条形码 of each row
    QTest::newRow("two copies") << Lines {line(u"ISBN-1"_s), line(u"ISBN-2"_s)}
                                << QStringList {u"2|ISBN-2"_s, u"1|ISBN-1"_s};
    // Asked about 0 records and answered 是: nothing to show or highlight.
    QTest::newRow("no copies") << Lines {line(u"ISBN-1"_s, u"0"_s), line(u"ISBN-2"_s, u"-1"_s)} << QStringList {};
}

// Unlike the first copy added by hand, the first copies imported into an
// empty catalogue do not end the program; an import of no copies leaves the
// grid empty without a current row.
void TestBookImportPage::importIntoEmptyCatalogue()
{
    QFETCH(Lines, lines);
    QFETCH(QStringList, grid);
    writeFile(lines);
    form().tushuluru->trigger();
    desktop().answers = {true};

    runImport();

    QCOMPARE(desktop().messages, QStringList {question(int(grid.size()))});
    QCOMPARE(desktop().endings, 0);
    QCOMPARE(gridRows(page().MSHFlexGrid1, {0, 1}), grid);
    QCOMPARE(page().MSHFlexGrid1->Row(), grid.isEmpty() ? 0 : 1);
    QCOMPARE(highlightedRows(page().MSHFlexGrid1), grid.isEmpty() ? QList<int>() : QList<int> {1});
    QCOMPARE(QApplication::focusWidget(), page().Text1[0]);
}

// A failure on the third copy takes back the first two: the user reads that
// nothing was imported, and why; the tables and the grid are as they were.
void TestBookImportPage::failedWriteLeavesTables()
{
    seedBooks(1);
    seed().reader(1, u"A0001"_s, u"张三"_s);
    writeFile({line(u"ISBN-1"_s, u"2"_s), line(u"ISBN-2"_s, u"2"_s)});
    form().tushuluru->trigger();
    const QStringList before = testing::snapshot(fx_->db());
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON 图书目录 WHEN NEW.序号 = 4 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    desktop().answers = {true};

    runImport();

    QCOMPARE(desktop().messages.size(), 2);
    QCOMPARE(desktop().messages[0], question(4));
    QVERIFY2(testing::toldImportWriteFailed(desktop().messages[1], data::bookImportFileName(), u"disk full"_s),
             qPrintable(desktop().messages[1]));
    QCOMPARE(desktop().pauses, QList<int>());
    QCOMPARE(testing::snapshot(fx_->db()), before);
    QCOMPARE(gridRows(page().MSHFlexGrid1, {0, 1}), QStringList {u"1|OLD-1"_s});

    // The window goes on: the same file imports once the fault is gone.
    fx_->db().exec(u"DROP TRIGGER refuse_third"_s);
    desktop().clear();
    desktop().answers = {true};
    runImport();
    QCOMPARE(desktop().messages, QStringList {question(4)});
    QCOMPARE(page().MSHFlexGrid1->Rows(), 6);
}

// The import commits, then the list cannot be read: the user must learn that
// the copies are in the catalogue, so as not to import them twice.
void TestBookImportPage::listFailingAfterImportSaysItWasRecorded()
{
    seedBooks(2);
    writeFile({line(u"ISBN-1"_s, u"2"_s)});
    form().tushuluru->trigger();
    desktop().duringPause = [&] { fx_->db().exec(u"ALTER TABLE 图书目录 RENAME TO 图书目录_别处"_s); };
    desktop().answers = {true};

    runImport();

    QCOMPARE(desktop().messages.size(), 2);
    QVERIFY2(
        desktop().messages[1].startsWith(u"书籍已经全部导入图书目录（请勿重复导入），但图书列表未能刷新。\n原因："_s),
        qPrintable(desktop().messages[1]));
    fx_->db().exec(u"ALTER TABLE 图书目录_别处 RENAME TO 图书目录"_s);
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 ORDER BY 序号"_s),
             (QStringList {u"OLD-1"_s, u"OLD-2"_s, u"ISBN-1"_s, u"ISBN-1"_s}));
}

QTEST_MAIN(TestBookImportPage)
#include "test_book_import_page.moc"
