/*
 * Holds the services every page shares and sends its messages through the desktop, with the window
 * as the parent. A list given to addList has its readStopped signal turned into a message that
 * names the list by its accessible name. releaseLists, readOn and resumeShowing are the steps
 * writeThenRefresh takes around a write. It first lets go of every list; after a failed or empty
 * write the lists read on, and after a commit the showing lists resume, all but the written one.
 */
#include "ui/page_context.h"

#include "ui/desktop.h"
#include "ui/grid.h"

using namespace Qt::StringLiterals;

namespace ui {

PageContext::PageContext(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs)
    : db_(db), desktop_(desktop), dataDir_(std::move(dataDir)), pauseMs_(pauseMs)
{
}

void PageContext::addList(Grid* list)
{
    lists_ << list;
    // The grid is the context object, so the connection ends with that grid.
    QObject::connect(list, &Grid::readStopped, list,
                     [this, list](int rows, const QString& reason) { reportShortList(list, rows, reason); });
}

void PageContext::message(const QString& text) const
{
    desktop_.message(window_, text);
}

bool PageContext::ask(const QString& text) const
{
    return desktop_.ask(window_, text);
}

void PageContext::停顿() const
{
    desktop_.pause(pauseMs_);
}

void PageContext::reportFailure(const std::exception& error) const
{
    message(u"操作没有完成，数据库中的数据保持原样。\n原因：%1"_s.arg(QString::fromUtf8(error.what())));
}

void PageContext::reportRefreshFailure(const QString& refreshFailed, const std::exception& error) const
{
    message(u"%1\n原因：%2"_s.arg(refreshFailed, QString::fromUtf8(error.what())));
}

void PageContext::reportShortList(const Grid* list, int rows, const QString& reason) const
{
    message(
        u"列表“%1”没有读完：只列出了前 %2 行，后面的记录无法从数据库文件中读出，这个列表是不完整的。\n原因：%3"_s.arg(
            list->accessibleName(), QString::number(rows), reason));
}

QList<Grid*> PageContext::releaseLists() const
{
    QList<Grid*> released;
    for (Grid* list : lists_) {
        if (list->release()) {
            released << list;
        }
    }
    return released;
}

void PageContext::readOn(const QList<Grid*>& lists) const
{
    for (Grid* list : lists) {
        // Each list is guarded on its own, so one failing list still lets the rest read on.
        guarded([&] { list->readOn(); });
    }
}

void PageContext::resumeShowing(const QList<Grid*>& lists, const Grid* written) const
{
    for (Grid* list : lists) {
        // The written list is skipped because its own refresh has just run it; while no showing_
        // is set, no list resumes.
        if (list != written && showing_ && showing_(list)) {
            guarded([&] { list->resume(); });
        }
    }
}

}  // namespace ui
