// The reader page's import: reads 借阅人员批量录入.xls, checks every card with
// the progress panel up, asks with the number of lines and adds them all in
// one transaction, the panel up again while it writes.
#include "readers/reader_page.h"

#include "data/database.h"
#include "data/settings.h"
#include "readers/reader_import.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "ui/progress_panel.h"
#include "workbooks/import_file.h"

#include <QLineEdit>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace readers {

namespace {

const QString kChecking = u"系统正在进行阅览证重号检测，请稍侯……"_s;
const QString kWriting = u"系统正为您导入到数据库，请稍侯……"_s;
const QString kImportDone = u"     导入结束！"_s;
// The import has committed; only the list is behind. Importing the file
// again would be refused card by card, which would puzzle.
const QString kImportedListBehind = u"借阅人员已经全部导入数据库，但借阅人员列表未能刷新。"_s;

// `work` with the panel taken down before a failure leaves it, so that the
// message which tells of the failure is not shown under a panel that says
// the work goes on.
template <typename Work>
auto hidingOnFailure(ui::ProgressPanel& panel, Work work)
{
    return [&panel, work]() -> std::invoke_result_t<const Work&> {
        try {
            return work();
        } catch (...) {
            panel.hide();
            throw;
        }
    };
}

}  // namespace

void ReaderPage::Command13_Click()
{
    ui::ProgressPanel& panel = *ctx_.progress();
    // An unreadable file and a file without data are told before the panel
    // shows.
    ReaderImport import = readReaderImport(ctx_.dataDir());
    if (!import.ok()) {
        ctx_.message(import.refusal);
        return;
    }

    panel.showCaption(kChecking);
    if (!ctx_.guarded(hidingOnFailure(panel, [&] { checkReaderImport(ctx_.db(), import); }))) {
        return;
    }
    panel.hide();
    if (!import.ok()) {
        ctx_.message(import.refusal);
        return;
    }
    if (!ctx_.ask(import.question())) {
        return;
    }

    panel.showCaption(kWriting);
    // A database failure is told as the import's own: every reader written
    // so far has been taken back with the transaction.
    QString failed;
    const auto write = [&] {
        try {
            writeReaderImport(ctx_.db(), import);
            return true;
        } catch (const data::DbError& error) {
            failed = workbooks::importWriteFailed(data::readerImportFileName(), error.message());
            return false;
        }
    };
    const auto refresh = [&] { refreshList(); };
    const auto written = ctx_.writeThenRefresh(MSHFlexGrid3, hidingOnFailure(panel, write),
                                               hidingOnFailure(panel, refresh), kImportedListBehind);
    if (written != ui::PageContext::Written::Done) {
        panel.hide();
        if (!failed.isEmpty()) {
            ctx_.message(failed);
        }
        return;
    }
    clearBoxes();
    Text5->setFocus();
    panel.hide();
    ctx_.message(kImportDone);
}

}  // namespace readers
