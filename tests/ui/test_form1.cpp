// The window: its controls, the start state, the four menu commands.
#include "data/datacontrol.h"
#include "window_fixture.h"
#include "ui/grid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::WindowFixture;

namespace {

// The background the grid gives every cell of the current row once a list loads; the book-grid
// tests compare row 1 against it, and a cell with no colour set reads back as an invalid QColor.
const QColor kHighlight(0, 128, 192);

QRect twips(int l, int t, int w, int h)
{
    return QRect(l / 15, t / 15, w / 15, h / 15);
}

}  // namespace

// Each slot builds its own WindowFixture, so no window, database or recorded message carries over
// from one test to the next.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void startState();
    void controlsAndPlaces_data();
    void controlsAndPlaces();
    void accessibleNames();
    void tabOrderOfTheBookPage();
    void menuVisibility_data();
    void menuVisibility();
    void bookGridOrderWidthsAndHighlight();
    void bookGridEmptyCatalogue();
    void returningToBookPageHighlightsRowOneAgain();
    void readerGridOrderAndWidths();
    void lendingPageShowsInnerFramesAndFocusesScanBox();
    void failingStatementIsReportedWindowStaysUsable();
    void hiddenPageLetsGoOfItsReading();
};

void TestForm1::startState()
{
    WindowFixture f;
    Form1& w = f.form();
    QCOMPARE(w.windowTitle(), u"青禾文库V1.5"_s);
    // The window cannot be maximised: its flags lack the maximize-button hint.
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.centralWidget()->size(), QSize(784, 376));
    // isVisibleTo(&w) asks whether the control would show if the window did, so the check holds
    // even while the window itself is not on screen.
    for (QWidget* hidden :
         std::initializer_list<QWidget*> {w.bookPage().Frame2, w.lendingPage().Frame4, w.readerPage().Frame9, w.queryPage().Frame11, w.Frame16, w.Frame18, w.queryPage().Calendar1,
                                          w.queryPage().Calendar2, w.lendingPage().Label25, w.lendingPage().Label26}) {
        QVERIFY2(!hidden->isVisibleTo(&w), qPrintable(hidden->objectName()));
    }
    QVERIFY(w.Image1->isVisible());
    QVERIFY(w.Label29->isVisibleTo(&w));
    QVERIFY(!w.Image1->pixmap().isNull());
    // The program's icon, at the sizes a title bar, a task bar and a switcher ask for.
    const QList<QSize> iconSizes = w.windowIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 256}) {
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
    for (QAction* menu : {w.jieyuerenyuanluru, w.tushuluru, w.jieyueqingkuang, w.tushuchujie}) {
        QVERIFY(menu->isEnabled());
    }
    // Before any menu is chosen, none of the four data controls has a connection, a record source
    // or a row; a page's list is only filled when its menu is chosen.
    for (data::DataControl* control : {w.bookPage().Adodc1, w.lendingPage().Adodc2, w.readerPage().Adodc3, w.queryPage().Adodc4}) {
        QCOMPARE(control->rowCount(), 0);
        QVERIFY(control->connection() == nullptr);
        QVERIFY(control->recordSource().isEmpty());
    }
    // The owner box starts filled with the default owner, before any page is opened.
    QCOMPARE(w.bookPage().Text1[3]->text(), u"图书室"_s);
    QCOMPARE(w.Label35->text(), u"系统正为您导入数据库，请稍侯……"_s);
    // Stacking: the picture covers the title; every page covers the picture;
    // the panels and calendars cover the pages.
    const QObjectList order = w.centralWidget()->children();
    // children() lists the central widget's children in stacking order, with later ones drawn
    // above earlier ones. A larger index therefore means the widget lies on top.
    auto at = [&](QObject* o) { return order.indexOf(o); };
    QVERIFY(at(w.Label29) < at(w.Image1));
    QVERIFY(at(w.Image1) < at(w.bookPage().Frame2));
    QVERIFY(at(w.bookPage().Frame2) < at(w.lendingPage().Frame4));
    QVERIFY(at(w.lendingPage().Frame4) < at(w.readerPage().Frame9));
    QVERIFY(at(w.readerPage().Frame9) < at(w.queryPage().Frame11));
    QVERIFY(at(w.queryPage().Frame11) < at(w.Frame16));
    QVERIFY(at(w.Frame16) < at(w.queryPage().Calendar1));
    QVERIFY(at(w.queryPage().Calendar1) < at(w.queryPage().Calendar2));
    QVERIFY(at(w.queryPage().Calendar2) < at(w.Frame18));
}

// Each row gives an object name, the caption it must show and its place. A null QRect skips the
// place check; a null caption skips the check for labels and buttons.
void TestForm1::controlsAndPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");

    // Frame2 starts above and left of the client area, at (-8, -16), so its own border and caption
    // line fall outside it.
    QTest::newRow("Frame2") << u"Frame2"_s << u"图书录入窗口"_s << twips(-120, -240, 12135, 6015);
    QTest::newRow("Frame4") << u"Frame4"_s << QString() << twips(120, 0, 11535, 5535);
    QTest::newRow("Frame9") << u"Frame9"_s << QString() << twips(120, 0, 11535, 5535);
    QTest::newRow("Frame11") << u"Frame11"_s << QString() << twips(120, 0, 11535, 5535);
    QTest::newRow("Frame16") << u"Frame16"_s << QString() << twips(2760, 2160, 6855, 855);
    // The instructions panel's places and text depend on the data folder's
    // path: test_book_import_page checks them.
    QTest::newRow("Frame18") << u"Frame18"_s << u"特别说明："_s << QRect();
    QTest::newRow("Image1") << u"Image1"_s << QString() << twips(120, 120, 11520, 5400);
    QTest::newRow("Label29") << u"Label29"_s << u"青禾文库V1.0"_s << twips(1080, 4800, 7095, 975);
    QTest::newRow("MSHFlexGrid1") << u"MSHFlexGrid1"_s << QString() << twips(240, 360, 11535, 3975);
    QTest::newRow("Frame1") << u"Frame1"_s << u"图书资料"_s << twips(240, 4440, 11535, 1335);
    QTest::newRow("Text1(0)") << u"Text1(0)"_s << QString() << twips(840, 420, 2055, 320);
    QTest::newRow("Text1(1)") << u"Text1(1)"_s << QString() << twips(3720, 420, 6495, 320);
    QTest::newRow("Text1(2)") << u"Text1(2)"_s << QString() << twips(840, 900, 1575, 320);
    QTest::newRow("Text1(3)") << u"Text1(3)"_s << u"图书室"_s << twips(3960, 900, 1575, 320);
    // The labels beside the book boxes are checked for their caption only; their places are not
    // compared.
    QTest::newRow("Label1(0)") << u"Label1(0)"_s << u"条形码"_s << QRect();
    QTest::newRow("Label1(1)") << u"Label1(1)"_s << u"书名"_s << QRect();
    QTest::newRow("Label1(2)") << u"Label1(2)"_s << u"金  额"_s << QRect();
    QTest::newRow("Label1(3)") << u"Label1(3)"_s << u"所有者"_s << QRect();
    QTest::newRow("Command1") << u"Command1"_s << u"新增"_s << twips(5880, 870, 735, 375);
    QTest::newRow("Command2") << u"Command2"_s << u"修改"_s << twips(6840, 870, 735, 375);
    QTest::newRow("Command5") << u"Command5"_s << u"删除"_s << twips(7680, 870, 735, 375);
    QTest::newRow("Command7") << u"Command7"_s << u"清空"_s << twips(8520, 870, 735, 375);
    QTest::newRow("Command12") << u"Command12"_s << u"导入"_s << twips(9360, 870, 735, 375);
    QTest::newRow("Command14") << u"Command14"_s << u"导出"_s << twips(10200, 870, 735, 375);
    QTest::newRow("Frame10") << u"Frame10"_s << QString() << twips(120, 120, 2895, 5295);
    QTest::newRow("Text5") << u"Text5"_s << QString() << twips(960, 240, 1815, 405);
    QTest::newRow("Text4") << u"Text4"_s << QString() << twips(960, 720, 1815, 405);
    QTest::newRow("Text6") << u"Text6"_s << QString() << twips(960, 1200, 1815, 405);
    QTest::newRow("Text7") << u"Text7"_s << QString() << twips(960, 1680, 1815, 405);
    QTest::newRow("Text8") << u"Text8"_s << QString() << twips(960, 2160, 1815, 3045);
    QTest::newRow("Command3") << u"Command3"_s << u"新增"_s << twips(120, 2760, 735, 375);
    QTest::newRow("Command4") << u"Command4"_s << u"修改"_s << twips(120, 3240, 735, 375);
    QTest::newRow("Command6") << u"Command6"_s << u"清空"_s << twips(120, 3720, 735, 375);
    QTest::newRow("Command13") << u"Command13"_s << u"导入"_s << twips(120, 4200, 735, 375);
    QTest::newRow("Command20") << u"Command20"_s << u"导出"_s << twips(120, 4680, 735, 375);
    QTest::newRow("MSHFlexGrid3") << u"MSHFlexGrid3"_s << QString() << twips(3120, 240, 8295, 5130);
    QTest::newRow("Frame5") << u"Frame5"_s << QString() << twips(120, 120, 11295, 975);
    QTest::newRow("Text3") << u"Text3"_s << QString() << twips(1920, 240, 2775, 405);
    QTest::newRow("Frame6") << u"Frame6"_s << QString() << twips(120, 1080, 3255, 2775);
    QTest::newRow("Frame7") << u"Frame7"_s << QString() << twips(120, 3840, 3255, 1575);
    QTest::newRow("Label25") << u"Label25"_s << u"左"_s << QRect();
    QTest::newRow("Label26") << u"Label26"_s << u"右"_s << QRect();
    QTest::newRow("Frame8") << u"Frame8"_s << QString() << twips(3480, 1080, 7935, 4335);
    QTest::newRow("Frame13") << u"Frame13"_s << u"书籍出借情况"_s << QRect();
    QTest::newRow("Command11") << u"Command11"_s << u"所有书籍"_s << QRect();
    QTest::newRow("Command9") << u"Command9"_s << u"出借书籍"_s << QRect();
    QTest::newRow("Command8") << u"Command8"_s << u"未出借书籍"_s << QRect();
    QTest::newRow("Frame14") << u"Frame14"_s << u"个人借阅模糊查找"_s << QRect();
    QTest::newRow("Frame12") << u"Frame12"_s << u"按书名模糊查找"_s << QRect();
    QTest::newRow("Frame17") << u"Frame17"_s << u"按日期查询借阅记录"_s << QRect();
    QTest::newRow("Command15") << u"Command15"_s << u"起始日期"_s << QRect();
    QTest::newRow("Command16") << u"Command16"_s << u"终止日期 "_s << QRect();
    QTest::newRow("Command17") << u"Command17"_s << u"确定"_s << QRect();
    QTest::newRow("MSHFlexGrid4") << u"MSHFlexGrid4"_s << QString() << twips(2235, 360, 9135, 4515);
    QTest::newRow("Command18") << u"Command18"_s << u"已归还的借阅记录删除"_s << twips(8280, 4960, 2175, 375);
    QTest::newRow("Command10") << u"Command10"_s << u"导出"_s << twips(10560, 4960, 735, 375);
    QTest::newRow("Label35") << u"Label35"_s << u"系统正为您导入数据库，请稍侯……"_s << twips(360, 315, 6135, 375);
    QTest::newRow("Label38") << u"Label38"_s << QString() << QRect();
    QTest::newRow("Command19") << u"Command19"_s << u"确定"_s << QRect();
    QTest::newRow("Calendar1") << u"Calendar1"_s << QString() << QRect();
    QTest::newRow("Calendar2") << u"Calendar2"_s << QString() << QRect();
}

void TestForm1::controlsAndPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);

    WindowFixture f;
    auto* widget = f.form().findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // QRect::isNull is true only for zero width and height, so a null rect is how a data row says
    // "place not checked".
    if (!place.isNull()) {
        QCOMPARE(widget->geometry(), place);
    }
    // Labels and buttons are compared only when a caption is given. A group box or line edit is
    // always compared: a null expected caption equals an empty title or text, so those controls
    // must be blank.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !caption.isNull()) {
        QCOMPARE(label->text(), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(widget); button && !caption.isNull()) {
        QCOMPARE(button->text(), caption);
    } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(frame->title(), caption);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(box->text(), caption);
    }
}

// Each input box and grid carries the caption of the label that names it as its accessible name,
// so a screen reader can announce it.
void TestForm1::accessibleNames()
{
    WindowFixture f;
    Form1& w = f.form();
    const std::pair<QWidget*, QString> names[] = {
        {w.bookPage().Text1[0], u"条形码"_s},
        {w.bookPage().Text1[1], u"书名"_s},
        {w.bookPage().Text1[2], u"金  额"_s},
        {w.bookPage().Text1[3], u"所有者"_s},
        {w.readerPage().Text5, u"姓  名"_s},
        {w.readerPage().Text4, u"阅览证"_s},
        {w.readerPage().Text6, u"性  别"_s},
        {w.readerPage().Text7, u"电  话"_s},
        {w.readerPage().Text8, u"住  址"_s},
        {w.lendingPage().Text3, u"阅览证和书籍条  形码通用扫描框"_s},
        {w.queryPage().Text10, u"个人借阅模糊查找"_s},
        {w.queryPage().Text9, u"按书名模糊查找"_s},
        {w.bookPage().MSHFlexGrid1, u"图书目录"_s},
        {w.lendingPage().MSHFlexGrid2, u"借阅列表"_s},
        {w.readerPage().MSHFlexGrid3, u"借阅人员"_s},
        {w.queryPage().MSHFlexGrid4, u"查询结果"_s},
        {w.queryPage().Calendar1, u"起始日期"_s},
        {w.queryPage().Calendar2, u"终止日期"_s},
    };
    for (const auto& [widget, name] : names) {
        QCOMPARE(widget->accessibleName(), name);
    }
    // The calendars speak Chinese whatever the machine's locale.
    QCOMPARE(w.queryPage().Calendar1->locale().language(), QLocale::Chinese);
}

// Walks the focus chain from the book grid, skipping widgets that take no Tab focus, such as
// labels. The ten controls must follow in order: the four boxes, then the six buttons from left to
// right.
void TestForm1::tabOrderOfTheBookPage()
{
    WindowFixture f;
    Form1& w = f.form();
    // The book page is opened first, so its controls are shown and reachable by Tab.
    w.tushuluru_Click();
    const QList<QWidget*> expected = {w.bookPage().Text1[0], w.bookPage().Text1[1], w.bookPage().Text1[2], w.bookPage().Text1[3],  w.bookPage().Command1,
                                      w.bookPage().Command2, w.bookPage().Command5, w.bookPage().Command7, w.bookPage().Command12, w.bookPage().Command14};
    QWidget* at = w.bookPage().MSHFlexGrid1;
    for (QWidget* next : expected) {
        at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus)) {
            at = at->nextInFocusChain();
        }
        QCOMPARE(at->objectName(), next->objectName());
    }
}

void TestForm1::menuVisibility_data()
{
    // Menus chosen in turn; then which of Frame2, Frame4, Frame9, Frame11 are shown.
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QList<bool>>("shown");

    QTest::newRow("图书录入") << QStringList {u"tushuluru"_s} << QList<bool> {true, false, false, false};
    QTest::newRow("借阅人员录入") << QStringList {u"jieyuerenyuanluru"_s} << QList<bool> {false, false, true, false};
    // The lending page opens over the book page, so both Frame2 and Frame4 show.
    QTest::newRow("图书出借/归还") << QStringList {u"tushuchujie"_s} << QList<bool> {true, true, false, false};
    QTest::newRow("借阅记录查询") << QStringList {u"jieyueqingkuang"_s} << QList<bool> {false, false, false, true};
    // The query page is laid over whatever page was showing, so the reader page stays shown under
    // it.
    QTest::newRow("query over readers keeps readers")
        << QStringList {u"jieyuerenyuanluru"_s, u"jieyueqingkuang"_s} << QList<bool> {false, false, true, true};
    QTest::newRow("query then books hides query")
        << QStringList {u"jieyueqingkuang"_s, u"tushuluru"_s} << QList<bool> {true, false, false, false};
    // Choosing the readers page after lending hides both the lending frame and the book frame
    // beneath it.
    QTest::newRow("lending then readers hides both")
        << QStringList {u"tushuchujie"_s, u"jieyuerenyuanluru"_s} << QList<bool> {false, false, true, false};
    QTest::newRow("lending then query keeps lending under it")
        << QStringList {u"tushuchujie"_s, u"jieyueqingkuang"_s} << QList<bool> {true, true, false, true};
}

// Triggers each named QAction in turn, as a menu click would, then compares the visibility of the
// four page frames with the expected list, in the same order.
void TestForm1::menuVisibility()
{
    QFETCH(QStringList, menus);
    QFETCH(QList<bool>, shown);

    WindowFixture f;
    Form1& w = f.form();
    for (const QString& name : menus) {
        w.findChild<QAction*>(name)->trigger();
    }
    const QGroupBox* frames[] = {w.bookPage().Frame2, w.lendingPage().Frame4, w.readerPage().Frame9, w.queryPage().Frame11};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(frames[i]->isVisibleTo(&w) == shown[i], qPrintable(frames[i]->objectName()));
    }
    // No path through the menus may put up a message to the user.
    QVERIFY(f.desktop().messages.isEmpty());
}

// Three books are seeded with entry dates of June 1–3, 2015; the grid then has a header row plus
// three rows.
void TestForm1::bookGridOrderWidthsAndHighlight()
{
    WindowFixture f;
    for (int i = 1; i <= 3; ++i) {
        f.seed().book(i, u"B%1"_s.arg(i), u"《书%1》"_s.arg(i), u"12.5"_s, u"图书室"_s, QDate(2015, 6, i));
    }
    Form1& w = f.form();
    w.tushuluru_Click();
    Grid* g = w.bookPage().MSHFlexGrid1;
    QCOMPARE(g->Rows(), 4);
    const QStringList header = {u"序号"_s, u"条形码"_s, u"书名"_s, u"金额"_s, u"所有者"_s, u"录入日期"_s};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g->TextMatrix(0, c), header[c]);
    }
    // The newest serial comes first: row 1 shows serial 3 and row 3 shows serial 1.
    QCOMPARE(g->TextMatrix(1, 0), u"3"_s);
    QCOMPARE(g->TextMatrix(3, 0), u"1"_s);
    // Dates show without zero padding, as 2015-6-3 rather than 2015-06-03.
    QCOMPARE(g->TextMatrix(1, 5), u"2015-6-3"_s);
    // -1 marks the owner column, whose width is not checked; the other five widths are in twips.
    const int widths[] = {800, 2500, 3280, 800, -1, 2600};
    for (int c = 0; c < 6; ++c) {
        if (widths[c] > 0) {
            QCOMPARE(g->colWidth(c), widths[c]);
        }
    }
    // After loading, row 1 is both the current row and the top row. Only its cells take the
    // highlight; row 2 has no background set.
    QCOMPARE(g->Row(), 1);
    QCOMPARE(g->TopRow(), 1);
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g->cellBackColor(1, c), kHighlight);
        QVERIFY(!g->cellBackColor(2, c).isValid());
    }
}

// With no books, the grid holds only its header row, so the current row stays at 0 and no message
// is shown.
void TestForm1::bookGridEmptyCatalogue()
{
    WindowFixture f;
    f.form().tushuluru_Click();
    QCOMPARE(f.books().MSHFlexGrid1->Rows(), 1);
    QCOMPARE(f.books().MSHFlexGrid1->Row(), 0);
    QVERIFY(f.desktop().messages.isEmpty());
}

// A row and colour picked by hand must not survive leaving the page. Going to the readers page and
// back reloads the list, sets the current row to 1 and clears the yellow cell.
void TestForm1::returningToBookPageHighlightsRowOneAgain()
{
    WindowFixture f;
    for (int i = 1; i <= 5; ++i) {
        f.seed().book(i, u"B%1"_s.arg(i), u"《书》"_s);
    }
    Form1& w = f.form();
    w.tushuluru_Click();
    Grid* g = w.bookPage().MSHFlexGrid1;
    g->setRow(4);
    g->setCol(2);
    g->setCellBackColor(Qt::yellow);
    w.jieyuerenyuanluru_Click();
    w.tushuluru_Click();
    QCOMPARE(g->Row(), 1);
    QVERIFY(!g->cellBackColor(4, 2).isValid());
    QCOMPARE(g->cellBackColor(1, 0), kHighlight);
}

// Reader 2 is listed above reader 1. Its null name shows as an empty cell rather than as any
// placeholder text.
void TestForm1::readerGridOrderAndWidths()
{
    WindowFixture f;
    f.seed().reader(1, u"A0001"_s, u"张三"_s, u"男"_s);
    f.seed().reader(2, u"A0002"_s, {}, {});  // Null name and sex show as empty text
    Form1& w = f.form();
    w.jieyuerenyuanluru_Click();
    Grid* g = w.readerPage().MSHFlexGrid3;
    QCOMPARE(g->Rows(), 3);
    QCOMPARE(g->TextMatrix(1, 1), u"A0002"_s);
    QCOMPARE(g->TextMatrix(1, 2), QString());
    QCOMPARE(g->TextMatrix(2, 2), u"张三"_s);
    // All six reader columns are checked in twips. Unlike the book grid, row 1 of the reader grid
    // gets no highlight.
    const int widths[] = {600, 1000, 1000, 600, 1400, 3200};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g->colWidth(c), widths[c]);
        QVERIFY(!g->cellBackColor(1, c).isValid());
    }
    // Opening the readers page puts the cursor in the name box, the first field of a new entry.
    QCOMPARE(QApplication::focusWidget(), w.readerPage().Text5);
}

void TestForm1::lendingPageShowsInnerFramesAndFocusesScanBox()
{
    WindowFixture f;
    Form1& w = f.form();
    w.tushuchujie_Click();
    for (QGroupBox* inner : {w.lendingPage().Frame5, w.lendingPage().Frame6, w.lendingPage().Frame7, w.lendingPage().Frame8}) {
        QVERIFY(inner->isVisible());
    }
    QCOMPARE(QApplication::focusWidget(), w.lendingPage().Text3);
    // Input methods are off for the scan box, so the characters a scanner types go straight into
    // the box rather than through an input method's composition.
    QVERIFY(!w.lendingPage().Text3->testAttribute(Qt::WA_InputMethodEnabled));
}

// Renaming the table makes the book page's load fail. The user must see exactly one message, the
// program must not end, and the window must stay open.
void TestForm1::failingStatementIsReportedWindowStaysUsable()
{
    WindowFixture f;
    Form1& w = f.form();
    f.seed().book(1, u"B1"_s, u"《书》"_s);
    // A table that has gone: the load fails, the user is told, nothing ends.
    f.db().exec(u"ALTER TABLE 图书目录 RENAME TO 旧目录"_s);
    w.tushuluru_Click();
    QCOMPARE(f.desktop().messages.size(), 1);
    // The message carries the database error text, which names the missing table.
    QVERIFY(f.desktop().messages[0].contains(u"no such table"_s));
    QCOMPARE(f.desktop().endings, 0);
    QVERIFY(w.isVisible());
    // Once the table has its name back, the same menu loads normally: the header plus the one
    // book, and no second message.
    f.db().exec(u"ALTER TABLE 旧目录 RENAME TO 图书目录"_s);
    w.tushuluru_Click();
    QCOMPARE(w.bookPage().MSHFlexGrid1->Rows(), 2);
    QCOMPARE(f.desktop().messages.size(), 1);
}

// A list read only as far as the screen needs holds the engine's snapshot;
// while one is held the write-ahead log cannot start over and grows with
// every scan. A list whose page is not showing lets go of it, and reads again,
// on the same row, when its page shows.
void TestForm1::hiddenPageLetsGoOfItsReading()
{
    WindowFixture f;
    // All 700 books are written in one transaction, so the seeding itself leaves little behind in
    // the log.
    f.db().transaction([&] {
        for (int i = 1; i <= 700; ++i) {
            f.seed().book(i, u"B%1"_s.arg(i), u"《书》"_s);
        }
    });
    Form1& w = f.form();
    // After a write, can every frame of the log reach the file? Not while a
    // reading older than the write holds the log.
    // The checkpoint runs on a connection of its own, as the engine's own
    // checkpoints would after another program's write.
    const auto other = data::Connection::open(f.db().path(), f.library().settings.password);
    // Writes a change that alters nothing, only to add fresh frames to the log, then runs a
    // passive checkpoint. Its second and third columns are the frames in the log and the frames
    // copied back. They are equal only when no reading from before the write is still open.
    auto logCanStartOver = [&] {
        f.db().exec(u"UPDATE 图书目录 SET 金额 = 金额 WHERE 序号 = 1"_s);
        data::Statement checkpoint = other->prepare(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
        return checkpoint.step() && checkpoint.int64(1) == checkpoint.int64(2);
    };
    w.jieyueqingkuang_Click();
    // Lists every book in the query grid. Moving to row 300 leaves the list only partly read, so
    // its reading stays open.
    w.queryPage().Command11_Click();
    Grid* g = w.queryPage().MSHFlexGrid4;
    g->setRow(300);
    QVERIFY(!logCanStartOver());

    // The lending page now covers the query page, so the query list lets go of its reading and the
    // checkpoint can copy every frame.
    w.tushuchujie_Click();
    QVERIFY(logCanStartOver());
    QVERIFY(w.queryPage().Adodc4->isReleased());

    w.jieyueqingkuang_Click();
    QVERIFY(!w.queryPage().Adodc4->isReleased());
    // Back on the query page the list reads again and returns to row 300. Its 701 rows are the
    // header plus all 700 books.
    QCOMPARE(g->Row(), 300);
    QCOMPARE(g->Rows(), 701);
    QVERIFY(f.desktop().messages.isEmpty());

    // The book page under the lending page is out of sight as well.
    w.tushuluru_Click();
    QVERIFY(!logCanStartOver());
    w.tushuchujie_Click();
    QVERIFY(logCanStartOver());

    // Scans into the box beneath the query page: the showing list lets go of
    // its reading for each write and runs again on its row after it, so the
    // log stays small. (Held across the commits, it grows by about 1 MiB per
    // 100 scans.)
    f.seed().reader(1, u"A0001"_s, u"张三"_s);
    testing::type(w.lendingPage().Text3, u"A0001"_s);
    testing::pressEnter(w.lendingPage().Text3);
    w.jieyueqingkuang_Click();
    w.queryPage().Command11_Click();
    g->setRow(300);
    const QString wal = f.db().path() + u"-wal"_s;
    for (int scan = 0; scan < 300; ++scan) {
        // scan / 2 + 1 sends each of B1 to B150 twice: scans 0 and 1 are B1, and scans 298 and 299
        // are B150. Each copy is lent and then taken back, so the last scan shows a return.
        testing::type(w.lendingPage().Text3, u"B%1"_s.arg(scan / 2 + 1));
        testing::pressEnter(w.lendingPage().Text3);
    }
    QCOMPARE(w.lendingPage().Label18->text(), u"入库"_s);
    // 1536 * 1024 bytes is 1.5 MiB. A reading held across all 300 scans would grow the log by
    // about 3 MiB, so the bound fails unless the list lets go for each write.
    QVERIFY2(QFileInfo(wal).size() < 1536 * 1024, qPrintable(QString::number(QFileInfo(wal).size())));
    QVERIFY(!w.queryPage().Adodc4->isReleased());
    QCOMPARE(g->Row(), 300);
    QCOMPARE(g->Rows(), 701);
    QVERIFY(f.desktop().messages.isEmpty());
}

// QTEST_MAIN supplies main(): it creates the application object and runs each private slot of
// TestForm1 as a test.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
