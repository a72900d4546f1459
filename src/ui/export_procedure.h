// The window's half of every export: the description's query read row by
// row into the export workbook behind the progress panel, then the one
// message of the outcome, then the saved workbook handed to the desktop.
//
// The export buttons of the book, reader and query pages differ only in the
// description they hand in.
#pragma once

#include "workbooks/export_file.h"

#include <QString>

namespace ui {

class PageContext;

// The progress panel's caption while an export works.
inline const QString kExportCaption = QStringLiteral("系统正为您导出到EXCEL文件，请稍侯……");

// Runs the description's query with its bound values and exports its rows
// into the export workbook of the data folder. The progress panel shows,
// painted, from the first row on (an empty result shows nothing but its
// message) and is hidden again before the user reads anything, whatever the
// outcome. Then exactly one message: the end message, or why nothing was
// written. After the end message the desktop shows the saved workbook; where
// it cannot, a second message says where the workbook lies. A database
// failure while preparing or reading the query is one message; the workbook
// stays byte for byte as it was and the outcome is Failed.
workbooks::ExportOutcome exportToWorkbook(const PageContext& context, const workbooks::ExportDescription& description);

}  // namespace ui
