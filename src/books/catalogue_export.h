// The catalogue as the export writes it: every copy, titles ascending, one
// sheet row per run of copies that follow one another with one barcode, with
// the number of copies in the run.
#pragma once

#include "workbooks/export_fill.h"

namespace books {

// The catalogue export's query and sheet. Copies with equal titles come in
// the order they were entered; a run's barcodes are equal letter for letter
// (case included), whatever the column's case-blind comparison says.
workbooks::ExportDescription catalogueExport();

}  // namespace books
