// Form1: the one window of the program, the frame above its four pages
// (books, readers, lending, queries), which lie on top of one another; the
// menu brings one forward. The frame holds what the pages share: the current
// reader of the lending page, the kind of the last query and the picked
// dates, the progress panel and the import instructions panel.
//
// Slots keep ASCII names because moc cannot handle others; ordinary members
// carry the Chinese names the librarians use.
#pragma once

#include "ui/page_context.h"

#include <QDate>
#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;

namespace books {
class BookPage;
}
namespace readers {
class ReaderPage;
}
namespace circulation {
class LendingPage;
}
namespace queries {
class QueryPage;
}
namespace ui {
class ProgressPanel;
}

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // db and desktop outlive the window. dataDir holds the database, the
    // import files and the export workbook. pauseMs is the pause after a
    // write, before a grid is refreshed.
    Form1(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs, QWidget* parent = nullptr);
    ~Form1() override;

    void setPauseMs(int ms) { context_.setPauseMs(ms); }

    books::BookPage& bookPage() { return *books_; }
    readers::ReaderPage& readerPage() { return *readers_; }
    circulation::LendingPage& lendingPage() { return *lending_; }
    queries::QueryPage& queryPage() { return *queries_; }

    // ------------------------------------------------------ window-level state
    QString 当前阅览证;  // the lending page's current reader
    QString 查询方式;    // the kind of the last query started on the query page
    QDate 起始日期值;    // picked start date of the loan query
    QDate 终止日期值;    // picked end date of the loan query

    // ---------------------------------------------------------------- controls
    // Menu commands.
    QAction* jieyuerenyuanluru = nullptr;  // 借阅人员录入
    QAction* tushuluru = nullptr;          // 图书录入
    QAction* jieyueqingkuang = nullptr;    // 借阅记录查询
    QAction* tushuchujie = nullptr;        // 图书出借/归还

    QLabel* Image1 = nullptr;              // start picture
    QLabel* Label29 = nullptr;             // title under the picture
    ui::ProgressPanel* Frame16 = nullptr;  // progress panel
    QLabel* Label35 = nullptr;             // its caption
    QGroupBox* Frame18 = nullptr;          // import instructions panel
    QLabel* Label38 = nullptr;
    QPushButton* Command19 = nullptr;

public slots:
    // Menu commands: each brings its page forward; the two entry pages load
    // their grids at that moment.
    void tushuluru_Click();
    void jieyuerenyuanluru_Click();
    void tushuchujie_Click();
    void jieyueqingkuang_Click();

private:
    // The page the menu picked last; its lists are the ones showing.
    enum class Page { None, Books, Readers, Lending, Queries };
    void buildPanels(QWidget* client);
    // The picture and the title show only while no page does.
    void showStartScreenAlone();
    // The lists of every page but `showing` let go of their reading.
    void releaseListsBut(Page showing);

    ui::PageContext context_;
    books::BookPage* books_ = nullptr;
    readers::ReaderPage* readers_ = nullptr;
    circulation::LendingPage* lending_ = nullptr;
    queries::QueryPage* queries_ = nullptr;
    Page showing_ = Page::None;
};
