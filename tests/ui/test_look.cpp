// What the librarian sees: the Song face really drawn, dates, prices,
// telephones, cards and barcodes read whole in their grid columns and
// labels, and nothing of the start screen around a page.
#include "window_fixture.h"
#include "ui/grid.h"
#include "ui/widgets.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QRegion>
#include <QStyle>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using testing::WindowFixture;

namespace {

// The longest values a column or label has to show whole.
const QString kBarcode = u"9787530001480"_s;  // 13 digits, an ISBN
const QString kPrice = u"25.80"_s;
const QString kPhone = u"13800138000"_s;  // 11 digits, a mobile number
const QString kCard = u"10001"_s;
const QString kLongestDate = u"2026-12-31"_s;
const QDate kLastDay(2026, 12, 31);

// False, with a clear failure, when the font is not drawn in a Song face:
// the measures below would otherwise hold for whatever face stood in, and
// prove nothing about the one the librarian gets.
bool songFaceDraws(const QFont& font, const char* what)
{
    const QString family = QFontInfo(font).family();
    if (ui::songFaces().contains(family)) {
        return true;
    }
    QTest::qFail(
        qPrintable(u"%1 is drawn in %2, not a Song face (%3): install fonts-arphic-uming (scripts/install-deps)"_s.arg(
            QString::fromUtf8(what), family, ui::songFaces().join(u", "_s))),
        __FILE__, __LINE__);
    return false;
}

// The faces the glyphs of `text` are really drawn in; Qt falls back face by
// face for characters the first face lacks.
QStringList facesDrawing(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        faces << run.rawFont().familyName();
    }
    faces.removeDuplicates();
    return faces;
}

// What a cell leaves its text: the cell less the style's text margin on
// either side, as the item views lay the text out before eliding it.
int textRoom(Grid* grid, int row, int column)
{
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return grid->visualRect(grid->model()->index(row - 1, column)).width() - 2 * margin;
}

QString fitMessage(const QString& what, const QString& text, int needed, int room)
{
    return u"%1: \"%2\" needs %3 px, has %4"_s.arg(what, text).arg(needed).arg(room);
}

// The label shows `text` whole, in its own font, within its contents.
void showsWhole(QLabel* label, const QString& text)
{
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    const int needed = metrics.horizontalAdvance(text);
    QVERIFY2(needed <= room.width(), qPrintable(fitMessage(label->objectName(), text, needed, room.width())));
    QVERIFY2(metrics.height() <= room.height(), qPrintable(label->objectName()));
}

// One copy, one reader, a loan open and one returned, with the longest
// values of each kind.
void seedLongestValues(WindowFixture& f)
{
    f.seed().reader(1, kCard, u"王小明"_s, u"男"_s, kPhone, u"青禾镇3号"_s);
    const qint64 lent = f.seed().book(1, kBarcode, u"《十万个为什么》"_s, kPrice, u"图书室"_s, kLastDay, kLastDay,
                                      kCard);
    const qint64 back = f.seed().book(2, kBarcode, u"《城南旧事》"_s, kPrice, u"图书室"_s, kLastDay);
    f.seed().loan(kCard, kBarcode, kLastDay, {}, lent);
    f.seed().loan(kCard, kBarcode, QDate(2026, 12, 28), kLastDay, back);
}

// A red pixel of the start screen's title.
int redPixels(QWidget* client)
{
    const QImage shot = client->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    return red;
}

}  // namespace

class TestLook : public QObject {
    Q_OBJECT

private slots:
    void theSongFaceIsDrawn();
    void gridColumnsShowValuesWhole_data();
    void gridColumnsShowValuesWhole();
    void pickedDatesShowWhole();
    void deskPanelsShowValuesWhole();
    void startScreenShowsNothingAroundAPage_data();
    void startScreenShowsNothingAroundAPage();
};

void TestLook::theSongFaceIsDrawn()
{
    WindowFixture f;
    Form1& w = f.form();
    const std::pair<QWidget*, const char*> controls[] = {
        {w.bookPage().MSHFlexGrid1, "the book grid"},
        {w.bookPage().Text1[0], "the barcode box"},
        {w.lendingPage().Label11, "the desk's barcode label"},
        {w.queryPage().Label36, "the start date label"},
        {w.Label29, "the title"},
    };
    for (const auto& [control, what] : controls) {
        if (!songFaceDraws(control->font(), what)) {
            return;
        }
    }
    // Chinese, brackets and digits alike, no stand-in face for any of them.
    const QFont grid = w.bookPage().MSHFlexGrid1->font();
    QCOMPARE(facesDrawing(u"《十万个为什么》25.80 2026-12-31"_s, grid), QStringList {QFontInfo(grid).family()});
}

void TestLook::gridColumnsShowValuesWhole_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<int>>("twips");  // each column's width as the form gives it
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("book grid") << u"books"_s << QList<int> {1, 3, 5} << QList<int> {2500, 800, 2600}
                               << QStringList {kBarcode, kPrice, kLongestDate};
    QTest::newRow("reader grid") << u"readers"_s << QList<int> {1, 4} << QList<int> {1000, 1400}
                                 << QStringList {kCard, kPhone};
    QTest::newRow("loan list at the desk") << u"desk"_s << QList<int> {0, 2, 3, 4} << QList<int> {1800, 600, 1300, 1300}
                                           << QStringList {kBarcode, kPrice, kLongestDate, kLongestDate};
    QTest::newRow("book status query") << u"status"_s << QList<int> {0, 3, 4, 5} << QList<int> {1800, 850, 1600, 1400}
                                       << QStringList {kBarcode, kCard, kPhone, kLongestDate};
    QTest::newRow("loan query") << u"loans"_s << QList<int> {0, 3, 4, 5} << QList<int> {850, 1900, 1400, 1400}
                                << QStringList {kCard, kBarcode, kLongestDate, kLongestDate};
}

void TestLook::gridColumnsShowValuesWhole()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, twips);
    QFETCH(QStringList, texts);

    WindowFixture f;
    seedLongestValues(f);
    Form1& w = f.form();
    Grid* grid = nullptr;
    if (list == u"books"_s) {
        w.tushuluru_Click();
        grid = w.bookPage().MSHFlexGrid1;
    } else if (list == u"readers"_s) {
        w.jieyuerenyuanluru_Click();
        grid = w.readerPage().MSHFlexGrid3;
    } else if (list == u"desk"_s) {
        w.tushuchujie_Click();
        testing::type(w.lendingPage().Text3, kCard);
        testing::pressEnter(w.lendingPage().Text3);
        grid = w.lendingPage().MSHFlexGrid2;
    } else {
        w.jieyueqingkuang_Click();
        if (list == u"status"_s) {
            testing::click(w.queryPage().Command9);  // the lent copies
        } else {
            testing::type(w.queryPage().Text10, kCard);
            testing::pressEnter(w.queryPage().Text10);
        }
        grid = w.queryPage().MSHFlexGrid4;
    }
    QCoreApplication::processEvents();
    if (!songFaceDraws(grid->font(), "the grid")) {
        return;
    }
    QVERIFY(f.desktop().messages.isEmpty());
    QVERIFY(grid->Rows() > 1);

    const QFontMetrics metrics(grid->font());
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        QCOMPARE(grid->colWidth(c), twips[i]);
        int row = 1;
        while (row < grid->Rows() && grid->TextMatrix(row, c) != texts[i]) {
            ++row;
        }
        QVERIFY2(row < grid->Rows(), qPrintable(texts[i]));
        const int needed = metrics.horizontalAdvance(texts[i]);
        const int room = textRoom(grid, row, c);
        QVERIFY2(needed <= room, qPrintable(fitMessage(grid->TextMatrix(0, c), texts[i], needed, room)));
    }
}

void TestLook::pickedDatesShowWhole()
{
    WindowFixture f;
    Form1& w = f.form();
    w.jieyueqingkuang_Click();
    const std::pair<QPushButton*, QCalendarWidget*> pickers[] = {{w.queryPage().Command15, w.queryPage().Calendar1},
                                                                 {w.queryPage().Command16, w.queryPage().Calendar2}};
    for (const auto& [button, calendar] : pickers) {
        testing::click(button);
        testing::clickDay(calendar, kLastDay);
    }
    for (QLabel* label : {w.queryPage().Label36, w.queryPage().Label37}) {
        if (!songFaceDraws(label->font(), "a picked date")) {
            return;
        }
        QCOMPARE(label->text(), kLongestDate);
        showsWhole(label, kLongestDate);
    }
}

void TestLook::deskPanelsShowValuesWhole()
{
    WindowFixture f;
    f.seed().reader(1, kCard, u"王小明"_s, u"男"_s);
    f.seed().book(1, kBarcode, u"《十万个为什么》"_s, kPrice);
    Form1& w = f.form();
    w.tushuchujie_Click();
    auto& desk = w.lendingPage();
    auto scan = [&](const QString& code) {
        testing::type(desk.Text3, code);
        testing::pressEnter(desk.Text3);
    };
    scan(kCard);
    scan(kBarcode);  // lent
    QCOMPARE(desk.Label18->text(), u"出借"_s);
    QCOMPARE(desk.Label28->text(), kCard);
    QCOMPARE(desk.Label11->text(), kBarcode);
    QCOMPARE(desk.Label13->text(), kPrice);
    QCOMPARE(desk.Label15->text(), data::shownDate(QDate::currentDate()));
    scan(kBarcode);  // back
    QCOMPARE(desk.Label17->text(), data::shownDate(QDate::currentDate()));

    if (!songFaceDraws(desk.Label11->font(), "the desk's labels")) {
        return;
    }
    showsWhole(desk.Label28, kCard);
    showsWhole(desk.Label11, kBarcode);
    showsWhole(desk.Label13, kPrice);
    // Today's date may be shorter than the longest one a label must hold.
    showsWhole(desk.Label15, kLongestDate);
    showsWhole(desk.Label17, kLongestDate);
}

void TestLook::startScreenShowsNothingAroundAPage_data()
{
    QTest::addColumn<QStringList>("menus");  // chosen in turn

    QTest::newRow("图书录入") << QStringList {u"tushuluru"_s};
    QTest::newRow("借阅人员录入") << QStringList {u"jieyuerenyuanluru"_s};
    QTest::newRow("图书出借/归还") << QStringList {u"tushuchujie"_s};
    QTest::newRow("借阅记录查询") << QStringList {u"jieyueqingkuang"_s};
    QTest::newRow("query over readers") << QStringList {u"jieyuerenyuanluru"_s, u"jieyueqingkuang"_s};
    QTest::newRow("query over lending") << QStringList {u"tushuchujie"_s, u"jieyueqingkuang"_s};
}

void TestLook::startScreenShowsNothingAroundAPage()
{
    QFETCH(QStringList, menus);

    WindowFixture f;
    Form1& w = f.form();
    QWidget* client = w.centralWidget();
    // At start the title's foot shows below the picture: the red is there to
    // be found.
    QVERIFY(redPixels(client) > 0);
    for (const QString& name : menus) {
        w.findChild<QAction*>(name)->trigger();
    }
    // Whatever of the picture and the title still shows lies under a page.
    QRegion uncovered;
    for (QWidget* start : {static_cast<QWidget*>(w.Image1), static_cast<QWidget*>(w.Label29)}) {
        if (start->isVisible()) {
            uncovered += start->geometry() & client->rect();
        }
    }
    for (QWidget* page : std::initializer_list<QWidget*> {w.bookPage().Frame2, w.lendingPage().Frame4,
                                                          w.readerPage().Frame9, w.queryPage().Frame11}) {
        if (page->isVisible()) {
            uncovered -= page->geometry();
        }
    }
    QVERIFY2(uncovered.isEmpty(),
             qPrintable(u"%1 px of the start screen show"_s.arg(uncovered.boundingRect().height())));
    QCOMPARE(redPixels(client), 0);
}

QTEST_MAIN(TestLook)
#include "test_look.moc"
