// Writing the model back into a Workbook stream.
#pragma once

#include <QByteArray>

#include <vector>

#include "sheets/result.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

Result<QByteArray> writeWorkbookStream(const WorkbookData& book);

// The records of a new workbook with one empty sheet named `sheetName`.
QByteArray newWorkbookStream(const QString& sheetName);

// Writes one record as read, whatever its length (a file may hold longer
// records than this codec writes).
void writeRaw(biff::RecordWriter& w, quint16 id, QByteArrayView data);
// Writes a sheet whose cells were changed: its records as read, with the
// cell table, DIMENSIONS, COLINFO and INDEX written anew. `sstIndex` maps the
// string pool to the shared string table being written.
void writeChangedSheet(biff::RecordWriter& w, const SheetData& sheet, const std::vector<quint32>& sstIndex);
// Writes a sheet as read, moving the stream positions in its INDEX along
// with the sheet.
void writeUnchangedSheet(biff::RecordWriter& w, const SheetData& sheet);

}  // namespace sheets::detail
