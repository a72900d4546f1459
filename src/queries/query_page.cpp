#include "queries/query_page.h"

#include "data/datacontrol.h"
#include "queries/query_export.h"
#include "ui/export_procedure.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using ui::twips;

namespace queries {

namespace {

const QString kPurgeQuestion =
    u"警告：此按钮的作用为删除已入库书籍的借阅记录（外借的书籍借阅记录不删除），请确认是否真的需要删除？"_s;
const QString kPurged = u"所有阅览者的借阅记录全部清空！"_s;
const QString kPurgedListBehind = u"已归还的借阅记录已经删除，但查询结果未能刷新。"_s;
// The export workbook is open in a spreadsheet program (its lock file lies
// beside it): saving under it would leave that window showing the old sheet.
const QString kWorkbookOpen = u"系统检测到已打开EXCEL文档，需要关闭EXCEL文档才能运行！"_s;

// A key that types into the box: a character, Enter, Backspace, Delete, Esc
// or a control chord such as Ctrl+V. Moving the cursor, a lone Shift or Tab
// (which only leaves the box) types nothing.
bool typesIntoBox(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape: return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return false;
    default: return !event->text().isEmpty();
    }
}

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

QueryPage::QueryPage(ui::PageContext& context, SharedValues shared, QWidget* client, QObject* parent)
    : QObject(parent), ctx_(context), 查询方式(shared.查询方式), 起始日期值(shared.起始日期值),
      终止日期值(shared.终止日期值)
{
    using ui::button;
    using ui::caption;
    Adodc4 = ui::dataControl(this, u"Adodc4"_s);
    Frame11 = ui::frame(client, u"Frame11"_s, QString(), twips(120, 0, 11535, 5535));
    Frame11->setAutoFillBackground(true);
    const QFont text = ui::songti(10.5);

    Frame13 = ui::frame(Frame11, u"Frame13"_s, u"书籍出借情况"_s, twips(120, 240, 2055, 1215));
    Frame13->setFont(text);
    Command11 = button(Frame13, u"Command11"_s, u"所有书籍"_s, twips(240, 270, 1575, 285), text);
    Command9 = button(Frame13, u"Command9"_s, u"出借书籍"_s, twips(240, 585, 1575, 285), text);
    Command8 = button(Frame13, u"Command8"_s, u"未出借书籍"_s, twips(240, 900, 1575, 285), text);

    Frame14 = ui::frame(Frame11, u"Frame14"_s, u"个人借阅模糊查找"_s, twips(120, 1560, 2055, 1095));
    Frame14->setFont(text);
    // Ten characters in a narrow column: a point smaller, so the hint fits.
    caption(Frame14, u"请输入阅览证号或姓名"_s, twips(60, 270, 1935, 255), ui::songti(9));
    Text10 = ui::box(Frame14, u"Text10"_s, u"个人借阅模糊查找"_s, twips(120, 540, 1815, 300), text);
    caption(Frame14, u"以回车键确认"_s, twips(120, 840, 1815, 240), text);

    Frame12 = ui::frame(Frame11, u"Frame12"_s, u"按书名模糊查找"_s, twips(120, 2760, 2055, 1095));
    Frame12->setFont(text);
    Text9 = ui::box(Frame12, u"Text9"_s, u"按书名模糊查找"_s, twips(120, 330, 1815, 300), text);
    caption(Frame12, u"以回车键确认"_s, twips(120, 690, 1815, 240), text);

    Frame17 = ui::frame(Frame11, u"Frame17"_s, u"按日期查询借阅记录"_s, twips(120, 3960, 2055, 1455));
    Frame17->setFont(text);
    // Beside its button a date has 64 pixels of the column: in 9 points the
    // longest (2026-12-31) reads whole.
    const QFont date = ui::songti(9);
    Command15 = button(Frame17, u"Command15"_s, u"起始日期"_s, twips(120, 300, 900, 315), text);
    Label36 = ui::namedLabel(Frame17, u"Label36"_s, QString(), twips(1035, 330, 960, 285), date);
    Command16 = button(Frame17, u"Command16"_s, u"终止日期 "_s, twips(120, 675, 900, 315), text);
    Label37 = ui::namedLabel(Frame17, u"Label37"_s, QString(), twips(1035, 705, 960, 285), date);
    Command17 = button(Frame17, u"Command17"_s, u"确定"_s, twips(660, 1050, 735, 315), text);

    MSHFlexGrid4 = ui::grid(Frame11, u"MSHFlexGrid4"_s, u"查询结果"_s, twips(2235, 360, 9135, 4515), Adodc4);
    Command18 = button(Frame11, u"Command18"_s, u"已归还的借阅记录删除"_s, twips(8280, 4960, 2175, 375), text);
    Command10 = button(Frame11, u"Command10"_s, u"导出"_s, twips(10560, 4960, 735, 375), text);
    Command18->setStyleSheet(ui::kLightRedButton);
    Command10->setStyleSheet(ui::kLightRedButton);
    Frame11->hide();

    // The pickers keep their corner; a month calendar needs more room than
    // the form gave it to be readable.
    Calendar1 = ui::place<QCalendarWidget>(client, u"Calendar1"_s,
                                           QRect(QPoint(ui::px(1320), ui::px(2280)), QSize(250, 170)));
    Calendar2 = ui::place<QCalendarWidget>(client, u"Calendar2"_s,
                                           QRect(QPoint(ui::px(1320), ui::px(2640)), QSize(250, 170)));
    for (auto [calendar, name] : {std::pair {Calendar1, u"起始日期"_s}, std::pair {Calendar2, u"终止日期"_s}}) {
        calendar->setAccessibleName(name);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        calendar->setAutoFillBackground(true);
        calendar->hide();
    }

    for (QLineEdit* edit : {Text9, Text10}) {
        edit->installEventFilter(this);
    }
    connect(Command11, &QPushButton::clicked, this, &QueryPage::Command11_Click);
    connect(Command8, &QPushButton::clicked, this, &QueryPage::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &QueryPage::Command9_Click);
    connect(Command15, &QPushButton::clicked, this, &QueryPage::Command15_Click);
    connect(Command16, &QPushButton::clicked, this, &QueryPage::Command16_Click);
    connect(Command17, &QPushButton::clicked, this, &QueryPage::Command17_Click);
    connect(Command18, &QPushButton::clicked, this, &QueryPage::Command18_Click);
    connect(Command10, &QPushButton::clicked, this, &QueryPage::Command10_Click);
    connect(Calendar1, &QCalendarWidget::clicked, this, &QueryPage::Calendar1_Click);
    connect(Calendar2, &QCalendarWidget::clicked, this, &QueryPage::Calendar2_Click);
}

void QueryPage::showPage()
{
    ctx_.guarded([&] { MSHFlexGrid4->resume(); });
}

void QueryPage::releaseList()
{
    MSHFlexGrid4->release();
}

PageInputs QueryPage::inputs() const
{
    PageInputs in;
    in.查询方式 = 查询方式;
    in.title = Text9->text();
    in.reader = Text10->text();
    in.datesPicked = !Label36->text().isEmpty() && !Label37->text().isEmpty();
    in.start = 起始日期值;
    in.end = 终止日期值;
    return in;
}

void QueryPage::showInGrid(const Query& query, bool loanColumns)
{
    Adodc4->setConnection(&ctx_.db());
    // A new list starts at its first row, not where the last one was left.
    Adodc4->clear();
    Adodc4->setRecordSource(query.sql, query.values);
    MSHFlexGrid4->refresh();
    const int* widths = loanColumns ? kLoanWidths : kBookWidths;
    for (int c = 0; c < 6; ++c) {
        MSHFlexGrid4->setColWidth(c, widths[c]);
    }
    MSHFlexGrid4->setTopRow(1);
}

bool QueryPage::showPageQuery()
{
    const PageInputs in = inputs();
    const std::optional<Query> query = plannedQuery(ctx_.db(), in);
    if (!query) {
        return false;
    }
    showInGrid(*query, isLoanQuery(in.查询方式));
    return true;
}

void QueryPage::startQuery(const QString& kind)
{
    查询方式 = kind;
    ctx_.guarded([&] { showPageQuery(); });
}

void QueryPage::Command11_Click()
{
    startQuery(k所有书籍);
}

void QueryPage::Command8_Click()
{
    startQuery(k未出借书籍);
}

void QueryPage::Command9_Click()
{
    startQuery(k出借书籍);
}

bool QueryPage::Text9_KeyPress(QKeyEvent* event)
{
    // Any typing makes the title search the page's query, even before Enter:
    // the export then exports the search for the box's current text.
    if (!typesIntoBox(event)) {
        return false;
    }
    查询方式 = k按书名模糊;
    if (isEnter(event)) {
        ctx_.guarded([&] { showPageQuery(); });
    }
    return false;  // the box gets the key as it is
}

void QueryPage::Text9_InputMethod(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty()) {
        查询方式 = k按书名模糊;
    }
}

bool QueryPage::Text10_KeyPress(QKeyEvent* event)
{
    if (!typesIntoBox(event)) {
        return false;
    }
    查询方式 = k个人查询;
    // An empty box names neither a card nor a reader: nothing to search.
    if (isEnter(event) && !Text10->text().isEmpty()) {
        ctx_.guarded([&] { showPageQuery(); });
    }
    return false;
}

void QueryPage::Text10_InputMethod(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty()) {
        查询方式 = k个人查询;
    }
}

void QueryPage::Command15_Click()
{
    // Enter on a day picks it as a click does, for those who use the keys.
    connect(Calendar1, &QCalendarWidget::activated, this, &QueryPage::Calendar1_Click, Qt::UniqueConnection);
    Calendar1->show();
    Calendar1->setFocus();
}

void QueryPage::Command16_Click()
{
    connect(Calendar2, &QCalendarWidget::activated, this, &QueryPage::Calendar2_Click, Qt::UniqueConnection);
    Calendar2->show();
    Calendar2->setFocus();
}

void QueryPage::Calendar1_Click(QDate date)
{
    Label36->setText(data::shownDate(date));
    起始日期值 = date;
    Calendar1->hide();
    Command15->setFocus();
}

void QueryPage::Calendar2_Click(QDate date)
{
    Label37->setText(data::shownDate(date));
    终止日期值 = date;
    Calendar2->hide();
    Command16->setFocus();
}

void QueryPage::Command17_Click()
{
    查询方式 = k按日期查询;
    bool shown = false;
    if (!ctx_.guarded([&] { shown = showPageQuery(); })) {
        return;
    }
    if (!shown) {
        ctx_.message(kDatesNotPicked);
    }
}

void QueryPage::Command18_Click()
{
    if (!ctx_.ask(kPurgeQuestion)) {
        return;
    }
    ctx_.writeThenRefresh(
        MSHFlexGrid4,
        [&] {
            const std::optional<qint64> deleted = purgeReturnedLoans(ctx_.db());
            ctx_.db().truncateJournal();
            ctx_.message(kPurged);
            // An empty table: nothing changed, nothing to show again.
            return deleted.has_value();
        },
        [&] {
            Adodc4->setConnection(&ctx_.db());
            // Run the grid's own query again so that it loses the purged
            // loans; a kind set by typing alone has left no query in the grid
            // to run.
            if (!查询方式.isEmpty() && !Adodc4->recordSource().isEmpty()) {
                MSHFlexGrid4->refresh();
            }
        },
        kPurgedListBehind);
}

void QueryPage::Command10_Click()
{
    // The open workbook is told first, even before any query of the page.
    if (workbooks::exportWorkbookLock(ctx_.dataDir())) {
        ctx_.message(kWorkbookOpen);
        return;
    }
    // The page's current query as the boxes read now, not necessarily what
    // the grid shows.
    const QueryExport query = queryExport(inputs());
    if (!query.description) {
        if (!query.message.isEmpty()) {
            ctx_.message(query.message);
        }
        return;
    }
    ui::exportToWorkbook(ctx_, *query.description);
}

bool QueryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Text9) {
            return Text9_KeyPress(key);
        }
        if (watched == Text10) {
            return Text10_KeyPress(key);
        }
    } else if (event->type() == QEvent::InputMethod) {
        if (watched == Text9) {
            Text9_InputMethod(static_cast<QInputMethodEvent*>(event));
        } else if (watched == Text10) {
            Text10_InputMethod(static_cast<QInputMethodEvent*>(event));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace queries
