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

// Parses the worksheet substream that starts at `pos` into `sheet`, up to
// the EOF that closes it; returns the position after that EOF.
Result<qsizetype> readWorksheet(WorkbookData& book, SheetData& sheet, QByteArrayView stream, qsizetype pos);
// The position after the EOF that closes the substream starting at `pos`.
Result<qsizetype> substreamEnd(QByteArrayView stream, qsizetype pos);

Error damaged(const QString& what);

}  // namespace sheets::detail
