// What the frame hands every page: the one connection, the desktop around the
// window (messages, questions, the pause), the data folder and the progress
// panel; and the two ways a handler runs database work, so that every page
// reports a failure in the same words.
#pragma once

#include <QString>

#include <QList>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class Desktop;
class Grid;
class QWidget;

namespace data {
class Connection;
}

namespace ui {

class ProgressPanel;

class PageContext {
public:
    // db and desktop outlive the window. pauseMs is the pause after a write,
    // before the grid that shows it is refreshed.
    PageContext(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs);

    data::Connection& db() const { return db_; }
    Desktop& desktop() const { return desktop_; }
    const QString& dataDir() const { return dataDir_; }
    int pauseMs() const { return pauseMs_; }
    void setPauseMs(int ms) { pauseMs_ = ms; }

    // The window: the parent of every message box. Set by the frame.
    QWidget* window() const { return window_; }
    void setWindow(QWidget* window) { window_ = window; }
    // The panel that shows what a long operation is doing. Set by the frame.
    ProgressPanel* progress() const { return progress_; }
    void setProgress(ProgressPanel* panel) { progress_ = panel; }

    // The grids of every page, and whether a grid's page is the one showing.
    // A list read only as far as its screen holds the engine's snapshot, and
    // while one is held across a commit the write-ahead log cannot start
    // over; so every write lets go of every list's reading first (see
    // writeThenRefresh). A list that cannot be read to its end is told to the
    // user, never shown short as if it were whole. Set by the frame.
    void addList(Grid* list);
    void setShowing(std::function<bool(const Grid*)> showing) { showing_ = std::move(showing); }

    void message(const QString& text) const;
    bool ask(const QString& text) const;
    // The pause after a write, before the grid that shows it is refreshed.
    void 停顿() const;

    // Runs one handler's database work; a failed database or file call
    // becomes one clear message and the window stays usable. The work's
    // transaction has rolled back by the time the message shows. False when
    // the work failed.
    template <typename Work>
    bool guarded(Work&& work) const;

    enum class Written {
        Failed,   // nothing was written; the user has been told why
        Nothing,  // the write found nothing to do: no pause, no refresh
        Done,     // written; the list has been refreshed or the user told it was not
    };
    // The tail every write shares: the write (one transaction), the pause,
    // the refresh of `list`, the grid that shows it. `write` returns void, or
    // bool for "something was written". When the write has committed and
    // only the refresh fails, the user reads `refreshFailed` (what is
    // recorded and which list is out of date) and the reason: never that the
    // data stayed as it was, for it did not.
    //
    // Every list lets go of its reading before the write. When nothing was
    // written they read on where they were; after a write, the other lists of
    // the page that shows run again on their current row, as a list does when
    // its page comes back.
    template <typename Write, typename Refresh>
    Written writeThenRefresh(Grid* list, Write&& write, Refresh&& refresh, const QString& refreshFailed) const;

private:
    void reportFailure(const std::exception& error) const;
    void reportRefreshFailure(const QString& refreshFailed, const std::exception& error) const;
    void reportShortList(const Grid* list, int rows, const QString& reason) const;
    // Lets go of every list's reading; returns the lists that were reading.
    QList<Grid*> releaseLists() const;
    void readOn(const QList<Grid*>& lists) const;
    void resumeShowing(const QList<Grid*>& lists, const Grid* written) const;

    data::Connection& db_;
    Desktop& desktop_;
    QString dataDir_;
    int pauseMs_;
    QWidget* window_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    QList<Grid*> lists_;
    std::function<bool(const Grid*)> showing_;
};

template <typename Work>
bool PageContext::guarded(Work&& work) const
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const std::exception& error) {
        reportFailure(error);
    }
    return false;
}

template <typename Write, typename Refresh>
PageContext::Written PageContext::writeThenRefresh(Grid* list, Write&& write, Refresh&& refresh,
                                                   const QString& refreshFailed) const
{
    const QList<Grid*> released = releaseLists();
    bool written = true;
    const bool ran = guarded([&] {
        if constexpr (std::is_same_v<decltype(write()), bool>) {
            written = write();
        } else {
            write();
        }
    });
    if (!ran || !written) {
        readOn(released);
        return ran ? Written::Nothing : Written::Failed;
    }
    停顿();
    try {
        std::forward<Refresh>(refresh)();
    } catch (const std::exception& error) {
        reportRefreshFailure(refreshFailed, error);
    }
    resumeShowing(released, list);
    return Written::Done;
}

}  // namespace ui
