// The query page: the book status lists, the title search and the reader
// search. Every trigger first records its kind in 查询方式, so that the
// page's export and the purge know what the grid's query is.
#include "queries/query_page.h"

#include "data/datacontrol.h"
#include "ui/form1.h"
#include "ui/grid.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace queries {

PageInputs pageInputs(const Form1& form)
{
    PageInputs in;
    in.查询方式 = form.查询方式;
    in.title = form.Text9->text();
    in.reader = form.Text10->text();
    in.datesPicked = !form.Label36->text().isEmpty() && !form.Label37->text().isEmpty();
    in.start = form.起始日期值;
    in.end = form.终止日期值;
    return in;
}

void showInGrid(Form1& form, const Query& query, bool loanColumns)
{
    form.Adodc4->setConnection(&form.db());
    // A new list starts at its first row, not where the last one was left.
    form.Adodc4->clear();
    form.Adodc4->setRecordSource(query.sql, query.values);
    form.MSHFlexGrid4->refresh();
    const int* widths = loanColumns ? kLoanWidths : kBookWidths;
    for (int c = 0; c < 6; ++c) {
        form.MSHFlexGrid4->setColWidth(c, widths[c]);
    }
    form.MSHFlexGrid4->setTopRow(1);
}

bool showPageQuery(Form1& form)
{
    const PageInputs in = pageInputs(form);
    const std::optional<Query> query = pageQuery(in);
    if (!query) {
        return false;
    }
    showInGrid(form, *query, isLoanQuery(in.查询方式));
    return true;
}

}  // namespace queries

namespace {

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

void Form1::Command11_Click()
{
    查询方式 = queries::k所有书籍;
    guarded([&] { queries::showPageQuery(*this); });
}

void Form1::Command8_Click()
{
    查询方式 = queries::k未出借书籍;
    guarded([&] { queries::showPageQuery(*this); });
}

void Form1::Command9_Click()
{
    查询方式 = queries::k出借书籍;
    guarded([&] { queries::showPageQuery(*this); });
}

bool Form1::Text9_KeyPress(QKeyEvent* event)
{
    // Any typing makes the title search the page's query, even before Enter:
    // the export then exports the search for the box's current text.
    if (!typesIntoBox(event)) {
        return false;
    }
    查询方式 = queries::k按书名模糊;
    if (isEnter(event)) {
        guarded([&] { queries::showPageQuery(*this); });
    }
    return false;  // the box gets the key as it is
}

void Form1::Text9_InputMethod(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty()) {
        查询方式 = queries::k按书名模糊;
    }
}

bool Form1::Text10_KeyPress(QKeyEvent* event)
{
    if (!typesIntoBox(event)) {
        return false;
    }
    查询方式 = queries::k个人查询;
    // An empty box names neither a card nor a reader: nothing to search.
    if (isEnter(event) && !Text10->text().isEmpty()) {
        guarded([&] { queries::showPageQuery(*this); });
    }
    return false;
}

void Form1::Text10_InputMethod(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty()) {
        查询方式 = queries::k个人查询;
    }
}
