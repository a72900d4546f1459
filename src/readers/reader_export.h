// The register of readers as the export writes it: one sheet row per
// reader, in the order of their running numbers.
#pragma once

#include "workbooks/export_fill.h"

namespace readers {

// The reader export's query and sheet.
workbooks::ExportDescription readerExport();

}  // namespace readers
