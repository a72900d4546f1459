// The query page's export: the page's current query again, with more
// columns than the grid shows, in the book layout (the four book status
// lists) or one of the two loan layouts (by reader, by lend date).
#pragma once

#include "queries/query_sql.h"
#include "workbooks/export_fill.h"

#include <optional>

namespace queries {

namespace sql {
// The select pieces of the export, before the grid's FROM pieces.
extern const QString bookExportSelect;  // 条形码 书名 金额 出借时间 阅览证 姓名 性别 联系电话 地址
extern const QString loanExportSelect;  // 阅览证 姓名 性别 联系电话 地址 书名 金额 出借时间 入库时间
}  // namespace sql

struct QueryExport {
    // What to export; nothing when there is no export to run.
    std::optional<workbooks::ExportDescription> description;
    // Without a description: what the user is told, or empty for nothing at all.
    QString message;
};

// What a date search, and its export, tell the user before both dates are
// picked.
inline const QString kDatesNotPicked = QStringLiteral("起始日期和终止日期尚未完全选定！");

// The export of the page's current query, with the same selection as the
// grid (a date search keeps both picked days). Nothing and no message before
// any query or for an empty reader search; a message for a date search
// without both dates.
QueryExport queryExport(const PageInputs& inputs);

}  // namespace queries
