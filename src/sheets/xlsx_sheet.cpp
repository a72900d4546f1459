// The cells of a sheet read from .xlsx, handed out as Sheet hands out those
// of an .xls sheet: the same Cell, so that a cell's text follows the same
// rules in both formats.
#include <algorithm>

#include "sheets/cell_fill.h"
#include "sheets/xlsx_data.h"

using namespace Qt::StringLiterals;

namespace sheets::detail {

namespace {

// Copies the number format id, the alignment and the format text of the book's style `style` into
// `c`. The walk calls it only when the style changes from one cell to the next, so these fields
// must be everything a style decides in a Cell.
void fillFormat(Cell& c, const XlsxBook& book, quint32 style)
{
    const XlsxStyle& s = book.style(style);
    c.numberFormatId = s.numberFormatId;
    c.alignment = HAlign(s.alignment);
    assign(c.numberFormat, s.numberFormat);
}

// The value of `x` into `c`. A walk passes `spare` and gets the texts as
// characters of its own (see writeText); a single cell shares the pool's
// QString.
void fillValue(Cell& c, const XlsxBook& book, const XlsxCell& x, QString* spare = nullptr)
{
    // Every value field is reset first, so a Cell reused by the walk keeps nothing from the cell
    // before it.
    c.type = CellType::Empty;
    c.number = 0;
    c.boolean = false;
    c.errorCode = 0;
    c.formula = x.formula;
    switch (x.kind) {
    case Kind::Text:
        c.type = CellType::Text;
        if (spare) {
            if (const QStringView v = book.strings.view(quint32(x.value)); !v.isEmpty())
                return writeText(c.string, v, *spare);
            parkText(c.string, spare);
            return;
        }
        assign(c.string, book.strings.string(quint32(x.value)));
        return;
    case Kind::Number:
        c.type = CellType::Number;
        c.number = x.number();
        break;
    case Kind::Bool:
        c.type = CellType::Bool;
        c.boolean = x.value != 0;
        break;
    case Kind::Error:
        c.type = CellType::Error;
        c.errorCode = quint8(x.value);
        break;
    // A blank cell, or any other kind, stays Empty and drops its formula flag.
    default: c.formula = false; break;
    }
    // A cell that is not text must not keep the previous cell's text. `spare` is null when a
    // single cell is read.
    if (!c.string.isNull())
        parkText(c.string, spare);
}

}  // namespace

// Gives the half-open range of `cells` that holds 0-based row `r`, or {0, 0} when the row has no
// record. `rowHint` remembers the last row found, so asking for the same row or the next one skips
// the binary search over `rows`, which must be sorted by row. For example, with rows {row 0 at 0,
// row 3 at 2} and five cells, row 3 gives {2, 5}.
std::pair<size_t, size_t> XlsxSheet::rowCells(int r) const
{
    auto at = [&](size_t i) {
        rowHint = i;
        return std::pair {size_t(rows[i].first), i + 1 < rows.size() ? size_t(rows[i + 1].first) : cells.size()};
    };
    if (rowHint < rows.size() && rows[rowHint].row == quint32(r))
        return at(rowHint);
    if (rowHint + 1 < rows.size() && rows[rowHint + 1].row == quint32(r))
        return at(rowHint + 1);
    const auto it = std::lower_bound(rows.begin(), rows.end(), quint32(r),
                                     [](const XlsxRow& a, quint32 b) { return a.row < b; });
    if (it == rows.end() || it->row != quint32(r))
        return {0, 0};
    return at(size_t(it - rows.begin()));
}

// `row` and `column` are 1-based. Outside the sheet's bounds, or where there is no record, it
// gives an Empty cell. Within a row the cells are sorted by column, so for row 2, column 3 it
// searches the cells of rowCells(1) for col 2.
Cell xlsxCell(const XlsxBook& book, const XlsxSheet& sheet, int row, int column)
{
    Cell c;
    c.date1904 = book.date1904;
    const XlsxCell* found = nullptr;
    if (row >= 1 && row <= kXlsxMaxRows && column >= 1 && column <= kXlsxMaxColumns) {
        const auto [begin, end] = sheet.rowCells(row - 1);
        const auto it = std::lower_bound(sheet.cells.begin() + qsizetype(begin), sheet.cells.begin() + qsizetype(end),
                                         column - 1, [](const XlsxCell& a, int b) { return a.col < b; });
        if (it != sheet.cells.begin() + qsizetype(end) && it->col == column - 1)
            found = &*it;
    }
    // A cell without a record has the General format: row and column
    // formats are not kept.
    fillFormat(c, book, found ? found->style : ~quint32(0));
    if (found)
        fillValue(c, book, *found);
    return c;
}

// Gives the 1-based number of the last row record, or 0 for an empty sheet. A row holding only
// blank cells still counts.
int xlsxLastRow(const XlsxSheet& sheet)
{
    return sheet.rows.empty() ? 0 : int(sheet.rows.back().row) + 1;
}

// Each row's last cell is its widest because the cells are sorted by column. Each row record is
// taken to own at least one cell.
int xlsxLastColumn(const XlsxSheet& sheet)
{
    int last = 0;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const size_t end = i + 1 < sheet.rows.size() ? sheet.rows[i + 1].first : sheet.cells.size();
        last = std::max(last, int(sheet.cells[end - 1].col) + 1);
    }
    return last;
}

// Visits the non-blank cells in row order with 1-based coordinates. It passes one reused Cell, so
// `visit` must copy anything it keeps past the call.
void xlsxForEachCell(const XlsxBook& book, const XlsxSheet& sheet,
                     const std::function<void(int, int, const Cell&)>& visit)
{
    Cell c;
    c.date1904 = book.date1904;
    quint32 style = ~quint32(0);
    fillFormat(c, book, style);
    QString spare;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const int row = int(sheet.rows[i].row) + 1;
        const size_t end = i + 1 < sheet.rows.size() ? sheet.rows[i + 1].first : sheet.cells.size();
        for (size_t k = sheet.rows[i].first; k < end; ++k) {
            const XlsxCell& x = sheet.cells[k];
            if (x.kind == Kind::Blank)
                continue;
            if (x.style != style) {
                style = x.style;
                fillFormat(c, book, style);
            }
            fillValue(c, book, x, &spare);
            visit(row, x.col + 1, c);
        }
    }
}

// Width runs are sorted and hold 0-based first..last columns. lower_bound finds the first run
// whose `last` reaches the column. With runs 0..2 and 5..5, column 4 (index 3) lands on 5..5,
// whose `first` is past it, so the result is the default width.
double xlsxColumnWidth(const XlsxSheet& sheet, int column)
{
    const auto it = std::lower_bound(sheet.widths.begin(), sheet.widths.end(), column - 1,
                                     [](const XlsxSheet::WidthRun& a, int b) { return a.last < b; });
    return it != sheet.widths.end() && it->first <= column - 1 ? it->width : sheet.defaultWidth;
}

// Expands each run into one entry per column, 1-based: the run 0..2 gives columns 1, 2 and 3.
std::vector<ColumnWidth> xlsxColumnWidths(const XlsxSheet& sheet)
{
    std::vector<ColumnWidth> out;
    for (const XlsxSheet::WidthRun& run : sheet.widths) {
        for (int col = run.first; col <= run.last; ++col)
            out.push_back({col + 1, run.width});
    }
    return out;
}

// Gives the error for any attempt to change or save a workbook that was read from .xlsx.
Error xlsxReadOnly()
{
    return Error {u"这个工作簿是从.xlsx文件读取的，只能读取，不能修改或保存"_s};
}

}  // namespace sheets::detail
