#include "form1.h"

#include "books/book_page.h"
#include "circulation/lending_page.h"
#include "queries/query_page.h"
#include "readers/reader_page.h"
#include "ui/grid.h"
#include "ui/module1.h"
#include "ui/progress_panel.h"
#include "ui/widgets.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::twips;

Form1::Form1(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs, QWidget* parent)
    : QMainWindow(parent), context_(db, desktop, std::move(dataDir), pauseMs)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"青禾文库V1.5"_s);
    setWindowIcon(ui::windowIcon());
    // A fixed window without a maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    context_.setWindow(this);

    auto* menu = menuBar();
    jieyuerenyuanluru = menu->addAction(u"借阅人员录入"_s);
    tushuluru = menu->addAction(u"图书录入"_s);
    jieyueqingkuang = menu->addAction(u"借阅记录查询"_s);
    tushuchujie = menu->addAction(u"图书出借/归还"_s);
    jieyuerenyuanluru->setObjectName(u"jieyuerenyuanluru"_s);
    tushuluru->setObjectName(u"tushuluru"_s);
    jieyueqingkuang->setObjectName(u"jieyueqingkuang"_s);
    tushuchujie->setObjectName(u"tushuchujie"_s);

    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(ui::px(11760), ui::px(5640));
    setCentralWidget(client);

    // Created bottom first: a later sibling covers an earlier one.
    Label29 = ui::namedLabel(client, u"Label29"_s, u"青禾文库V1.0"_s, twips(1080, 4800, 7095, 975),
                             ui::songti(35.25, true));
    Label29->setStyleSheet(ui::kRedText);
    Image1 = ui::place<QLabel>(client, u"Image1"_s, twips(120, 120, 11520, 5400));
    Image1->setScaledContents(true);
    Image1->setPixmap(ui::drawStartPicture(QSize(1024, 768)));

    books_ = new books::BookPage(context_, client, this);
    lending_ = new circulation::LendingPage(context_, 当前阅览证, client, this);
    readers_ = new readers::ReaderPage(context_, client, this);
    queries_ = new queries::QueryPage(context_, {查询方式, 起始日期值, 终止日期值}, client, this);
    buildPanels(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(tushuluru, &QAction::triggered, this, &Form1::tushuluru_Click);
    connect(jieyuerenyuanluru, &QAction::triggered, this, &Form1::jieyuerenyuanluru_Click);
    connect(tushuchujie, &QAction::triggered, this, &Form1::tushuchujie_Click);
    connect(jieyueqingkuang, &QAction::triggered, this, &Form1::jieyueqingkuang_Click);

    const Grid* pageOf[] = {books_->MSHFlexGrid1, readers_->MSHFlexGrid3, lending_->MSHFlexGrid2,
                            queries_->MSHFlexGrid4};
    context_.setShowing(
        [this, pageOf](const Grid* list) { return showing_ != Page::None && pageOf[int(showing_) - 1] == list; });
    // The wheel pages a grid only while it has the focus.
    for (Grid* g : {books_->MSHFlexGrid1, lending_->MSHFlexGrid2, readers_->MSHFlexGrid3, queries_->MSHFlexGrid4}) {
        context_.addList(g);
        connect(g, &Grid::GotFocus, this, [this, g] { Module1::install(this, g); });
        connect(g, &Grid::LostFocus, this, [] { Module1::remove(); });
    }
}

Form1::~Form1()
{
    // The wheel filter lives on a grid's viewport; take it off before the
    // grids go.
    Module1::remove();
}

void Form1::buildPanels(QWidget* client)
{
    Frame16 = new ui::ProgressPanel(client);
    Label35 = Frame16->Label35;
    context_.setProgress(Frame16);

    // The pickers lie over the progress panel, the instructions over both.
    queries_->Calendar1->raise();
    queries_->Calendar2->raise();

    Frame18 = ui::frame(client, u"Frame18"_s, u"特别说明："_s, twips(1680, 1440, 7935, 1695));
    Frame18->setFont(ui::songti(12, true));
    Frame18->setAutoFillBackground(true);
    // The book page writes the text (where its import file lies) and runs
    // the import from the button.
    Label38 = ui::namedLabel(Frame18, u"Label38"_s, QString(), twips(360, 360, 7455, 1095), ui::songti(15));
    Label38->setWordWrap(true);
    Label38->setStyleSheet(ui::kRedText);
    Command19 = ui::button(Frame18, u"Command19"_s, u"确定"_s, twips(6960, 1200, 735, 375), ui::songti(10.5));
    Frame18->hide();
    books_->attachImportPanel(Frame18, Label38, Command19);
    // The text names the data folder, whose path may need more lines than
    // the label has: the label then grows downwards to show them all, with
    // the button below it.
    if (const int needed = Label38->heightForWidth(Label38->width()); needed > Label38->height()) {
        const int margin = Frame18->height() - Command19->geometry().bottom();
        Label38->resize(Label38->width(), needed);
        Command19->move(Command19->x(), Label38->geometry().bottom() + margin);
        Frame18->resize(Frame18->width(), Command19->geometry().bottom() + margin);
    }
}

void Form1::showStartScreenAlone()
{
    // The title reaches below the picture and the pages end above the
    // window's bottom edge: left showing, its strokes would peek out under a
    // page.
    const bool pageShown = books_->Frame2->isVisibleTo(this) || lending_->Frame4->isVisibleTo(this)
                           || readers_->Frame9->isVisibleTo(this) || queries_->Frame11->isVisibleTo(this);
    Image1->setVisible(!pageShown);
    Label29->setVisible(!pageShown);
}

void Form1::releaseListsBut(Page showing)
{
    showing_ = showing;
    if (showing != Page::Books) {
        books_->releaseList();
    }
    if (showing != Page::Readers) {
        readers_->releaseList();
    }
    if (showing != Page::Lending) {
        lending_->releaseList();
    }
    if (showing != Page::Queries) {
        queries_->releaseList();
    }
}

void Form1::tushuluru_Click()
{
    readers_->Frame9->hide();
    queries_->Frame11->hide();
    books_->Frame2->show();
    lending_->Frame4->hide();
    showStartScreenAlone();
    releaseListsBut(Page::Books);
    books_->showList();
}

void Form1::jieyuerenyuanluru_Click()
{
    books_->Frame2->hide();
    lending_->Frame4->hide();
    queries_->Frame11->hide();
    readers_->Frame9->show();
    readers_->Text5->setFocus();
    showStartScreenAlone();
    releaseListsBut(Page::Readers);
    readers_->showList();
}

void Form1::tushuchujie_Click()
{
    books_->Frame2->show();
    readers_->Frame9->hide();
    lending_->Frame4->show();
    queries_->Frame11->hide();
    showStartScreenAlone();
    // The book page lies under the lending page, out of sight: its list need
    // not hold a reading either.
    releaseListsBut(Page::Lending);
    lending_->showPage();
    lending_->Text3->setFocus();
}

void Form1::jieyueqingkuang_Click()
{
    queries_->Frame11->show();
    showStartScreenAlone();
    releaseListsBut(Page::Queries);
    queries_->showPage();
}
