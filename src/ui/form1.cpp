/*
 * Builds the whole Form1 window and connects it. The constructor creates the four data controls,
 * then buildWindow lays out the start picture, each page inside its own hidden group box, and the
 * panels. connectHandlers then connects the menu, buttons, grids and calendars to slots defined
 * elsewhere, and installs the window as event filter on the text boxes. eventFilter sends key,
 * input-method and focus-in events from those boxes to per-box handlers. reportFailure and 停顿 pass
 * their work to the Desktop given at construction.
 */
#include "ui/form1.h"

#include "data/database.h"
#include "data/datacontrol.h"
#include "ui/desktop.h"
#include "ui/grid.h"
#include "ui/module1.h"
#include "ui/widgets.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::place;
using ui::twips;

namespace {

// Red captions: the title, the progress text and the import instructions.
const QString kRedText = u"color: rgb(255, 0, 0);"_s;
// The light red face of the import, export and purge buttons.
const QString kLightRedButton = u"QPushButton { background-color: rgb(255, 128, 128); }"_s;

// Tab moves through the widgets in the order given.
void chainTabOrder(std::initializer_list<QWidget*> order)
{
    // Links each neighbouring pair, so n widgets make n-1 calls: {A, B, C} gives setTabOrder(A, B)
    // and then setTabOrder(B, C). Every list passed in this file holds at least two widgets.
    for (auto it = order.begin(); it + 1 != order.end(); ++it) {
        QWidget::setTabOrder(*it, *(it + 1));
    }
}

// An unnamed label for fixed text. It is not kept in a member, so no handler can reach it later.
QLabel* caption(QWidget* parent, const QString& text, QRect where, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    label->setFont(font);
    return label;
}

// Unlike caption, the label gets an object name and is returned for storing in a member, as
// Label29 or Label5 are.
QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font)
{
    auto* label = place<QLabel>(parent, name, where, text);
    label->setFont(font);
    return label;
}

// With auto-default off, Enter on a focused button does not click it (Space still does). Every
// button on the form is made here, so this holds for all of them.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font)
{
    auto* b = place<QPushButton>(parent, name, where, text);
    b->setFont(font);
    b->setAutoDefault(false);
    return b;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, QRect where)
{
    return place<QGroupBox>(parent, name, where, title);
}

// The visible caption beside a box is a separate label, so the box carries its own accessible name
// to say what it holds.
QLineEdit* box(QWidget* parent, const QString& name, const QString& accessibleName, QRect where, const QFont& font)
{
    auto* edit = place<QLineEdit>(parent, name, where);
    edit->setFont(font);
    edit->setAccessibleName(accessibleName);
    return edit;
}

// The grid is bound to the DataControl passed in, so that control must exist before the page is
// built.
Grid* grid(QWidget* parent, const QString& name, const QString& accessibleName, QRect where, data::DataControl* control)
{
    auto* g = place<Grid>(parent, name, where);
    g->setFont(ui::songti(11.25));
    g->setAccessibleName(accessibleName);
    g->setDataControl(control);
    return g;
}

}  // namespace

Form1::Form1(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs, QWidget* parent)
    : QMainWindow(parent), db_(db), desktop_(desktop), dataDir_(std::move(dataDir)), pauseMs_(pauseMs)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"青禾文库V1.5"_s);
    setWindowIcon(ui::drawWindowIcon());
    // A fixed window without a maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The four data controls must exist before buildWindow, because grid() binds Adodc1 to Adodc4
    // to the four grids. Their parent is the window, which therefore owns them.
    Adodc1 = new data::DataControl(this);
    Adodc2 = new data::DataControl(this);
    Adodc3 = new data::DataControl(this);
    Adodc4 = new data::DataControl(this);
    Adodc1->setObjectName(u"Adodc1"_s);
    Adodc2->setObjectName(u"Adodc2"_s);
    Adodc3->setObjectName(u"Adodc3"_s);
    Adodc4->setObjectName(u"Adodc4"_s);

    // connectHandlers dereferences every control member, and all of them stay null until
    // buildWindow has run, so this order is required.
    buildWindow();
    connectHandlers();
}

Form1::~Form1()
{
    // The wheel filter lives on a grid's viewport; take it off before the
    // grids go.
    Module1::remove();
}

void Form1::buildWindow()
{
    // The menu actions appear in the order they are added here.
    auto* menu = menuBar();
    jieyuerenyuanluru = menu->addAction(u"借阅人员录入"_s);
    tushuluru = menu->addAction(u"图书录入"_s);
    jieyueqingkuang = menu->addAction(u"借阅记录查询"_s);
    tushuchujie = menu->addAction(u"图书出借/归还"_s);
    jieyuerenyuanluru->setObjectName(u"jieyuerenyuanluru"_s);
    tushuluru->setObjectName(u"tushuluru"_s);
    jieyueqingkuang->setObjectName(u"jieyueqingkuang"_s);
    tushuchujie->setObjectName(u"tushuchujie"_s);

    // The client area has a fixed size, and every widget on it is placed at absolute coordinates.
    // No layout moves anything.
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(ui::px(11760), ui::px(5640));
    setCentralWidget(client);

    // Created bottom first: a later sibling covers an earlier one.
    Label29 = namedLabel(client, u"Label29"_s, u"青禾文库V1.0"_s, twips(1080, 4800, 7095, 975),
                         ui::songti(35.25, true));
    Label29->setStyleSheet(kRedText);
    // The picture leaves a 120 margin on each side of the client area. On the left and right, 120
    // + 11520 = 11640 = 11760 − 120. At the top and bottom, 120 + 5400 = 5520 = 5640 − 120.
    Image1 = place<QLabel>(client, u"Image1"_s, twips(120, 120, 11520, 5400));
    Image1->setScaledContents(true);
    // The start picture is drawn at 1024×768. setScaledContents then stretches it to the label's
    // rectangle.
    Image1->setPixmap(ui::drawStartPicture(QSize(1024, 768)));

    // The build order sets the stacking, since later siblings lie on top. The pages cover the
    // picture whenever they are shown, and buildPanels runs last so its panels and calendars lie
    // above every page.
    buildBookPage();
    buildLendingPage();
    buildReaderPage();
    buildQueryPage();
    buildPanels();

    // Together with the fixed client size, this makes the window take the size of the client area
    // and menu bar, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Form1::buildBookPage()
{
    QWidget* client = centralWidget();
    // The frame starts at -120, -240 and is 12135 wide, so it reaches past the left and top edges
    // of the 11760-wide client area. The parts beyond those edges are clipped.
    Frame2 = frame(client, u"Frame2"_s, u"图书录入窗口"_s, twips(-120, -240, 12135, 6015));
    const QFont text = ui::songti(10.5);
    const QFont buttons = ui::heiti(10.5, true);

    MSHFlexGrid1 = grid(Frame2, u"MSHFlexGrid1"_s, u"图书目录"_s, twips(240, 360, 11535, 3975), Adodc1);

    Frame1 = frame(Frame2, u"Frame1"_s, u"图书资料"_s, twips(240, 4440, 11535, 1335));
    Frame1->setFont(text);
    // Each label sits left of its box. It starts at labelLeft, is 60 narrower than the gap to the
    // box, and sits 30 lower. For 条形码 the label is at 120, 450 and 840 − 120 − 60 = 660 wide; the
    // box is at 840, 420 and 2055×320.
    struct BoxPlace {
        const char16_t* label;
        const char16_t* accessible;
        int labelLeft, left, top, width;
    };
    const BoxPlace boxes[] = {
        {u"条形码", u"条形码", 120, 840, 420, 2055},
        {u"书名", u"书名", 3000, 3720, 420, 6495},
        {u"金  额", u"金  额", 120, 840, 900, 1575},
        {u"所有者", u"所有者", 3240, 3960, 900, 1575},
    };
    for (int i = 0; i < 4; ++i) {
        const BoxPlace& b = boxes[i];
        // The names take the form Text1(i) and Label1(i). The index i is the same one eventFilter
        // finds and passes to Text1_KeyPress, so Text1[0] is the barcode box.
        Label1[i] = namedLabel(Frame1, u"Label1(%1)"_s.arg(i), QString::fromUtf16(b.label),
                               twips(b.labelLeft, b.top + 30, b.left - b.labelLeft - 60, 300), text);
        Text1[i] = box(Frame1, u"Text1(%1)"_s.arg(i), QString::fromUtf16(b.accessible),
                       twips(b.left, b.top, b.width, 320), text);
    }
    // The 所有者 box starts with 图书室 already filled in.
    Text1[3]->setText(u"图书室"_s);

    Command1 = button(Frame1, u"Command1"_s, u"新增"_s, twips(5880, 870, 735, 375), buttons);
    Command2 = button(Frame1, u"Command2"_s, u"修改"_s, twips(6840, 870, 735, 375), buttons);
    Command5 = button(Frame1, u"Command5"_s, u"删除"_s, twips(7680, 870, 735, 375), buttons);
    Command7 = button(Frame1, u"Command7"_s, u"清空"_s, twips(8520, 870, 735, 375), buttons);
    Command12 = button(Frame1, u"Command12"_s, u"导入"_s, twips(9360, 870, 735, 375), buttons);
    Command14 = button(Frame1, u"Command14"_s, u"导出"_s, twips(10200, 870, 735, 375), buttons);
    Command12->setStyleSheet(kLightRedButton);
    Command14->setStyleSheet(kLightRedButton);

    // On this page the grid comes first in the tab chain, ahead of the four boxes and the buttons.
    chainTabOrder({MSHFlexGrid1, Text1[0], Text1[1], Text1[2], Text1[3], Command1, Command2, Command5, Command7,
                   Command12, Command14});
    // The book page stays hidden until the menu brings it forward.
    Frame2->hide();
}

void Form1::buildReaderPage()
{
    QWidget* client = centralWidget();
    Frame9 = frame(client, u"Frame9"_s, QString(), twips(120, 0, 11535, 5535));
    const QFont text = ui::songti(12);
    const QFont buttons = ui::heiti(10.5, true);

    Frame10 = frame(Frame9, u"Frame10"_s, QString(), twips(120, 120, 2895, 5295));
    // box holds the address of the member to fill, so the loop can assign Text5, Text4, Text6 and
    // Text7 in their top-to-bottom screen order.
    struct Row {
        const char16_t* label;
        QLineEdit** box;
        const char16_t* name;
        int top;
    };
    const Row rows[] = {
        {u"姓  名", &Text5, u"Text5", 240},
        {u"阅览证", &Text4, u"Text4", 720},
        {u"性  别", &Text6, u"Text6", 1200},
        {u"电  话", &Text7, u"Text7", 1680},
    };
    for (const Row& r : rows) {
        // The caption sits 45 below its box's top, so its text lines up with the taller 405 box.
        caption(Frame10, QString::fromUtf16(r.label), twips(120, r.top + 45, 840, 315), text);
        *r.box = box(Frame10, QString::fromUtf16(r.name), QString::fromUtf16(r.label), twips(960, r.top, 1815, 405),
                     text);
    }
    caption(Frame10, u"住  址"_s, twips(120, 2205, 840, 315), text);
    // Text8 is several lines high: it spans 2160 to 5205, just inside Frame10's 5295.
    Text8 = place<QPlainTextEdit>(Frame10, u"Text8"_s, twips(960, 2160, 1815, 3045));
    Text8->setFont(text);
    Text8->setAccessibleName(u"住  址"_s);
    // Without this, Tab would insert a tab character into Text8 instead of going on to Command3,
    // as the chain at the end of this page requires.
    Text8->setTabChangesFocus(true);

    // The buttons stand 480 apart in the left column, below the 住址 caption, which ends at 2520.
    // They end at 855, before Text8 starts at 960.
    Command3 = button(Frame10, u"Command3"_s, u"新增"_s, twips(120, 2760, 735, 375), buttons);
    Command4 = button(Frame10, u"Command4"_s, u"修改"_s, twips(120, 3240, 735, 375), buttons);
    Command6 = button(Frame10, u"Command6"_s, u"清空"_s, twips(120, 3720, 735, 375), buttons);
    Command13 = button(Frame10, u"Command13"_s, u"导入"_s, twips(120, 4200, 735, 375), buttons);
    Command20 = button(Frame10, u"Command20"_s, u"导出"_s, twips(120, 4680, 735, 375), buttons);
    Command13->setStyleSheet(kLightRedButton);
    Command20->setStyleSheet(kLightRedButton);

    MSHFlexGrid3 = grid(Frame9, u"MSHFlexGrid3"_s, u"借阅人员"_s, twips(3120, 240, 8295, 5130), Adodc3);

    chainTabOrder(
        {Text5, Text4, Text6, Text7, Text8, Command3, Command4, Command6, Command13, Command20, MSHFlexGrid3});
    Frame9->hide();
}

void Form1::buildLendingPage()
{
    QWidget* client = centralWidget();
    Frame4 = frame(client, u"Frame4"_s, QString(), twips(120, 0, 11535, 5535));
    const QFont text = ui::songti(12);

    Frame5 = frame(Frame4, u"Frame5"_s, QString(), twips(120, 120, 11295, 975));
    // The long caption wraps inside its 1740-wide area, which is two lines of 620 in height.
    auto* scanLabel = caption(Frame5, u"阅览证和书籍条  形码通用扫描框"_s, twips(120, 180, 1740, 620), text);
    scanLabel->setWordWrap(true);
    Text3 = box(Frame5, u"Text3"_s, u"阅览证和书籍条  形码通用扫描框"_s, twips(1920, 240, 2775, 405), text);
    // A scanner types Latin characters; an active Chinese input method must
    // not swallow them.
    Text3->setAttribute(Qt::WA_InputMethodEnabled, false);
    Text3->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    caption(Frame5, u"手工输入以回车键确认"_s, twips(1920, 660, 2775, 270), ui::songti(9));
    caption(Frame5, u"阅览证："_s, twips(5040, 300, 1080, 330), text);
    // The current reader's card, name and sex labels start empty.
    Label28 = namedLabel(Frame5, u"Label28"_s, QString(), twips(6120, 300, 1200, 330), text);
    caption(Frame5, u"姓名："_s, twips(7440, 300, 840, 330), text);
    Label5 = namedLabel(Frame5, u"Label5"_s, QString(), twips(8280, 300, 1440, 330), text);
    caption(Frame5, u"性别："_s, twips(9840, 300, 840, 330), text);
    Label7 = namedLabel(Frame5, u"Label7"_s, QString(), twips(10680, 300, 495, 330), text);

    Frame6 = frame(Frame4, u"Frame6"_s, QString(), twips(120, 1080, 3255, 2775));
    struct Pair {
        const char16_t* caption;
        const char16_t* name;
        QLabel** label;
    };
    const Pair pairs[] = {
        {u"条形码：", u"Label11", &Label11},   {u"书  名：", u"Label9", &Label9},
        {u"金  额：", u"Label13", &Label13},   {u"出借日期：", u"Label15", &Label15},
        {u"入库日期：", u"Label17", &Label17},
    };
    // The rows stand 480 apart, at tops 300, 780, 1260, 1740 and 2220. The last ends at 2550,
    // inside Frame6's 2775.
    for (int i = 0; i < 5; ++i) {
        const int top = 300 + i * 480;
        caption(Frame6, QString::fromUtf16(pairs[i].caption), twips(120, top, 1260, 330), text);
        *pairs[i].label = namedLabel(Frame6, QString::fromUtf16(pairs[i].name), QString(), twips(1380, top, 1800, 330),
                                     text);
    }

    Frame7 = frame(Frame4, u"Frame7"_s, QString(), twips(120, 3840, 3255, 1575));
    Label25 = namedLabel(Frame7, u"Label25"_s, u"左"_s, twips(240, 600, 480, 480), text);
    // Label18 is a large bold centred label between the 左 and 右 marks. Those two marks start
    // hidden.
    Label18 = namedLabel(Frame7, u"Label18"_s, QString(), twips(780, 480, 1695, 615), ui::heiti(24, true));
    Label18->setAlignment(Qt::AlignCenter);
    Label26 = namedLabel(Frame7, u"Label26"_s, u"右"_s, twips(2580, 600, 480, 480), text);
    Label25->hide();
    Label26->hide();

    Frame8 = frame(Frame4, u"Frame8"_s, QString(), twips(3480, 1080, 7935, 4335));
    MSHFlexGrid2 = grid(Frame8, u"MSHFlexGrid2"_s, u"借阅列表"_s, twips(120, 240, 7695, 3975), Adodc2);

    // The four inner frames are hidden along with the page itself. Showing Frame4 alone therefore
    // shows an empty page until they are shown as well.
    for (QGroupBox* inner : {Frame5, Frame6, Frame7, Frame8}) {
        inner->hide();
    }
    Frame4->hide();
}

void Form1::buildQueryPage()
{
    QWidget* client = centralWidget();
    Frame11 = frame(client, u"Frame11"_s, QString(), twips(120, 0, 11535, 5535));
    const QFont text = ui::songti(10.5);

    Frame13 = frame(Frame11, u"Frame13"_s, u"书籍出借情况"_s, twips(120, 240, 2055, 1215));
    Frame13->setFont(text);
    // The three buttons stand 315 apart, each 285 high.
    Command11 = button(Frame13, u"Command11"_s, u"所有书籍"_s, twips(240, 270, 1575, 285), text);
    Command9 = button(Frame13, u"Command9"_s, u"出借书籍"_s, twips(240, 585, 1575, 285), text);
    Command8 = button(Frame13, u"Command8"_s, u"未出借书籍"_s, twips(240, 900, 1575, 285), text);

    Frame14 = frame(Frame11, u"Frame14"_s, u"个人借阅模糊查找"_s, twips(120, 1560, 2055, 1095));
    Frame14->setFont(text);
    // Ten characters in a narrow column: a point smaller, so the hint fits.
    caption(Frame14, u"请输入阅览证号或姓名"_s, twips(60, 270, 1935, 255), ui::songti(9));
    Text10 = box(Frame14, u"Text10"_s, u"个人借阅模糊查找"_s, twips(120, 540, 1815, 300), text);
    caption(Frame14, u"以回车键确认"_s, twips(120, 840, 1815, 240), text);

    Frame12 = frame(Frame11, u"Frame12"_s, u"按书名模糊查找"_s, twips(120, 2760, 2055, 1095));
    Frame12->setFont(text);
    Text9 = box(Frame12, u"Text9"_s, u"按书名模糊查找"_s, twips(120, 330, 1815, 300), text);
    caption(Frame12, u"以回车键确认"_s, twips(120, 690, 1815, 240), text);

    Frame17 = frame(Frame11, u"Frame17"_s, u"按日期查询借阅记录"_s, twips(120, 3960, 2055, 1455));
    Frame17->setFont(text);
    // Each date button has a label to its right, Label36 or Label37. Both labels start empty.
    Command15 = button(Frame17, u"Command15"_s, u"起始日期"_s, twips(120, 300, 900, 315), text);
    Label36 = namedLabel(Frame17, u"Label36"_s, QString(), twips(1080, 330, 915, 285), text);
    Command16 = button(Frame17, u"Command16"_s, u"终止日期 "_s, twips(120, 675, 900, 315), text);
    Label37 = namedLabel(Frame17, u"Label37"_s, QString(), twips(1080, 705, 915, 285), text);
    Command17 = button(Frame17, u"Command17"_s, u"确定"_s, twips(660, 1050, 735, 315), text);

    // The grid ends at 4875. The purge and export buttons sit below it, at 4960.
    MSHFlexGrid4 = grid(Frame11, u"MSHFlexGrid4"_s, u"查询结果"_s, twips(2235, 360, 9135, 4515), Adodc4);
    Command18 = button(Frame11, u"Command18"_s, u"已归还的借阅记录删除"_s, twips(8280, 4960, 2175, 375), text);
    Command10 = button(Frame11, u"Command10"_s, u"导出"_s, twips(10560, 4960, 735, 375), text);
    Command18->setStyleSheet(kLightRedButton);
    Command10->setStyleSheet(kLightRedButton);
    Frame11->hide();
}

void Form1::buildPanels()
{
    QWidget* client = centralWidget();
    // The progress panel sits over the middle of the client area. It stays hidden until it is
    // shown.
    Frame16 = frame(client, u"Frame16"_s, QString(), twips(2760, 2160, 6855, 855));
    Label35 = namedLabel(Frame16, u"Label35"_s, u"系统正为您导入数据库，请稍侯……"_s, twips(360, 315, 6135, 375),
                         ui::songti(15));
    Label35->setAlignment(Qt::AlignCenter);
    Label35->setStyleSheet(kRedText);
    Frame16->hide();

    // The pickers keep their corner; a month calendar needs more room than
    // the form gave it to be readable.
    Calendar1 = place<QCalendarWidget>(client, u"Calendar1"_s,
                                       QRect(QPoint(ui::px(1320), ui::px(2280)), QSize(250, 170)));
    Calendar2 = place<QCalendarWidget>(client, u"Calendar2"_s,
                                       QRect(QPoint(ui::px(1320), ui::px(2640)), QSize(250, 170)));
    // Each calendar has no week-number column, Chinese names and an opaque background. It stays
    // hidden until it is needed.
    for (auto [calendar, name] : {std::pair {Calendar1, u"起始日期"_s}, std::pair {Calendar2, u"终止日期"_s}}) {
        calendar->setAccessibleName(name);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        calendar->setAutoFillBackground(true);
        calendar->hide();
    }

    Frame18 = frame(client, u"Frame18"_s, u"特别说明："_s, twips(1680, 1440, 7935, 1695));
    Frame18->setFont(ui::songti(12, true));
    Label38 = namedLabel(
        Frame18, u"Label38"_s,
        u"    批量导入说明：导入文件位于EXE文件的所在文件夹下的“书籍批量录入.xls”，其中“第5列”的“数量”指同一条形码书的本数，不填表示1本。"_s,
        twips(360, 360, 7455, 1095), ui::songti(15));
    Label38->setWordWrap(true);
    Label38->setStyleSheet(kRedText);
    Command19 = button(Frame18, u"Command19"_s, u"确定"_s, twips(6960, 1200, 735, 375), ui::songti(10.5));
    Frame18->hide();

    // A group box does not paint its own background by default, so a page or panel would let the
    // siblings beneath it, such as the start picture, show through. With auto-fill each one paints
    // over them.
    for (QGroupBox* panel : {Frame16, Frame18}) {
        panel->setAutoFillBackground(true);
    }
    for (QGroupBox* page : {Frame2, Frame4, Frame9, Frame11}) {
        page->setAutoFillBackground(true);
    }
}

void Form1::connectHandlers()
{
    // The menu actions connect to their slots. The handlers of all four pages run only after this
    // point.
    connect(tushuluru, &QAction::triggered, this, &Form1::tushuluru_Click);
    connect(jieyuerenyuanluru, &QAction::triggered, this, &Form1::jieyuerenyuanluru_Click);
    connect(tushuchujie, &QAction::triggered, this, &Form1::tushuchujie_Click);
    connect(jieyueqingkuang, &QAction::triggered, this, &Form1::jieyueqingkuang_Click);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    // A grid's Click is a Grid signal. It connects here just like the button clicks.
    connect(MSHFlexGrid1, &Grid::Click, this, &Form1::MSHFlexGrid1_Click);

    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(MSHFlexGrid3, &Grid::Click, this, &Form1::MSHFlexGrid3_Click);

    connect(Command11, &QPushButton::clicked, this, &Form1::Command11_Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(Command15, &QPushButton::clicked, this, &Form1::Command15_Click);
    connect(Command16, &QPushButton::clicked, this, &Form1::Command16_Click);
    connect(Command17, &QPushButton::clicked, this, &Form1::Command17_Click);
    connect(Command18, &QPushButton::clicked, this, &Form1::Command18_Click);
    connect(Calendar1, &QCalendarWidget::clicked, this, &Form1::Calendar1_Click);
    connect(Calendar2, &QCalendarWidget::clicked, this, &Form1::Calendar2_Click);

    // All four Text1 boxes report to this window. eventFilter tells them apart by index.
    for (QLineEdit* edit : Text1) {
        edit->installEventFilter(this);
    }
    // Key presses matter for Text3, Text9 and Text10, and focus-in matters for Text4 to Text8.
    // Text9 and Text10 also report input-method events.
    for (QWidget* edit : std::initializer_list<QWidget*> {Text3, Text9, Text10, Text4, Text5, Text6, Text7, Text8}) {
        edit->installEventFilter(this);
    }

    // The wheel pages a grid only while it has the focus.
    for (Grid* g : {MSHFlexGrid1, MSHFlexGrid2, MSHFlexGrid3, MSHFlexGrid4}) {
        // g is captured by value, so each grid installs the wheel handling for itself when it gets
        // the focus.
        connect(g, &Grid::GotFocus, this, [this, g] { Module1::install(this, g); });
        connect(g, &Grid::LostFocus, this, [] { Module1::remove(); });
    }
}

// A key handler's result decides whether the key press is swallowed. Key presses in Text4 to Text8
// fall through to the base filter unhandled.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < 4; ++i) {
            if (watched == Text1[i]) {
                return Text1_KeyPress(i, key);
            }
        }
        if (watched == Text3) {
            return Text3_KeyPress(key);
        }
        if (watched == Text9) {
            return Text9_KeyPress(key);
        }
        if (watched == Text10) {
            return Text10_KeyPress(key);
        }
    } else if (event->type() == QEvent::InputMethodQuery && watched == Text3) {
        // Only the scan box answers input-method queries here, and the handler's result stands as
        // the filter's result.
        return Text3_InputMethodQuery(static_cast<QInputMethodQueryEvent*>(event));
    } else if (event->type() == QEvent::InputMethod) {
        if (watched == Text9) {
            // The committed-text handlers and ReaderBox_GotFocus run beside normal handling. Their
            // events still go on to the base filter and so reach the box.
            Text9_InputMethod(static_cast<QInputMethodEvent*>(event));
        } else if (watched == Text10) {
            Text10_InputMethod(static_cast<QInputMethodEvent*>(event));
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == Text4 || watched == Text5 || watched == Text6 || watched == Text7 || watched == Text8) {
            ReaderBox_GotFocus(static_cast<QWidget*>(watched));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::reportFailure(const QString& text)
{
    // Every failure message has the same first line, followed by the reason text. guarded passes
    // each caught exception's what() here.
    desktop_.message(this, u"操作没有完成，数据库中的数据保持原样。\n原因：%1"_s.arg(text));
}

void Form1::停顿()
{
    // pauseMs_ can change through setPauseMs, so each pause uses the value current at the time of
    // the call.
    desktop_.pause(pauseMs_);
}
