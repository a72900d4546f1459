// The query page's date pickers, the search of loans by lend date, and the
// purge of returned loans.
#include "queries/query_page.h"

#include "data/datacontrol.h"
#include "ui/desktop.h"
#include "ui/form1.h"
#include "ui/grid.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

void Form1::Command15_Click()
{
    // Enter on a day picks it as a click does, for those who use the keys.
    connect(Calendar1, &QCalendarWidget::activated, this, &Form1::Calendar1_Click, Qt::UniqueConnection);
    Calendar1->show();
    Calendar1->setFocus();
}

void Form1::Command16_Click()
{
    connect(Calendar2, &QCalendarWidget::activated, this, &Form1::Calendar2_Click, Qt::UniqueConnection);
    Calendar2->show();
    Calendar2->setFocus();
}

void Form1::Calendar1_Click(QDate date)
{
    Label36->setText(data::shownDate(date));
    起始日期值 = date;
    Calendar1->hide();
    Command15->setFocus();
}

void Form1::Calendar2_Click(QDate date)
{
    Label37->setText(data::shownDate(date));
    终止日期值 = date;
    Calendar2->hide();
    Command16->setFocus();
}

void Form1::Command17_Click()
{
    查询方式 = queries::k按日期查询;
    bool shown = false;
    if (!guarded([&] { shown = queries::showPageQuery(*this); })) {
        return;
    }
    if (!shown) {
        desktop().message(this, u"起始日期和终止日期尚未完全选定！"_s);
    }
}

void Form1::Command18_Click()
{
    if (!desktop().ask(
            this,
            u"警告：此按钮的作用为删除已入库书籍的借阅记录（外借的书籍借阅记录不删除），请确认是否真的需要删除？"_s)) {
        return;
    }
    std::optional<qint64> deleted;
    if (!guarded([&] { deleted = queries::purgeReturnedLoans(db()); })) {
        return;
    }
    desktop().message(this, u"所有阅览者的借阅记录全部清空！"_s);
    if (!deleted) {
        return;  // the table was empty: nothing changed, nothing to show again
    }
    停顿();
    Adodc4->setConnection(&db());
    // Run the grid's own query again so that it loses the purged loans; a
    // kind set by typing alone has left no query in the grid to run.
    if (!查询方式.isEmpty() && !Adodc4->recordSource().isEmpty()) {
        guarded([&] { MSHFlexGrid4->refresh(); });
    }
}
