// The in-memory model of a workbook read from an .xlsx file, behind the same
// Workbook and Sheet as an .xls workbook's model. Read only: it keeps the
// values, number formats, alignments and column widths, not the file.
// Not part of the codec's interface.
#pragma once

#include <QString>

#include <bit>
#include <functional>
#include <vector>

#include "sheets/result.h"
#include "sheets/string_pool.h"
#include "sheets/workbook.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

// What the format holds: rows 1 to 1,048,576, columns A to XFD.
constexpr int kXlsxMaxRows = 1 << 20;
constexpr int kXlsxMaxColumns = 1 << 14;

// One cell in 16 bytes: a large sheet holds hundreds of thousands of them.
struct XlsxCell {
    quint16 col = 0;  // 0-based
    Kind kind = Kind::Blank;  // Blank, Text, Number, Bool or Error
    bool formula = false;     // the value is a formula's last result
    quint32 style = 0;        // the index of its cell format
    // Text: the string's index in XlsxBook::strings; Number: the double's
    // bits; Bool: 0 or 1; Error: the spreadsheet's code.
    quint64 value = 0;

    double number() const { return std::bit_cast<double>(value); }
    void setNumber(double v) { value = std::bit_cast<quint64>(v); }
};
static_assert(sizeof(XlsxCell) == 16);

// A row: where its cells start in its sheet's cell list; they run to the
// next row's start.
struct XlsxRow {
    quint32 row;  // 0-based
    quint32 first;
};

struct XlsxSheet {
    QString name;
    bool worksheet = true;  // false for chart sheets, dialog and macro sheets
    std::vector<XlsxRow> rows;    // ascending
    std::vector<XlsxCell> cells;  // row by row, ascending by column
    // Column widths in characters, as runs of 0-based columns [first, last]:
    // ascending and apart, as <col> elements must be.
    struct WidthRun {
        int first;
        int last;
        double width;
    };
    std::vector<WidthRun> widths;
    double defaultWidth = 8;
    mutable size_t rowHint = 0;  // the row looked up last: an import asks row after row

    // The cells of row `r` (0-based) as [begin, end) in `cells`; empty when the row has none.
    std::pair<size_t, size_t> rowCells(int r) const;
};

// What a cell shows of its cell format.
struct XlsxStyle {
    quint16 numberFormatId = 0;
    quint8 alignment = 0;
    QString numberFormat;  // empty for a built-in id whose string depends on the language
};

struct XlsxBook {
    std::vector<XlsxSheet> sheets;
    int activeSheet = 0;
    bool date1904 = false;
    // Shared strings first, then the texts of inline strings and formulas.
    StringPool strings;
    std::vector<XlsxStyle> styles;  // the cell formats (cellXfs), in order
    XlsxStyle general;              // for a cell whose format is not there

    const XlsxStyle& style(quint32 index) const { return index < styles.size() ? styles[index] : general; }
};

// What Sheet does for a sheet read from .xlsx; rows and columns from 1.
Cell xlsxCell(const XlsxBook& book, const XlsxSheet& sheet, int row, int column);
int xlsxLastRow(const XlsxSheet& sheet);
int xlsxLastColumn(const XlsxSheet& sheet);
void xlsxForEachCell(const XlsxBook& book, const XlsxSheet& sheet,
                     const std::function<void(int row, int column, const Cell&)>& visit);
double xlsxColumnWidth(const XlsxSheet& sheet, int column);
std::vector<ColumnWidth> xlsxColumnWidths(const XlsxSheet& sheet);
// The refusal of every change and save.
Error xlsxReadOnly();

}  // namespace sheets::detail
