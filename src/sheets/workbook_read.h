// Parsing a Workbook stream into the model, and the messages for files that
// cannot be read.
#pragma once

#include <QByteArrayView>

#include <memory>

#include "sheets/result.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

// Keeps `stream` (shared, not copied): the sheets that are not changed are
// written back from it.
Result<std::unique_ptr<WorkbookData>> readWorkbookStream(const QByteArray& stream);

// Parses one worksheet substream (from its BOF to its EOF) into `sheet`.
Status readWorksheet(WorkbookData& book, SheetData& sheet);

Error damaged(const QString& what);

}  // namespace sheets::detail
