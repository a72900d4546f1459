// Draws the window on a small sample library, once per page, into PNG files
// for the README. Runs on any platform plugin, offscreen included.
#include "data/database.h"
#include "data/library.h"
#include "ui/desktop.h"
#include "circulation/lending_page.h"
#include "form1.h"
#include "queries/query_page.h"
#include "ui/grid.h"
#include "ui/startup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Every dialog is silenced: messages are dropped, every question is answered no, no workbook is
// shown and ending the program does nothing, so drawing needs no one at the screen.
class SilentDesktop : public Desktop {
public:
    void message(QWidget*, const QString&) override { }
    bool ask(QWidget*, const QString&) override { return false; }
    void endProgram() override { }
    bool showWorkbook(const QString&) override { return false; }
};

// All rows go in as one transaction; barcode i is 97875 followed by 3000000 + 37*i, so i = 1 gives
// 978753000037, the book scanned in main, and prices run from 12.50 to 31.50.
void sample(data::Connection& db)
{
    const QStringList titles = {u"《西游记》"_s, u"《十万个为什么》"_s, u"《小王子》"_s, u"《唐诗三百首》"_s,
                                u"《昆虫记》"_s, u"《海底两万里》"_s,   u"《草房子》"_s, u"《城南旧事》"_s};
    db.transaction([&] {
        for (int i = 0; i < 24; ++i) {
            db.exec(u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期) VALUES (?, ?, ?, ?, ?, ?)"_s,
                    {i + 1, u"97875%1"_s.arg(3000000 + i * 37), titles[i % titles.size()], u"%1.50"_s.arg(12 + i % 20),
                     u"图书室"_s, QDate(2015, 6, 1).addDays(i)});
        }
        // Reader cards come out as 10001 to 10005, and 10001 is the one scanned in main.
        const QStringList names = {u"王小明"_s, u"李华"_s, u"张欣怡"_s, u"刘浩然"_s, u"陈雨桐"_s};
        for (int i = 0; i < names.size(); ++i) {
            db.exec(u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s,
                    {i + 1, u"1000%1"_s.arg(i + 1), names[i], i % 2 ? u"女"_s : u"男"_s, u"1380000000%1"_s.arg(i),
                     u"青禾镇%1号"_s.arg(i + 3)});
        }
        // Two loans of reader 10001, one of them back already.
        db.exec(u"UPDATE 图书目录 SET 出借时间 = ?, 阅览证 = '10001' WHERE 序号 = 3"_s, {QDate(2015, 6, 14)});
        // The open loan repeats the lend date set on book 3 and leaves 入库时间 NULL; book 5's loan is
        // already returned.
        db.exec(
            u"INSERT INTO 借阅记录 (阅览证, 条形码, 出借时间, 入库时间, 书藉ID) SELECT '10001', 条形码, ?, NULL, ID FROM 图书目录 WHERE 序号 = 3"_s,
            {QDate(2015, 6, 14)});
        db.exec(
            u"INSERT INTO 借阅记录 (阅览证, 条形码, 出借时间, 入库时间, 书藉ID) SELECT '10001', 条形码, ?, ?, ID FROM 图书目录 WHERE 序号 = 5"_s,
            {QDate(2015, 6, 1), QDate(2015, 6, 10)});
    });
}

// Types into the scan field and sends Return, the key that ends a scanned entry.
void scan(Form1& form, const QString& text)
{
    form.lendingPage().Text3->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(form.lendingPage().Text3, &enter);
}

void save(Form1& form, const QString& dir, const QString& name)
{
    // Lets pending layout and paint events run, so the grab shows the page just switched to.
    QCoreApplication::processEvents();
    form.grab().save(QDir(dir).filePath(name));
    printf("%s\n", qPrintable(QDir(dir).filePath(name)));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    startup::setChinese(app, QCoreApplication::applicationDirPath());
    // The output folder defaults to docs/pictures, resolved against the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/pictures"_s;
    QDir().mkpath(out);

    // The sample library lives in this folder and is removed when main returns.
    QTemporaryDir folder;
    data::Library library = data::openLibrary(folder.path(), QStringLiteral(QINGHE_CONFIG_DIR));
    sample(*library.db);
    SilentDesktop desktop;
    Form1 form(*library.db, desktop, folder.path(), 0);
    form.show();

    save(form, out, u"start.png"_s);
    form.tushuluru_Click();
    save(form, out, u"books.png"_s);
    form.jieyuerenyuanluru_Click();
    save(form, out, u"readers.png"_s);
    form.tushuchujie_Click();
    scan(form, u"10001"_s);
    scan(form, u"978753000037"_s);  // lent today: the book panel filled
    save(form, out, u"lending.png"_s);
    form.jieyueqingkuang_Click();
    form.queryPage().Command11_Click();
    // The range from 2015-6-1 to 2015-12-31 covers both sample loans.
    form.queryPage().Calendar1_Click(QDate(2015, 6, 1));
    form.queryPage().Calendar2_Click(QDate(2015, 12, 31));
    save(form, out, u"queries.png"_s);
    // The calendar is drawn open, with the sample lend date selected.
    form.queryPage().Calendar1->setSelectedDate(QDate(2015, 6, 14));
    form.queryPage().Calendar1->show();
    save(form, out, u"calendar.png"_s);
    return 0;
}
