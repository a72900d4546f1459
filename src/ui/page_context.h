// What the frame hands every page: the one connection, the desktop around the
// window (messages, questions, the pause), the data folder and the progress
// panel; and the two ways a handler runs database work, so that every page
// reports a failure in the same words.
#pragma once

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

class Desktop;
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
    // the refresh of the list that shows it. `write` returns void, or bool
    // for "something was written". When the write has committed and only the
    // refresh fails, the user reads `refreshFailed` (what is recorded and
    // which list is out of date) and the reason: never that the data stayed
    // as it was, for it did not.
    template <typename Write, typename Refresh>
    Written writeThenRefresh(Write&& write, Refresh&& refresh, const QString& refreshFailed) const;

private:
    void reportFailure(const std::exception& error) const;
    void reportRefreshFailure(const QString& refreshFailed, const std::exception& error) const;

    data::Connection& db_;
    Desktop& desktop_;
    QString dataDir_;
    int pauseMs_;
    QWidget* window_ = nullptr;
    ProgressPanel* progress_ = nullptr;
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
PageContext::Written PageContext::writeThenRefresh(Write&& write, Refresh&& refresh,
                                                   const QString& refreshFailed) const
{
    bool written = true;
    const bool ran = guarded([&] {
        if constexpr (std::is_same_v<decltype(write()), bool>) {
            written = write();
        } else {
            write();
        }
    });
    if (!ran) {
        return Written::Failed;
    }
    if (!written) {
        return Written::Nothing;
    }
    停顿();
    try {
        std::forward<Refresh>(refresh)();
    } catch (const std::exception& error) {
        reportRefreshFailure(refreshFailed, error);
    }
    return Written::Done;
}

}  // namespace ui
