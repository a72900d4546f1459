#include "ui/export_procedure.h"

#include "data/database.h"
#include "data/row_reader.h"
#include "ui/desktop.h"
#include "ui/page_context.h"
#include "ui/progress_panel.h"

#include <QDir>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Shows the progress panel when asked and hides it again when the export
// ends, however it ends, so that no message appears under a panel that says
// the work goes on.
class PanelWhileWorking {
public:
    explicit PanelWhileWorking(ProgressPanel* panel) : panel_(panel) { }
    ~PanelWhileWorking() { hide(); }
    PanelWhileWorking(const PanelWhileWorking&) = delete;
    PanelWhileWorking& operator=(const PanelWhileWorking&) = delete;

    void show()
    {
        if (panel_ != nullptr) {
            panel_->showCaption(kExportCaption);
            shown_ = true;
        }
    }
    void hide()
    {
        if (shown_) {
            panel_->hide();
            shown_ = false;
        }
    }

private:
    ProgressPanel* panel_;
    bool shown_ = false;
};

// The export behind the panel, up to the saved workbook or the reason why
// not; nothing told yet.
workbooks::ExportOutcome runBehindPanel(const PageContext& context, const workbooks::ExportDescription& description,
                                        const workbooks::RecordSource& records)
{
    PanelWhileWorking panel(context.progress());
    // The workbook is saved, through a temporary file, only after the last
    // record: whatever throws before leaves the file on disk as it was.
    const QString path = workbooks::exportWorkbookPath(context.dataDir());
    const auto failed = [&](const QString& what, const QString& reason) {
        return workbooks::ExportOutcome {
            workbooks::ExportOutcome::Failed,
            u"%1，导出工作簿“%2”保持原样。\n原因：%3"_s.arg(what, QDir::toNativeSeparators(path), reason), path, 0};
    };
    try {
        return workbooks::runExport(description, records, context.dataDir(), [&] { panel.show(); });
    } catch (const data::DbError& error) {
        return failed(u"导出没有完成：读取数据库时出错"_s, error.message());
    } catch (const std::exception& error) {
        return failed(u"导出没有完成"_s, QString::fromUtf8(error.what()));
    }
}

// The one message of the outcome, then the saved workbook to the user.
void tell(const PageContext& context, const workbooks::ExportOutcome& outcome)
{
    context.message(outcome.message);
    if (outcome.kind == workbooks::ExportOutcome::Written && !context.desktop().showWorkbook(outcome.path)) {
        context.message(u"导出工作簿已保存在“%1”，但本机没有能打开它的电子表格程序，请另行打开。"_s.arg(
            QDir::toNativeSeparators(outcome.path)));
    }
}

}  // namespace

workbooks::ExportOutcome exportToWorkbook(const PageContext& context, const workbooks::ExportDescription& description)
{
    workbooks::ExportOutcome outcome;
    {
        // The statement is prepared at the first record asked for, after the
        // lock file is checked; a damaged or locked database then fails
        // before the panel shows, and is told like a failure while reading.
        // It is finished before any message, so that no reading is held
        // while the user reads.
        std::optional<data::Statement> statement;
        std::optional<data::RowReader> rows;
        const workbooks::RecordSource records = [&](workbooks::ExportRecord& record) {
            if (!rows) {
                statement.emplace(context.db().prepare(description.sql));
                statement->bindAll(description.values);
                rows.emplace(*statement);
            }
            return rows->next(record);
        };
        outcome = runBehindPanel(context, description, records);
    }
    tell(context, outcome);
    return outcome;
}

}  // namespace ui
