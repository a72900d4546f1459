// The query page's side of its statements: what the page's controls say the
// current query is, and showing a query in the page's grid.
#pragma once

#include "queries/query_sql.h"

class Form1;

namespace queries {

// Reads 查询方式, the two search boxes, the picker labels and the picked
// dates as they are now.
PageInputs pageInputs(const Form1& form);

// Lists `query` in the page's grid from its first row, with the column
// widths of its kind. Throws data::DbError; the caller guards it.
void showInGrid(Form1& form, const Query& query, bool loanColumns);

// Runs the page's current query into the grid; false when there is none to
// run (see pageQuery).
bool showPageQuery(Form1& form);

}  // namespace queries
