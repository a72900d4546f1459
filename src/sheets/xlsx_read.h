// Reading an .xlsx workbook (the Office Open XML spreadsheet in its ZIP
// container) into the read-only model behind Workbook and Sheet.
#pragma once

#include <QByteArrayView>

#include <memory>

#include "sheets/result.h"
#include "sheets/xlsx_data.h"
#include "sheets/xlsx_zip.h"

namespace sheets::detail {

// True when `bytes` start as a ZIP file does: the container of an .xlsx.
bool looksLikeZip(QByteArrayView bytes);

// What a workbook may hold: the container's caps, and its cells. A cell
// takes 16 bytes here and as little as 4 (<c/>) in the file, so the cap on
// the inflated size alone would let a crafted sheet take gigabytes; the cap
// on cells (1,048,576 rows of 32 columns) keeps them to 512 MB. A run of
// column widths counts as a cell. The sheets and the relationships of a
// part are no more than the container's entries.
struct XlsxCaps {
    ZipCaps zip;
    qint64 cells = qint64(1) << 25;
};

// Reads the workbook in `bytes`: its sheets, the active sheet, the date
// system, the cell formats and every worksheet's cells. The parts are
// parsed as they are inflated; nothing of the file is kept.
Result<std::unique_ptr<XlsxBook>> readXlsx(QByteArrayView bytes, const XlsxCaps& caps = {});

}  // namespace sheets::detail
