// The reader import on the real window: each way the import ends (no file,
// no data, a refused card, 否, 是, a failed write, a list that cannot be read
// afterwards) with its messages, the progress panel and its caption as each
// message shows and during the pause, the boxes and the focus, and the
// tables compared before and after.
#include "data/settings.h"
#include "grids.h"
#include "readers/reader_import.h"
#include "support/import_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::gridRows;

using Lines = QList<QStringList>;

namespace {

const QString kChecking = u"系统正在进行阅览证重号检测，请稍侯……"_s;
const QString kWriting = u"系统正为您导入到数据库，请稍侯……"_s;
const QString kDone = u"     导入结束！"_s;
const QString kNoData = u"借阅人员批量录入.xls文件中没有实存的数据，此次导入结束！"_s;

QString question(int lines)
{
    return u"借阅人员批量录入.xls文件中检索到共有%1条记录，是否确定导入？（是/否）"_s.arg(lines);
}

// What the witness records: the panel's state and its caption.
QString hidden(const QString& caption)
{
    return u"hidden|"_s + caption;
}

QString shown(const QString& caption)
{
    return u"shown|"_s + caption;
}

// A line of the file: card, name, sex, phone, address.
QStringList line(const QString& card, const QString& name = u"新读者"_s)
{
    return {card, name, u"女"_s, u"n:13800001111"_s, u"东街3号"_s};
}

}  // namespace

class TestReaderImportPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void endsWithoutWriting_data();
    void endsWithoutWriting();
    void importThenClosingMessage();
    void failedWriteLeavesTables();
    void listFailingAfterImportSaysItWasRecorded();

private:
    Form1& form() { return fx_->form(); }
    readers::ReaderPage& page() { return fx_->readers(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    testing::Seeder& seed() { return fx_->seed(); }
    QString file() const { return QDir(fx_->dataDir()).filePath(data::readerImportFileName()); }
    void writeFile(const Lines& lines) { testing::writeImportFile(file(), readers::importHeader(), lines); }
    // The panel as the user sees it now.
    QString panel() { return (form().Frame16->isVisible() ? u"shown|"_s : u"hidden|"_s) + form().Label35->text(); }
    // The reader page with something typed into its five boxes.
    void openPageWithBoxesFilled()
    {
        form().jieyuerenyuanluru->trigger();
        testing::fill(page().Text5, u"王五"_s);
        testing::fill(page().Text4, u"W0001"_s);
        testing::fill(page().Text6, u"男"_s);
        testing::fill(page().Text7, u"555"_s);
        testing::typeInto(page().Text8, u"西街"_s);
    }
    QStringList boxes()
    {
        return {page().Text5->text(), page().Text4->text(), page().Text6->text(), page().Text7->text(),
                page().Text8->toPlainText()};
    }
    QStringList register_()
    {
        return seed().column(
            u"SELECT 序号 || '|' || 阅览证 || '|' || ifnull(姓名, 'NULL') || '|' || ifnull(性别, 'NULL') || '|' "
            u"|| ifnull(联系电话, 'NULL') || '|' || ifnull(地址, 'NULL') FROM 用户数据 ORDER BY ID"_s);
    }

    std::unique_ptr<testing::WindowFixture> fx_;
    QString firstCaption_;  // the panel's caption before any import
};

void TestReaderImportPage::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
    firstCaption_ = form().Label35->text();
    desktop().witness = [this] { return panel(); };
}

void TestReaderImportPage::cleanup()
{
    fx_.reset();
}

void TestReaderImportPage::endsWithoutWriting_data()
{
    QTest::addColumn<bool>("hasFile");  // false: no import file in the data folder
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("told");  // {dir} stands for the data folder
    QTest::addColumn<bool>("checked");      // whether the check pass ran, under its caption

    QTest::newRow("no file: a template")
        << false << Lines {}
        << QStringList {u"找不到导入文件“借阅人员批量录入.xls”。已在数据文件夹“{dir}”中新建了这个文件，其中只有标"
                        u"题行：请从第2行起填写数据，保存后再导入。此次没有导入任何数据。"_s}
        << false;
    QTest::newRow("A2 empty, data below")
        << true << Lines {{u""_s, u"赵六"_s}, line(u"N0003"_s)} << QStringList {kNoData} << false;
    QTest::newRow("4 characters in row 7")
        << true << Lines {line(u"N0002"_s), line(u"N0003"_s), line(u"n:10004"_s),
                          line(u"N0005"_s), line(u"N0006"_s), line(u"N007"_s)}
        << QStringList {u"在“借阅人员批量录入.xls”文件中的第7行中发现阅览证号非5位的数据，请改成5位。"_s} << true;
    QTest::newRow("6 characters in row 2")
        << true << Lines {line(u"N00001"_s)}
        << QStringList {u"在“借阅人员批量录入.xls”文件中的第2行中发现阅览证号非5位的数据，请改成5位。"_s} << true;
    QTest::newRow("card a stored reader holds")
        << true << Lines {line(u"N0002"_s), line(u"r0001"_s)}
        << QStringList {u"在“借阅人员批量录入.xls”文件中的第3行中发现阅览证号与数据库中 读者1  的阅览证号重名，"
                        u"新输入的阅览证号需重新输入！"_s}
        << true;
    QTest::newRow("one card on two lines")
        << true << Lines {line(u"N0002"_s), line(u"N0003"_s), line(u"n0002"_s)}
        << QStringList {u"在“借阅人员批量录入.xls”文件中的第2行和第4行中发现相同的阅览证号（n0002），"
                        u"一个阅览证号只能属于一位借阅人员，请改正后再导入。"_s}
        << true;
    QTest::newRow("answered 否") << true << Lines {line(u"N0002"_s), line(u"n:10003"_s)} << QStringList {question(2)}
                                 << true;
}

// Each of these ends before the write: its one message, with the panel down
// (and its caption telling whether the check had begun); nothing written, no
// pause, the boxes keep what was typed.
void TestReaderImportPage::endsWithoutWriting()
{
    QFETCH(bool, hasFile);
    QFETCH(Lines, lines);
    QFETCH(QStringList, told);
    QFETCH(bool, checked);
    if (hasFile) {
        writeFile(lines);
    }
    seed().reader(1, u"R0001"_s, u"读者1"_s);
    openPageWithBoxesFilled();
    const QStringList typed = boxes();
    const QStringList before = testing::snapshot(fx_->db());
    desktop().answers = {false};

    QTest::mouseClick(page().Command13, Qt::LeftButton);

    told.replaceInStrings(u"{dir}"_s, QDir::toNativeSeparators(fx_->dataDir()));
    QCOMPARE(desktop().messages, told);
    QCOMPARE(desktop().witnessed, QStringList {hidden(checked ? kChecking : firstCaption_)});
    QVERIFY(!form().Frame16->isVisible());
    QCOMPARE(desktop().pauses, QList<int>());
    QCOMPARE(testing::snapshot(fx_->db()), before);
    QCOMPARE(boxes(), typed);
    if (!hasFile) {
        QCOMPARE(testing::firstRow(file()), readers::importHeader());
    }
}

// 是: the question with the panel down, the write and the pause under the
// write caption, then the refreshed grid, the boxes emptied with the cursor
// in the name box, the panel down, and only then the closing message.
void TestReaderImportPage::importThenClosingMessage()
{
    seed().reader(1, u"R0001"_s, u"读者1"_s);
    seed().reader(40, u"R0040"_s, u"读者40"_s);
    seed().reader(2, u"R0002"_s, u"读者2"_s);
    writeFile({line(u"n:10001"_s, u"张三"_s), {u"A0002"_s}, line(u"B0003"_s, u"李四"_s), {u""_s}, line(u"C04"_s)});
    openPageWithBoxesFilled();
    QString duringPause;
    desktop().duringPause = [&] { duringPause = panel(); };
    desktop().witness = [&] {
        return panel() + u"|"_s + boxes().join(u',') + u"|"_s
               + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()) + u"|"_s
               + QString::number(page().MSHFlexGrid3->Rows() - 1);
    };
    desktop().answers = {true};

    QTest::mouseClick(page().Command13, Qt::LeftButton);

    QCOMPARE(desktop().messages, (QStringList {question(3), kDone}));
    QCOMPARE(desktop().witnessed, (QStringList {hidden(kChecking) + u"|王五,W0001,男,555,西街|Command13|3"_s,
                                                hidden(kWriting) + u"|,,,,|Text5|6"_s}));
    QCOMPARE(duringPause, shown(kWriting));
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(register_().mid(3), (QStringList {
                                     u"41|10001|张三|女|13800001111|东街3号"_s,
                                     u"42|A0002|NULL|NULL|NULL|NULL"_s,
                                     u"43|B0003|李四|女|13800001111|东街3号"_s,
                                 }));
    QCOMPARE(gridRows(page().MSHFlexGrid3, {0, 1, 2}).first(3),
             (QStringList {u"43|B0003|李四"_s, u"42|A0002|"_s, u"41|10001|张三"_s}));
}

// A failure on the second reader takes back the first: the user reads that
// nothing was imported, and why, with the panel down; the tables and the
// boxes are as they were.
void TestReaderImportPage::failedWriteLeavesTables()
{
    seed().reader(1, u"R0001"_s, u"读者1"_s);
    seed().book(1, u"OLD-1"_s, u"《旧书》"_s);
    writeFile({line(u"N0002"_s), line(u"N0003"_s), line(u"N0004"_s)});
    openPageWithBoxesFilled();
    const QStringList typed = boxes();
    const QStringList before = testing::snapshot(fx_->db());
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON 用户数据 WHEN NEW.序号 = 3 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    desktop().answers = {true};

    QTest::mouseClick(page().Command13, Qt::LeftButton);

    QCOMPARE(desktop().messages.size(), 2);
    QCOMPARE(desktop().messages[0], question(3));
    QVERIFY2(testing::toldImportWriteFailed(desktop().messages[1], data::readerImportFileName(), u"disk full"_s),
             qPrintable(desktop().messages[1]));
    QCOMPARE(desktop().witnessed, (QStringList {hidden(kChecking), hidden(kWriting)}));
    QCOMPARE(desktop().pauses, QList<int>());
    QCOMPARE(testing::snapshot(fx_->db()), before);
    QCOMPARE(boxes(), typed);
    QCOMPARE(gridRows(page().MSHFlexGrid3, {1}), QStringList {u"R0001"_s});
}

// The import commits, then the list cannot be read: the user learns that the
// readers are recorded, with the panel down, and the import ends as usual.
void TestReaderImportPage::listFailingAfterImportSaysItWasRecorded()
{
    seed().reader(1, u"R0001"_s, u"读者1"_s);
    writeFile({line(u"N0002"_s)});
    openPageWithBoxesFilled();
    desktop().duringPause = [&] { fx_->db().exec(u"ALTER TABLE 用户数据 RENAME TO 用户数据_别处"_s); };
    desktop().answers = {true};

    QTest::mouseClick(page().Command13, Qt::LeftButton);

    QCOMPARE(desktop().messages.size(), 3);
    QVERIFY2(desktop().messages[1].startsWith(u"借阅人员已经全部导入数据库，但借阅人员列表未能刷新。\n原因："_s),
             qPrintable(desktop().messages[1]));
    QCOMPARE(desktop().messages[2], kDone);
    QCOMPARE(desktop().witnessed, (QStringList {hidden(kChecking), hidden(kWriting), hidden(kWriting)}));
    fx_->db().exec(u"ALTER TABLE 用户数据_别处 RENAME TO 用户数据"_s);
    QCOMPARE(seed().column(u"SELECT 阅览证 FROM 用户数据 ORDER BY 序号"_s), (QStringList {u"R0001"_s, u"N0002"_s}));
}

QTEST_MAIN(TestReaderImportPage)
#include "test_reader_import_page.moc"
