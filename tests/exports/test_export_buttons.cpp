// The three export buttons on the real window: the catalogue (Command14), the
// register (Command20) and the query page's current query (Command10). What
// the librarian sees: the progress panel painted before the work and gone
// before any message, one message, the end message before the workbook is
// shown; and what is left on disk: the new workbook, or the old one byte for
// byte when anything stands in the way.
#include "ui/export_procedure.h"
#include "window_fixture.h"
#include "workbooks/export_test_util.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using exporttest::rowsValues;
using testing::click;

namespace {

enum class Button {
    Catalogue,        // book page, Command14
    Register,         // reader page, Command20
    LentBooks,        // query page: 出借书籍, then Command10
    ReaderLoans,      // query page: card 00012 typed with Enter, then Command10
    LoanDates,        // query page: lent from 1 to 14 June 2015, then Command10
    TypedAfterDates,  // query page: that date search, then 00012 typed without Enter, then Command10
    NoQuery,          // query page: Command10 before any query
    DatesNotPicked,   // query page: 确定 without dates, then Command10
};

const QString kNoResult = u"查询结果为0，无结果可供导出！"_s;
const QString kEnd = u"      导出结束！"_s;
const QString kWorkbookOpen = u"系统检测到已打开EXCEL文档，需要关闭EXCEL文档才能运行！"_s;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    QFile f(path);
    // Flushed first: the buffered bytes would otherwise touch the file again
    // as it closes.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        return false;
    }
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Records every paint of the progress panel's caption: its text, and whether
// the export workbook was on disk at that moment.
class PanelWatch : public QObject {
public:
    PanelWatch(QLabel* caption, QString workbook) : caption_(caption), workbook_(std::move(workbook))
    {
        caption_->installEventFilter(this);
    }
    QStringList paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == caption_ && event->type() == QEvent::Paint) {
            paints << caption_->text() + (QFile::exists(workbook_) ? u" / workbook there"_s : u" / no workbook"_s);
        }
        return false;
    }

private:
    QLabel* caption_;
    QString workbook_;
};

}  // namespace

Q_DECLARE_METATYPE(Button)

class TestExportButtons : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goodExport_data();
    void goodExport();
    void nothingToExport_data();
    void nothingToExport();
    void failingWorkbook_data();
    void failingWorkbook();
    void lockFile_data();
    void lockFile();
    void noSpreadsheetProgram();
    void databaseFailsWhileReading();

private:
    Form1& form() { return fx_->form(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    QString workbook() const { return workbooks::exportWorkbookPath(fx_->dataDir()); }
    // Three copies (two of one barcode, one of them lent), two readers, two
    // loans.
    void seedLibrary();
    // Opens the button's page, starts its query where it has one, forgets
    // the messages so far and clicks the export button.
    void press(Button button);
    // Records, at every message, whether the progress panel still shows.
    void watchPanelAtMessages();

    std::unique_ptr<testing::WindowFixture> fx_;
    std::unique_ptr<PanelWatch> panel_;
    QList<bool> panelAtMessage_;
};

void TestExportButtons::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
    panel_ = std::make_unique<PanelWatch>(form().Label35, workbook());
    panelAtMessage_.clear();
}

void TestExportButtons::cleanup()
{
    panel_.reset();
    fx_.reset();
}

void TestExportButtons::seedLibrary()
{
    testing::Seeder& seed = fx_->seed();
    const qint64 lent = seed.book(1, u"9787111234567"_s, u"《红楼梦》"_s, u"12.50"_s, u"图书室"_s, QDate(2015, 6, 1),
                                  QDate(2015, 6, 14), u"00012"_s);
    seed.book(2, u"9787111234567"_s, u"《红楼梦》"_s, u"12.50"_s);
    const qint64 shelf = seed.book(3, u"B-1"_s, u"《三国演义》"_s, u"30"_s);
    seed.reader(1, u"00012"_s, u"张三"_s, u"男"_s, u"05718888666"_s, u"杭州市"_s);
    seed.reader(2, u"00013"_s, u"李四"_s, u"女"_s);
    seed.loan(u"00012"_s, u"9787111234567"_s, QDate(2015, 6, 14), {}, lent);
    seed.loan(u"00012"_s, u"B-1"_s, QDate(2015, 6, 1), QDate(2015, 6, 5), shelf);
}

void TestExportButtons::press(Button button)
{
    queries::QueryPage& q = fx_->queries();
    switch (button) {
    case Button::Catalogue:
        form().tushuluru->trigger();
        desktop().messages.clear();
        click(fx_->books().Command14);
        return;
    case Button::Register:
        form().jieyuerenyuanluru->trigger();
        desktop().messages.clear();
        click(fx_->readers().Command20);
        return;
    case Button::LentBooks:
        form().jieyueqingkuang->trigger();
        click(q.Command9);
        break;
    case Button::ReaderLoans:
        form().jieyueqingkuang->trigger();
        testing::fill(q.Text10, u"00012"_s);
        testing::pressEnter(q.Text10);
        break;
    case Button::LoanDates:
    case Button::TypedAfterDates:
        form().jieyueqingkuang->trigger();
        click(q.Command15);
        testing::clickDay(q.Calendar1, QDate(2015, 6, 1));
        click(q.Command16);
        testing::clickDay(q.Calendar2, QDate(2015, 6, 14));
        click(q.Command17);
        if (button == Button::TypedAfterDates) {
            testing::fill(q.Text10, u"00012"_s);
        }
        break;
    case Button::NoQuery: form().jieyueqingkuang->trigger(); break;
    case Button::DatesNotPicked:
        form().jieyueqingkuang->trigger();
        click(q.Command17);
        break;
    }
    desktop().messages.clear();
    click(q.Command10);
}

void TestExportButtons::watchPanelAtMessages()
{
    desktop().onMessage = [this](const QString&) { panelAtMessage_ << form().Frame16->isVisible(); };
}

void TestExportButtons::goodExport_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");  // from A1 to the first empty row
    QTest::addColumn<QString>("end");

    QTest::newRow("catalogue") << Button::Catalogue << 5
                               << QStringList {u"T:图书室所有书籍名册 | - | - | - | -"_s,
                                               u"- | - | - | - | -"_s,
                                               u"T:条形码 | T:书名 | T:金额 | T:所有者 | T:数量"_s,
                                               u"T:B-1 | T:《三国演义》 | T:30 | T:图书室 | T:1"_s,
                                               u"T:9787111234567 | T:《红楼梦》 | T:12.50 | T:图书室 | T:2"_s,
                                               u"- | - | - | - | -"_s}
                               << kEnd;
    QTest::newRow("register") << Button::Register << 6
                              << QStringList {u"T:借阅人员数据导出 | - | - | - | - | -"_s,
                                              u"- | - | - | - | - | -"_s,
                                              u"T:序号 | T:阅览证 | T:姓名 | T:性别 | T:联系电话 | T:住址"_s,
                                              u"N:1 | T:00012 | T:张三 | T:男 | T:05718888666 | T:杭州市"_s,
                                              u"N:2 | T:00013 | T:李四 | T:女 | - | -"_s,
                                              u"- | - | - | - | - | -"_s}
                              << kEnd;
    QTest::newRow("lent books")
        << Button::LentBooks << 9
        << QStringList {u"T:出借书籍查询记录 | - | - | - | - | - | - | - | -"_s, u"- | - | - | - | - | - | - | - | -"_s,
                        u"T:条形码 | T:书名 | T:金额 | T:出借时间 | T:阅览证 | T:姓名 | T:性别 | T:联系电话 | T:地址"_s,
                        u"T:9787111234567 | T:《红楼梦》 | T:12.50 | D:2015-6-14 | T:00012 | T:张三 | T:男 | "
                        u"T:05718888666 | T:杭州市"_s,
                        u"- | - | - | - | - | - | - | - | -"_s}
        << kEnd;
    const QStringList readerLoans {u"T:个人导出记录 | - | - | -"_s,
                                   u"- | - | - | -"_s,
                                   u"T:阅览证(00012) | - | - | -"_s,
                                   u"T:姓名(张三) | - | - | -"_s,
                                   u"T:性别(男) | - | - | -"_s,
                                   u"T:联系电话(05718888666) | - | - | -"_s,
                                   u"T:地址(杭州市) | - | - | -"_s,
                                   u"- | - | - | -"_s,
                                   u"T:书名 | T:金额 | T:出借时间 | T:入库时间"_s,
                                   u"T:《红楼梦》 | T:12.50 | D:2015-6-14 | -"_s,
                                   u"T:《三国演义》 | T:30 | D:2015-6-1 | D:2015-6-5"_s,
                                   u"- | - | - | -"_s};
    QTest::newRow("reader's loans") << Button::ReaderLoans << 4 << readerLoans << u"     导出结束！"_s;
    // The box's text counts from the moment it is typed, Enter or not.
    QTest::newRow("typed after a date search") << Button::TypedAfterDates << 4 << readerLoans << u"     导出结束！"_s;
    // Both picked days are in, as in the grid.
    QTest::newRow("loans by date") << Button::LoanDates << 4
                                   << QStringList {u"T:按日期借阅记录导出 | - | - | -"_s,
                                                   u"- | - | - | -"_s,
                                                   u"T:起始日期(2015-6-1) | - | - | -"_s,
                                                   u"T:终止日期(2015-6-14) | - | - | -"_s,
                                                   u"- | - | - | -"_s,
                                                   u"T:书名 | T:金额 | T:出借时间 | T:入库时间"_s,
                                                   u"T:《红楼梦》 | T:12.50 | D:2015-6-14 | -"_s,
                                                   u"T:《三国演义》 | T:30 | D:2015-6-1 | D:2015-6-5"_s,
                                                   u"- | - | - | -"_s}
                                   << u"     导出结束！"_s;
}

void TestExportButtons::goodExport()
{
    QFETCH(Button, button);
    QFETCH(int, columns);
    QFETCH(QStringList, rows);
    QFETCH(QString, end);
    seedLibrary();
    watchPanelAtMessages();

    press(button);

    // The panel was painted with the export's caption before the workbook
    // was made, and was gone by the time the end message showed; the
    // workbook was shown after that message.
    QVERIFY(!panel_->paints.isEmpty());
    QCOMPARE(panel_->paints.first(), u"系统正为您导出到EXCEL文件，请稍侯…… / no workbook"_s);
    QCOMPARE(desktop().messages, QStringList {end});
    QCOMPARE(panelAtMessage_, QList<bool> {false});
    QVERIFY(!form().Frame16->isVisible());
    QCOMPARE(desktop().shownWorkbooks, QStringList {workbook()});
    QCOMPARE(desktop().messagesBeforeShown, QList<qsizetype> {1});

    auto book = sheets::Workbook::openFile(workbook());
    QVERIFY2(book.ok(), qPrintable(book ? QString() : book.error().message));
    QCOMPARE(rowsValues(book.value().activeSheet(), 1, int(rows.size()), columns), rows);
}

void TestExportButtons::nothingToExport_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("empty catalogue") << Button::Catalogue << false << QStringList {kNoResult};
    QTest::newRow("empty register") << Button::Register << false << QStringList {kNoResult};
    QTest::newRow("nothing lent") << Button::LentBooks << false << QStringList {kNoResult};
    QTest::newRow("card without loans") << Button::ReaderLoans << false << QStringList {kNoResult};
    QTest::newRow("before any query") << Button::NoQuery << true << QStringList {};
    QTest::newRow("dates not picked") << Button::DatesNotPicked << true
                                      << QStringList {u"起始日期和终止日期尚未完全选定！"_s};
}

void TestExportButtons::nothingToExport()
{
    QFETCH(Button, button);
    QFETCH(bool, seeded);
    QFETCH(QStringList, messages);
    if (seeded) {
        seedLibrary();
    }

    press(button);

    QCOMPARE(desktop().messages, messages);
    QVERIFY(panel_->paints.isEmpty());
    QVERIFY(!form().Frame16->isVisible());
    QVERIFY(desktop().shownWorkbooks.isEmpty());
    QVERIFY(!QFile::exists(workbook()));
}

void TestExportButtons::failingWorkbook_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<bool>("folder");  // a folder in the workbook's place, else a file that is no workbook
    QTest::addColumn<QString>("reason");

    for (const auto& [name, button] :
         {std::pair {"catalogue", Button::Catalogue}, std::pair {"register", Button::Register},
          std::pair {"lent books", Button::LentBooks}, std::pair {"reader's loans", Button::ReaderLoans}}) {
        QTest::addRow("%s, not a workbook", name) << button << false << QString();
        QTest::addRow("%s, a folder", name) << button << true << u"那里是一个同名的文件夹，不是工作簿"_s;
    }
}

void TestExportButtons::failingWorkbook()
{
    QFETCH(Button, button);
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    seedLibrary();
    const QByteArray notes = "图书室的借书规则\n每人每次两本\n"_ba;
    if (folder) {
        QVERIFY(QDir().mkdir(workbook()));
    } else {
        QVERIFY(writeFile(workbook(), notes));
    }
    watchPanelAtMessages();

    press(button);

    // One message that names the workbook (and the reason where it is ours
    // to word); the panel was shown and is gone; nothing is shown.
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages.first().contains(QDir::toNativeSeparators(workbook())),
             qPrintable(desktop().messages.first()));
    QVERIFY2(desktop().messages.first().contains(reason), qPrintable(desktop().messages.first()));
    QCOMPARE(panelAtMessage_, QList<bool> {false});
    QVERIFY(!panel_->paints.isEmpty());
    QVERIFY(desktop().shownWorkbooks.isEmpty());
    if (folder) {
        QVERIFY(QFileInfo(workbook()).isDir());
        QVERIFY(QDir(workbook()).isEmpty());
    } else {
        QCOMPARE(bytesOf(workbook()), notes);
    }
    // The window goes on: the next export, with the obstacle gone, works.
    QVERIFY(folder ? QDir().rmdir(workbook()) : QFile::remove(workbook()));
    panel_->paints.clear();
    panelAtMessage_.clear();
    desktop().clear();
    press(button);
    QCOMPARE(desktop().shownWorkbooks, QStringList {workbook()});
}

void TestExportButtons::lockFile_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("stale");  // written before the machine started
    QTest::addColumn<QString>("message");

    const QString libreOffice = u".~lock.导出查询结果.xls#"_s;
    const QString excel = u"~$导出查询结果.xls"_s;
    const QString closeIt = u"导出工作簿“%1”正在电子表格程序中打开，请先关闭它，再导出！"_s;
    QTest::newRow("catalogue, LibreOffice") << Button::Catalogue << libreOffice << false << closeIt;
    QTest::newRow("register, Excel") << Button::Register << excel << false << closeIt;
    QTest::newRow("query, LibreOffice") << Button::LentBooks << libreOffice << false << kWorkbookOpen;
    QTest::newRow("query, Excel") << Button::ReaderLoans << excel << false << kWorkbookOpen;
    // Told before anything else, even with no query to export.
    QTest::newRow("query, before any query") << Button::NoQuery << libreOffice << false << kWorkbookOpen;
    QTest::newRow("catalogue, stale lock") << Button::Catalogue << libreOffice << true << kEnd;
    QTest::newRow("query, stale lock") << Button::LentBooks << excel << true << kEnd;
}

void TestExportButtons::lockFile()
{
    QFETCH(Button, button);
    QFETCH(QString, lock);
    QFETCH(bool, stale);
    QFETCH(QString, message);
    if (stale && !workbooks::machineStartTime().isValid()) {
        QSKIP("this system does not say when it started");
    }
    seedLibrary();
    QVERIFY(workbooks::ensureExportWorkbook(fx_->dataDir()).ok());
    const QByteArray before = bytesOf(workbook());
    QVERIFY(writeFile(QDir(fx_->dataDir()).filePath(lock), ",librarian,desk,14.06.2015 09:00,file:///;"_ba,
                      stale ? QDateTime(QDate(2000, 1, 1), QTime(8, 0)) : QDateTime()));

    press(button);

    if (message.contains(u"%1"_s)) {
        message = message.arg(QDir::toNativeSeparators(workbook()));
    }
    QCOMPARE(desktop().messages, QStringList {message});
    if (stale) {
        QCOMPARE(desktop().shownWorkbooks, QStringList {workbook()});
        QVERIFY(bytesOf(workbook()) != before);
    } else {
        QVERIFY(panel_->paints.isEmpty());
        QVERIFY(desktop().shownWorkbooks.isEmpty());
        QCOMPARE(bytesOf(workbook()), before);
    }
}

void TestExportButtons::noSpreadsheetProgram()
{
    // Nothing on this desktop opens a workbook: after the end message, a
    // second one says where the saved workbook lies.
    seedLibrary();
    desktop().showsWorkbooks = false;
    form().tushuluru->trigger();
    desktop().messages.clear();
    click(fx_->books().Command14);
    QCOMPARE(desktop().messages.size(), 2);
    QCOMPARE(desktop().messages.first(), kEnd);
    QVERIFY2(desktop().messages.last().contains(QDir::toNativeSeparators(workbook())),
             qPrintable(desktop().messages.last()));
    QCOMPARE(desktop().messagesBeforeShown, QList<qsizetype> {1});
}

void TestExportButtons::databaseFailsWhileReading()
{
    // An earlier export lies in the workbook. The engine fails on the third
    // row of the next export's query, after the panel has shown.
    seedLibrary();
    for (int n = 4; n <= 6; ++n) {
        fx_->seed().book(n, u"C%1"_s.arg(n), u"《书%1》"_s.arg(n));
    }
    press(Button::Register);
    QCOMPARE(desktop().messages, QStringList {kEnd});
    const QByteArray before = bytesOf(workbook());
    panel_->paints.clear();
    desktop().clear();
    watchPanelAtMessages();

    ui::PageContext context(fx_->db(), desktop(), fx_->dataDir(), 0);
    context.setWindow(&form());
    context.setProgress(form().Frame16);
    workbooks::ExportDescription d;
    d.sql = u"SELECT 条形码, CASE WHEN 序号 < ? THEN 序号 ELSE abs(-9223372036854775807 - 1) END "_s
            u"FROM 图书目录 ORDER BY 序号"_s;
    d.values = {3};
    d.title = u"图书"_s;
    d.headers = {u"条形码"_s, u"序号"_s};
    d.columns = {{0, {}, {}, false}, {1, {}, {}, false}};
    d.endMessage = kEnd;
    const workbooks::ExportOutcome out = ui::exportToWorkbook(context, d);

    QCOMPARE(out.kind, workbooks::ExportOutcome::Failed);
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages.first().startsWith(u"导出没有完成：读取数据库时出错，导出工作簿“%1”保持原样。"_s.arg(
                 QDir::toNativeSeparators(workbook()))),
             qPrintable(desktop().messages.first()));
    QVERIFY(!panel_->paints.isEmpty());
    QCOMPARE(panelAtMessage_, QList<bool> {false});
    QVERIFY(desktop().shownWorkbooks.isEmpty());
    QCOMPARE(bytesOf(workbook()), before);

    // The connection is as good as before: the catalogue exports.
    desktop().clear();
    press(Button::Catalogue);
    QCOMPARE(desktop().messages, QStringList {kEnd});
}

QTEST_MAIN(TestExportButtons)
#include "test_export_buttons.moc"
