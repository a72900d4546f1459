// The query page: the book status lists, the title search, the reader
// search, the search of loans by lend date, and the purge of returned loans.
// Every trigger first records its kind in 查询方式, so that the page's
// export and the purge know what the grid's query is.
#pragma once

#include "queries/query_sql.h"

#include <QDate>
#include <QObject>

class Grid;
class QCalendarWidget;
class QGroupBox;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class DataControl;
}

namespace ui {
class PageContext;
}

namespace queries {

// The window-level values the page reads and writes.
struct SharedValues {
    QString& 查询方式;  // the kind of the last query started here
    QDate& 起始日期值;  // picked start date of the loan query
    QDate& 终止日期值;  // picked end date of the loan query
};

class QueryPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls on `client`, hidden; the calendars lie on
    // `client` too, over every page.
    QueryPage(ui::PageContext& context, SharedValues shared, QWidget* client, QObject* parent);

    // The grid runs its list again if it let go of its reading while
    // another page showed.
    void showPage();
    void releaseList();

    // 查询方式, the two search boxes, the picker labels and the picked dates
    // as they are now.
    PageInputs inputs() const;

    QGroupBox* Frame11 = nullptr;  // the page
    QGroupBox* Frame13 = nullptr;
    QPushButton* Command11 = nullptr;  // 所有书籍
    QPushButton* Command9 = nullptr;   // 出借书籍
    QPushButton* Command8 = nullptr;   // 未出借书籍
    QGroupBox* Frame14 = nullptr;
    QLineEdit* Text10 = nullptr;  // card or name
    QGroupBox* Frame12 = nullptr;
    QLineEdit* Text9 = nullptr;  // title
    QGroupBox* Frame17 = nullptr;
    QPushButton* Command15 = nullptr;  // 起始日期
    QLabel* Label36 = nullptr;
    QPushButton* Command16 = nullptr;  // 终止日期
    QLabel* Label37 = nullptr;
    QPushButton* Command17 = nullptr;  // 确定
    Grid* MSHFlexGrid4 = nullptr;
    data::DataControl* Adodc4 = nullptr;
    QPushButton* Command18 = nullptr;      // 已归还的借阅记录删除
    QPushButton* Command10 = nullptr;      // 导出
    QCalendarWidget* Calendar1 = nullptr;  // start date picker
    QCalendarWidget* Calendar2 = nullptr;  // end date picker

public slots:
    void Command11_Click();
    void Command8_Click();
    void Command9_Click();
    void Command15_Click();
    void Command16_Click();
    void Command17_Click();
    void Command18_Click();
    void Command10_Click();  // the current query into the export workbook
    void Calendar1_Click(QDate date);
    void Calendar2_Click(QDate date);

public:
    bool Text9_KeyPress(QKeyEvent* event);   // title search
    bool Text10_KeyPress(QKeyEvent* event);  // reader search
    // Text committed by an input method counts as typed in the query boxes.
    void Text9_InputMethod(QInputMethodEvent* event);
    void Text10_InputMethod(QInputMethodEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists `query` in the grid from its first row, with the column widths
    // of its kind. Throws data::DbError.
    void showInGrid(const Query& query, bool loanColumns);
    // Runs the page's current query into the grid; false when there is none
    // to run (see pageQuery). Throws data::DbError.
    bool showPageQuery();
    void startQuery(const QString& kind);

    ui::PageContext& ctx_;
    QString& 查询方式;
    QDate& 起始日期值;
    QDate& 终止日期值;
};

}  // namespace queries
