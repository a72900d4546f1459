// Filling the export workbook's active sheet from an export description and
// the records of its query: the title and the lines under it, the header row,
// one sheet row per record (or per run of records), the column widths.
//
// The four exports of the program differ only in their description; this
// file knows nothing of the window nor of the database. The caller runs the
// description's query and hands its records in, one at a time.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

#include "sheets/workbook.h"

namespace workbooks {

// One record of the exported query, its values by position. A value is a
// QString (text, written as a text cell whatever it looks like: a barcode
// 9787111234567 or a telephone number 0571… stays text), a whole number
// (qint64 or int, written as a number), a QDate (written as a date), or an
// invalid QVariant for Null (the cell stays empty).
using ExportRecord = QList<QVariant>;

// Where the records come from: puts the next record into `record` and
// returns true, or returns false at the end. It may throw; the exception
// passes through the filler unchanged.
using RecordSource = std::function<bool(ExportRecord& record)>;

// A column's value that is not a field of the record: the number of records
// in the run that makes the row.
inline constexpr int kRunCount = -1;

// How one sheet column of a data row is filled.
struct ExportColumn {
    int field = 0;         // the record's value at this position, or kRunCount
    QString numberFormat;  // given to the cell before its value; empty: the cell keeps its own
    // Written as text in place of a Null or empty value, and then without the
    // number format; empty: such a value leaves the cell empty.
    QString whenEmpty;
    bool centred = false;
};

// A line written between the title and the header row, into column A:
// `before`, then the first record's value at `field` as text (nothing for
// Null; no value at all when field < 0), then `after`.
struct TitleLine {
    int row = 2;
    QString before;
    int field = -1;
    QString after;
    bool alignLeft = true;
};

// Everything one export gives: its query, and the sheet it makes.
struct ExportDescription {
    // The statement whose records are exported, with the values bound to its
    // parameters in order. The filler never runs it; the caller does.
    QString sql;
    QList<QVariant> values;

    QString title;  // A1, aligned left
    std::vector<TitleLine> lines;
    int headerRow = 3;
    QStringList headers;  // columns 1 to N of the header row, each centred
    int firstDataRow = 4;
    std::vector<ExportColumn> columns;  // columns 1 to N of a data row
    // A field whose value, equal in records that follow one another, makes
    // those records one row (compared exactly: letter case counts, and Null
    // equals nothing). The row shows the run's first record. Below 0: one
    // row per record.
    int runField = -1;
    std::vector<sheets::ColumnWidth> widths;  // set after the rows, in this order
    QString endMessage;
};

// The most data rows a sheet can take below the description's header.
qint64 rowLimit(const ExportDescription& description);

struct FillResult {
    enum Kind {
        Empty,        // the query had no record: the sheet was not touched
        Filled,       // rows data rows written
        TooManyRows,  // the records make `rows` rows, more than a sheet holds; message asks for less
        Failed,       // the workbook refused a value or a format; message says which
    };
    Kind kind = Empty;
    qint64 rows = 0;
    QString message;
};

// Fills `sheet` from the description and the records: clears the values of
// the whole sheet (formats, alignments and column widths stay), writes the
// title, the further lines, the header row, one row per record or run, and
// sets the widths. TooManyRows and Failed leave the sheet partly written:
// its workbook must then not be saved.
FillResult fillSheet(sheets::Sheet sheet, const ExportDescription& description, const RecordSource& records);

}  // namespace workbooks
