// Reading and changing the cells, formats and column widths of one sheet.
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

#include "sheets/biff_records.h"
#include "sheets/numbers.h"
#include "sheets/cell_fill.h"
#include "sheets/records_out.h"
#include "sheets/workbook.h"
#include "sheets/workbook_data.h"
#include "sheets/xlsx_data.h"

using namespace Qt::StringLiterals;

namespace sheets {

namespace r = sheets::rec;
using detail::assign;
using detail::CellSlot;
using detail::Kind;
using detail::parkText;
using detail::writeText;

namespace {

std::optional<Error> cellError(const detail::SheetData& sh, int row, int col);

// Why the cell cannot be written, or nothing.
std::optional<Error> checkCell(const detail::SheetData& sh, int row, int col)
{
    if (sh.worksheet && row >= 1 && row <= r::kMaxRows && col >= 1 && col <= r::kMaxColumns) [[likely]]
        return std::nullopt;
    return cellError(sh, row, col);
}

std::optional<Error> cellError(const detail::SheetData& sh, int row, int col)
{
    if (!sh.worksheet)
        return Error {u"“%1”不是普通工作表，不能写入单元格"_s.arg(sh.name)};
    if (row < 1 || row > r::kMaxRows)
        return Error {u"行号%1超出范围：.xls工作表只有第1到第%2行"_s.arg(row).arg(r::kMaxRows)};
    if (col < 1 || col > r::kMaxColumns)
        return Error {u"列号%1超出范围：.xls工作表只有第1到第256列（A到IV）"_s.arg(col)};
    return std::nullopt;
}

r::XfBytes xfOf(const detail::WorkbookData& book, quint16 xf)
{
    if (xf < book.xfs.size())
        return book.xfs[xf];
    return out::defaultXfs()[r::kDefaultCellXf];
}

// Cells anchoring a shared, array or table formula, as row << 16 | column.
using Anchors = QSet<quint32>;

// Takes the value (not the format) away from a formula cell, noting the
// cell when it anchors a shared, array or table formula.
void dropFormula(const detail::SheetData& sh, CellSlot& c, int row, Anchors& anchors)
{
    if (c.kind != Kind::Formula)
        return;
    const detail::Formula& f = sh.formulas[c.value];
    const bool anchor = std::any_of(f.trailing.begin(), f.trailing.end(), [](const detail::RawRecord& t) {
        return t.id == r::kShrFmla || t.id == r::kArray || t.id == r::kTable;
    });
    if (anchor)
        anchors.insert(quint32(row) << 16 | c.col);
    c.kind = Kind::Blank;
}

// The anchor records go with their cells, so the cells whose formula
// refers to one of them lose their formula too and keep its last result.
// One pass over the sheet, however many anchors went.
void keepResultsOfDependents(detail::WorkbookData& book, detail::SheetData& sh, const Anchors& anchors)
{
    if (anchors.isEmpty())
        return;
    for (detail::RowData& rd : sh.rows) {
        for (CellSlot& other : rd.cells) {
            if (other.kind != Kind::Formula)
                continue;
            const detail::Formula& of = sh.formulas[other.value];
            const QByteArray& rec = of.record;
            if (rec.size() < 27 || biff::u16(rec.constData() + 20) < 5)
                continue;
            const quint8 ptg = quint8(rec[22]);  // PtgExp or PtgTbl: a reference to an anchor
            const quint32 target = quint32(biff::u16(rec.constData() + 23)) << 16 | biff::u16(rec.constData() + 25);
            if ((ptg != 0x01 && ptg != 0x02) || !anchors.contains(target))
                continue;
            switch (of.resultKind) {
            case Kind::Text:
                other.kind = Kind::Text;
                other.value = book.internString(of.text);
                break;
            case Kind::Bool:
                other.kind = Kind::Bool;
                other.value = of.flag;
                break;
            case Kind::Error:
                other.kind = Kind::Error;
                other.value = of.flag;
                break;
            case Kind::Number: sh.setNumber(other, of.number); break;
            default: other.kind = Kind::Blank; break;
            }
        }
    }
}

// The cell at (row, col), counted from 0, made ready for a new value: a
// formula in it goes first, a new cell takes the format it would inherit.
CellSlot& valueSlot(detail::WorkbookData& book, detail::SheetData& sh, int row, int col)
{
    sh.dirty = true;
    CellSlot& c = sh.cellAt(row, col);
    if (c.kind == Kind::Formula) {
        Anchors anchors;
        dropFormula(sh, c, row, anchors);
        keepResultsOfDependents(book, sh, anchors);
    }
    return c;
}

}  // namespace

QString Sheet::name() const
{
    if (xlsx_)
        return xlsx_->name;
    return d_->name;
}

bool Sheet::isWorksheet() const
{
    if (xlsx_)
        return xlsx_->worksheet;
    return d_->worksheet;
}

namespace {

// The format part of a cell as the interface shows it: from XF `xf`. A
// walk passes `previous`, which holds the format string `c` showed before
// the one it shows now: cells mostly alternate between two formats (a date
// column among general ones), and swapping them back costs no reference
// counting.
void fillFormat(Cell& c, const detail::WorkbookData& book, quint16 xf, QString* previous = nullptr)
{
    if (xf < book.xfs.size()) {
        const auto& v = book.xfView(xf);
        c.numberFormatId = v.numberFormatId;
        c.alignment = HAlign(v.alignment);
        const QString& to = v.numberFormat;
        if (previous && previous->constData() == to.constData() && previous->size() == to.size()) {
            c.numberFormat.swap(*previous);
            return;
        }
        if (previous)
            previous->swap(c.numberFormat);
        assign(c.numberFormat, to);
    } else {
        c.numberFormatId = 0;
        c.alignment = HAlign::General;
        c.numberFormat = book.formatString(0);
    }
}

// The value part of a cell as the interface shows it: from its slot, or
// empty when there is none. `c` may hold the previous cell of a walk; a walk
// passes `spare` and gets the pool's texts as characters of its own (see
// writeText), a single cell shares the pool's QString.
void fillValue(Cell& c, const detail::WorkbookData& book, const detail::SheetData& sh, const CellSlot* s,
               QString* spare = nullptr)
{
    c.type = CellType::Empty;
    c.number = 0;
    c.boolean = false;
    c.errorCode = 0;
    c.formula = false;
    const QString* text = nullptr;
    switch (s ? s->kind : Kind::Blank) {
    case Kind::Blank: break;
    case Kind::Text:
        c.type = CellType::Text;
        if (spare) {
            // An empty string stays null, as the pool's QString of it is.
            if (const QStringView v = book.strings.view(s->value); !v.isEmpty())
                return writeText(c.string, v, *spare);
            break;
        }
        text = &book.strings.string(s->value);
        break;
    case Kind::Rk:
    case Kind::Number:
        c.type = CellType::Number;
        c.number = sh.number(*s);
        break;
    case Kind::Bool:
        c.type = CellType::Bool;
        c.boolean = s->value != 0;
        break;
    case Kind::Error:
        c.type = CellType::Error;
        c.errorCode = quint8(s->value);
        break;
    case Kind::Formula: {
        const detail::Formula& f = sh.formulas[s->value];
        c.formula = true;
        switch (f.resultKind) {
        case Kind::Text:
            c.type = CellType::Text;
            text = &f.text;
            break;
        case Kind::Number:
            c.type = CellType::Number;
            c.number = f.number;
            break;
        case Kind::Bool:
            c.type = CellType::Bool;
            c.boolean = f.flag != 0;
            break;
        case Kind::Error:
            c.type = CellType::Error;
            c.errorCode = f.flag;
            break;
        default: break;
        }
        break;
    }
    }
    if (text)
        assign(c.string, *text);
    else if (!c.string.isNull())
        parkText(c.string, spare);
}

}  // namespace

Cell Sheet::cell(int row, int column) const
{
    if (xlsx_)
        return detail::xlsxCell(*xlsxBook_, *xlsx_, row, column);
    if (row < 1 || row > r::kMaxRows || column < 1 || column > r::kMaxColumns) {
        Cell c;
        c.date1904 = book_->date1904;
        c.numberFormat = u"General"_s;
        return c;
    }
    Cell c;
    c.date1904 = book_->date1904;
    const CellSlot* s = d_->findCell(row - 1, column - 1);
    fillFormat(c, *book_, s ? s->xf : d_->inheritedXf(row - 1, column - 1));
    fillValue(c, *book_, *d_, s);
    return c;
}

int Sheet::lastRow() const
{
    if (xlsx_)
        return detail::xlsxLastRow(*xlsx_);
    for (auto it = d_->rows.rbegin(); it != d_->rows.rend(); ++it) {
        if (!it->cells.empty())
            return it->row + 1;
    }
    return 0;
}

int Sheet::lastColumn() const
{
    if (xlsx_)
        return detail::xlsxLastColumn(*xlsx_);
    int last = 0;
    for (const auto& row : d_->rows) {
        if (!row.cells.empty())
            last = std::max(last, row.cells.back().col + 1);
    }
    return last;
}

void Sheet::forEachCell(const std::function<void(int, int, const Cell&)>& visit) const
{
    if (xlsx_)
        return detail::xlsxForEachCell(*xlsxBook_, *xlsx_, visit);
    Cell c;
    c.date1904 = book_->date1904;
    int xf = -1;  // the XF `c` shows: neighbouring cells mostly share one
    QString spare, previousFormat;
    for (const auto& row : d_->rows) {
        for (const CellSlot& s : row.cells) {
            if (s.kind == Kind::Blank)
                continue;
            if (s.xf != xf) {
                xf = s.xf;
                fillFormat(c, *book_, s.xf, &previousFormat);
            }
            fillValue(c, *book_, *d_, &s, &spare);
            if (!c.isEmpty())
                visit(row.row + 1, s.col + 1, c);
        }
    }
}

Status Sheet::setText(int row, int column, const QString& text)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (auto e = checkCell(*d_, row, column))
        return *e;
    if (text.size() > r::kMaxCellChars)
        return Error {u"单元格%1的文本有%2个字符，超过了.xls文件每格%3个字符的上限"_s.arg(cellName(row, column))
                          .arg(text.size())
                          .arg(r::kMaxCellChars)};
    if (text.isEmpty())  // writing empty text empties the cell and keeps its format
        return clearContents(row, column, row, column);
    CellSlot& c = valueSlot(*book_, *d_, row - 1, column - 1);
    c.kind = Kind::Text;
    c.value = book_->internString(text);
    return Ok {};
}

Status Sheet::setNumber(int row, int column, double value)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (auto e = checkCell(*d_, row, column))
        return *e;
    if (!std::isfinite(value))
        return Error {u"单元格%1的数值无效"_s.arg(cellName(row, column))};
    d_->setNumber(valueSlot(*book_, *d_, row - 1, column - 1), value);
    return Ok {};
}

Status Sheet::setDate(int row, int column, QDate date)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    const auto serial = dateToSerial(date, book_->date1904);
    if (!serial)
        return Error {u"日期%1超出了.xls文件能表示的范围（%2年1月1日至9999年12月31日）"_s.arg(
            date.toString(u"yyyy-M-d"_s), book_->date1904 ? u"1904"_s : u"1900"_s)};
    return setNumber(row, column, *serial);
}

Status Sheet::clearContents(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (auto e = checkCell(*d_, firstRow, firstColumn))
        return *e;
    if (auto e = checkCell(*d_, lastRow, lastColumn))
        return *e;
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    Anchors anchors;
    for (auto& rd : d_->rows) {
        if (rd.row + 1 < firstRow || rd.row + 1 > lastRow)
            continue;
        for (CellSlot& c : rd.cells) {
            if (c.col + 1 >= firstColumn && c.col + 1 <= lastColumn)
                dropFormula(*d_, c, rd.row, anchors);
        }
        // A cell whose format is what it would inherit anyway goes; the
        // others stay as formatted blanks.
        d_->cellStore.eraseIf(rd.cells, [&](const CellSlot& c) {
            return c.col + 1 >= firstColumn && c.col + 1 <= lastColumn && c.xf == d_->inheritedXf(rd.row, c.col);
        });
        for (CellSlot& c : rd.cells) {
            if (c.col + 1 >= firstColumn && c.col + 1 <= lastColumn)
                c.kind = Kind::Blank;
        }
    }
    keepResultsOfDependents(*book_, *d_, anchors);
    d_->dirty = true;
    return Ok {};
}

namespace {

// Gives the cell a format derived from the one it has (or inherits), with
// `change` applied; equal derived formats are shared.
// `changeKey` names the change (kind and value), so that a change made
// again to a cell of the same format finds its derived format at once.
Status deriveFormat(detail::WorkbookData& book, detail::SheetData& sh, int row, int col, quint32 changeKey,
                    const std::function<void(r::XfBytes&)>& change)
{
    CellSlot* existing = sh.findCell(row, col);
    const quint16 base = existing ? existing->xf : sh.inheritedXf(row, col);
    const quint64 memoKey = (quint64(changeKey) << 16) | base;
    std::optional<quint16> known;
    if (book.lastDerived.first == memoKey)  // an export formats a column cell after cell
        known = book.lastDerived.second;
    else if (auto it = book.derivedXfs.constFind(memoKey); it != book.derivedXfs.cend())
        known = *it;
    if (known) {
        book.lastDerived = {memoKey, *known};
        (existing ? *existing : sh.cellAt(row, col)).xf = *known;
        sh.dirty = true;
        return Ok {};
    }
    r::XfBytes x = xfOf(book, base);
    const quint16 typeAndParent = biff::u16(x.data() + r::xf::typeAndParent);
    if (typeAndParent & r::xf::kStyle) {
        // A cell pointing at a style format (which it should not): turn it
        // into a cell format whose parent is that style. A style's "used"
        // bits mean the opposite of a cell's.
        const quint16 protection = typeAndParent & (r::xf::kLocked | r::xf::kHidden);
        biff::put16(x.data() + r::xf::typeAndParent, quint16(protection | (base << r::xf::kParentShift)));
        x[r::xf::usedAttributes] = char(~quint8(x[r::xf::usedAttributes]) & r::xf::kUsedAll);
    }
    change(x);
    const auto xf = book.internXf(x);
    if (!xf)
        return Error {u"单元格格式的种类超过了.xls文件的上限（4050种），无法再添加"_s};
    book.derivedXfs.insert(memoKey, *xf);
    sh.cellSlot(row, col, *xf).xf = *xf;
    sh.dirty = true;
    return Ok {};
}

}  // namespace

Status Sheet::setNumberFormat(int row, int column, const QString& format)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (auto e = checkCell(*d_, row, column))
        return *e;
    if (format.isEmpty() || format.size() > 255)
        return Error {u"数字格式“%1”无效"_s.arg(format)};
    const int id = book_->formatId(format);
    return deriveFormat(*book_, *d_, row - 1, column - 1, (1u << 16) | quint32(id), [id](r::XfBytes& x) {
        biff::put16(x.data() + r::xf::numberFormat, quint16(id));
        x[r::xf::usedAttributes] = char(x[r::xf::usedAttributes] | r::xf::kUsedNumberFormat);
    });
}

Status Sheet::setHorizontalAlignment(int row, int column, HAlign alignment)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (auto e = checkCell(*d_, row, column))
        return *e;
    const int code = int(alignment);
    return deriveFormat(*book_, *d_, row - 1, column - 1, (2u << 16) | quint32(code), [code](r::XfBytes& x) {
        x[r::xf::alignment] = char((x[r::xf::alignment] & ~r::xf::kHorizontalMask) | code);
        x[r::xf::usedAttributes] = char(x[r::xf::usedAttributes] | r::xf::kUsedAlignment);
    });
}

Status Sheet::setColumnWidth(int column, double characters)
{
    if (xlsx_)
        return detail::xlsxReadOnly();
    if (!d_->worksheet)
        return Error {u"“%1”不是普通工作表，不能设置列宽"_s.arg(d_->name)};
    if (column < 1 || column > r::kMaxColumns)
        return Error {u"列号%1超出范围：.xls工作表只有第1到第256列（A到IV）"_s.arg(column)};
    if (!(characters >= 0 && characters <= 255))
        return Error {u"列宽%1超出范围：.xls文件的列宽为0到255个字符"_s.arg(characters)};
    detail::ColumnInfo& ci = d_->cols[size_t(column - 1)];
    if (!ci.present)
        ci = detail::ColumnInfo {true, 0, quint16(r::kDefaultCellXf), 0, 0};
    ci.width = quint16(std::lround(characters * 256));
    ci.flags |= 0x0002;  // width set by the user
    if (characters > 0)
        ci.flags &= ~0x0001;  // a hidden column given a width is shown again
    d_->dirty = true;
    return Ok {};
}

double Sheet::columnWidth(int column) const
{
    if (xlsx_)
        return detail::xlsxColumnWidth(*xlsx_, column);
    if (column >= 1 && column <= r::kMaxColumns && d_->cols[size_t(column - 1)].present)
        return d_->cols[size_t(column - 1)].width / 256.0;
    if (d_->standardWidth)
        return *d_->standardWidth / 256.0;
    return d_->defColWidth.value_or(8);
}

std::vector<ColumnWidth> Sheet::columnWidths() const
{
    if (xlsx_)
        return detail::xlsxColumnWidths(*xlsx_);
    std::vector<ColumnWidth> out;
    for (int c = 0; c < r::kMaxColumns; ++c) {
        if (d_->cols[size_t(c)].present)
            out.push_back({c + 1, d_->cols[size_t(c)].width / 256.0});
    }
    return out;
}

}  // namespace sheets
