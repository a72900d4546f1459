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

// Reads the workbook in `bytes`: its sheets, the active sheet, the date
// system, the cell formats and every worksheet's cells. The parts are
// parsed as they are inflated; nothing of the file is kept.
Result<std::unique_ptr<XlsxBook>> readXlsx(QByteArrayView bytes, const ZipCaps& caps = {});

}  // namespace sheets::detail
