// Writing one worksheet substream: unchanged ones as read, changed ones with
// their cell table written anew around the records that were kept.
#include <algorithm>

#include "sheets/numbers.h"
#include "sheets/records_out.h"
#include "sheets/workbook_write.h"

namespace sheets::detail {

namespace r = sheets::rec;

void writeRaw(biff::RecordWriter& w, quint16 id, QByteArrayView data)
{
    w.u16(id);
    w.u16(quint16(data.size()));
    w.bytes(data);
}

namespace {

// Records that make up the cell table (rows, cells, their formulas' extras,
// the row block index): all of them are written anew from the model.
bool isCellTableRecord(quint16 id)
{
    switch (id) {
    case r::kRow:
    case r::kDbCell:
    case r::kBlank:
    case r::kMulBlank:
    case r::kNumber:
    case r::kRk:
    case r::kMulRk:
    case r::kLabel:
    case r::kLabelSst:
    case r::kRString:
    case r::kBoolErr:
    case r::kFormula:
    case r::kString:
    case r::kShrFmla:
    case r::kArray:
    case r::kTable: return true;
    default: return false;
    }
}

enum class Slot { Raw, Index, ColInfo, Dimensions, Cells };

struct Item {
    Slot slot;
    biff::Record rec;
    int depth = 1;
};

class ChangedSheetWriter {
public:
    ChangedSheetWriter(biff::RecordWriter& w, const SheetData& sheet, const std::vector<quint32>& sst)
        : w_(w), sh_(sheet), sst_(sst)
    {
    }

    SheetIndex run(const SheetIndex* known)
    {
        std::vector<Item> items = layout();
        collectRows();
        qsizetype indexAt = -1;
        SheetIndex found;
        for (const Item& it : items) {
            switch (it.slot) {
            case Slot::Raw:
                if (it.depth == 1 && it.rec.id == r::kDefColWidth && found.defColWidthPos == 0)
                    found.defColWidthPos = quint32(w_.pos());
                writeRaw(w_, it.rec.id, it.rec.data);
                break;
            case Slot::Index:
                indexAt = out::index(w_, blockCount());
                if (known)
                    out::patchIndex(w_, indexAt, known->firstRow, known->lastRowPlus1, known->defColWidthPos,
                                    known->dbCells);
                break;
            case Slot::ColInfo: colInfos(); break;
            case Slot::Dimensions: dimensions(); break;
            case Slot::Cells: found.dbCells = cellTable(); break;
            }
            w_.spill();
        }
        if (!rows_.empty()) {
            found.firstRow = rows_.front()->row;
            found.lastRowPlus1 = quint32(rows_.back()->row) + 1;
        }
        if (!known) {
            out::patchIndex(w_, indexAt, found.firstRow, found.lastRowPlus1, found.defColWidthPos, found.dbCells);
        }
        return found;
    }

private:
    // The sheet's records in order, with one slot for each part written anew.
    std::vector<Item> layout() const
    {
        std::vector<Item> items;
        biff::RecordReader rr(sh_.raw);
        biff::Record rec;
        int depth = 0;
        bool seen[5] = {};
        bool afterCellRecord = false;
        while (rr.next(rec)) {
            if (rec.id == r::kBof)
                ++depth;
            const int d = depth;
            if (rec.id == r::kEof)
                --depth;
            if (d != 1 || rec.id == r::kBof || rec.id == r::kEof) {
                items.push_back({Slot::Raw, rec, d});
                afterCellRecord = false;
                continue;
            }
            Slot slot = Slot::Raw;
            if (rec.id == r::kIndex)
                slot = Slot::Index;
            else if (rec.id == r::kDimensions)
                slot = Slot::Dimensions;
            else if (rec.id == r::kColInfo)
                slot = Slot::ColInfo;
            else if (isCellTableRecord(rec.id))
                slot = Slot::Cells;
            else if (rec.id == r::kContinue && afterCellRecord)
                continue;  // belongs to a formula's string or shared formula
            afterCellRecord = slot == Slot::Cells;
            if (slot == Slot::Raw)
                items.push_back({Slot::Raw, rec, d});
            else if (!seen[int(slot)]) {
                seen[int(slot)] = true;
                items.push_back({slot, {}, d});
            }
        }
        auto find = [&](auto pred) { return std::find_if(items.begin(), items.end(), pred); };
        auto isSlot = [](Slot s) { return [s](const Item& i) { return i.slot == s; }; };
        if (!seen[int(Slot::Index)])
            items.insert(items.begin() + std::min<qsizetype>(1, qsizetype(items.size())), Item {Slot::Index, {}, 1});
        if (!seen[int(Slot::Dimensions)]) {
            auto at = find(isSlot(Slot::Cells));
            if (at == items.end())
                at = find([](const Item& i) { return i.slot == Slot::Raw && i.depth == 1 && i.rec.id == r::kWindow2; });
            if (at == items.end())
                at = items.end() - (items.empty() ? 0 : 1);
            items.insert(at, Item {Slot::Dimensions, {}, 1});
        }
        if (!seen[int(Slot::Cells)])
            items.insert(find(isSlot(Slot::Dimensions)) + 1, Item {Slot::Cells, {}, 1});
        if (!seen[int(Slot::ColInfo)])
            items.insert(find(isSlot(Slot::Dimensions)), Item {Slot::ColInfo, {}, 1});
        return items;
    }

    void collectRows()
    {
        for (const RowData& row : sh_.rows) {
            if (row.hasRecord || !row.cells.empty())
                rows_.push_back(&row);
        }
    }

    int blockCount() const
    {
        int blocks = 0;
        int last = -1;
        for (const RowData* row : rows_) {
            if (row->row / r::kRowsPerBlock != last) {
                ++blocks;
                last = row->row / r::kRowsPerBlock;
            }
        }
        return blocks;
    }

    void colInfos()
    {
        const auto& cols = sh_.cols;
        for (int c = 0; c < r::kMaxColumns;) {
            if (!cols[c].present) {
                ++c;
                continue;
            }
            int last = c;
            auto same = [&](const ColumnInfo& a, const ColumnInfo& b) {
                return b.present && a.width == b.width && a.xf == b.xf && a.flags == b.flags
                       && a.reserved == b.reserved;
            };
            while (last + 1 < r::kMaxColumns && same(cols[c], cols[last + 1]))
                ++last;
            out::colInfo(w_, c, last, cols[c].width, cols[c].xf, cols[c].flags, cols[c].reserved);
            c = last + 1;
        }
    }

    void dimensions()
    {
        quint32 firstRow = 0, lastRow = 0;
        int firstCol = r::kMaxColumns, lastCol = -1;
        bool any = false;
        for (const RowData& row : sh_.rows) {
            if (row.cells.empty())
                continue;
            if (!any)
                firstRow = row.row;
            any = true;
            lastRow = row.row;
            firstCol = std::min<int>(firstCol, row.cells.front().col);
            lastCol = std::max<int>(lastCol, row.cells.back().col);
        }
        if (!any)
            out::dimensions(w_, 0, 0, 0, 0);
        else
            out::dimensions(w_, firstRow, lastRow + 1, quint16(firstCol), quint16(lastCol + 1));
    }

    // Row blocks of up to 32 rows: their ROW records, their cells, a DBCELL.
    std::vector<quint32> cellTable()
    {
        std::vector<quint32> dbCells;
        // A ROW record's row and span come from the row: one record for
        // every row that was not read with one.
        const auto plainRow = out::defaultRow(0, sh_.defaultRowHeight);
        size_t i = 0;
        while (i < rows_.size()) {
            const int block = rows_[i]->row / r::kRowsPerBlock;
            size_t end = i;
            while (end < rows_.size() && rows_[end]->row / r::kRowsPerBlock == block)
                ++end;
            const qsizetype firstRowPos = w_.pos();
            for (size_t k = i; k < end; ++k) {
                const RowData& row = *rows_[k];
                const auto& base = row.hasRecord ? sh_.rowShapes[row.shape] : plainRow;
                if (row.cells.empty())
                    out::row(w_, base, row.row, 0, 0);
                else
                    out::row(w_, base, row.row, row.cells.front().col, quint16(row.cells.back().col + 1));
            }
            std::vector<quint16> offsets;
            qsizetype previous = firstRowPos + r::kHeaderSize + r::kRowSize;
            for (size_t k = i; k < end; ++k) {
                offsets.push_back(quint16(std::min<qsizetype>(w_.pos() - previous, 0xFFFF)));
                previous = w_.pos();
                cells(*rows_[k]);
            }
            dbCells.push_back(quint32(w_.pos()));
            out::dbCell(w_, quint32(w_.pos() - firstRowPos), offsets);
            w_.spill();
            i = end;
        }
        return dbCells;
    }

    static bool isNumber(const CellSlot& c) { return c.kind == Kind::Rk || c.kind == Kind::Number; }
    // A number cell's RK value, when RK holds its number exactly.
    std::optional<quint32> rkOf(const CellSlot& c) const
    {
        return c.kind == Kind::Rk ? std::optional(c.value) : encodeRk(sh_.numbers[c.value]);
    }

    // The records a row's cells are written as.
    enum class CellRecord { Blank, MulBlank, Number, Rk, MulRk, LabelSst, BoolErr, Formula };

    // Calls `each(record, first, last)` for each record the row's cells
    // [first, last) make, in order: MULBLANK and MULRK for runs of
    // neighbouring blanks and of numbers that RK holds exactly.
    template <typename Each>
    void forEachRecord(const CellRow& cs, Each&& each) const
    {
        for (size_t i = 0; i < cs.size();) {
            const CellSlot& c = cs[i];
            size_t j = i + 1;
            auto runs = [&](auto same) {
                while (j < cs.size() && cs[j].col == cs[j - 1].col + 1 && same(cs[j]))
                    ++j;
            };
            switch (c.kind) {
            case Kind::Blank:
                runs([](const CellSlot& n) { return n.kind == Kind::Blank; });
                each(j - i == 1 ? CellRecord::Blank : CellRecord::MulBlank, i, j);
                break;
            case Kind::Rk:
            case Kind::Number:
                if (!rkOf(c)) {
                    each(CellRecord::Number, i, j);
                    break;
                }
                runs([this](const CellSlot& n) { return isNumber(n) && rkOf(n); });
                each(j - i == 1 ? CellRecord::Rk : CellRecord::MulRk, i, j);
                break;
            case Kind::Text: each(CellRecord::LabelSst, i, j); break;
            case Kind::Bool:
            case Kind::Error: each(CellRecord::BoolErr, i, j); break;
            case Kind::Formula: each(CellRecord::Formula, i, j); break;
            }
            i = j;
        }
    }

    void cells(const RowData& row)
    {
        const auto& cs = row.cells;
        if (w_.counting()) {
            // Only the length counts: summed from the records' sizes.
            qsizetype bytes = 0;
            forEachRecord(cs, [&](CellRecord rec, size_t i, size_t j) { bytes += size(rec, cs[i], j - i); });
            w_.room(bytes);
            return;
        }
        const quint16 rw = row.row;
        forEachRecord(cs, [&](CellRecord rec, size_t i, size_t j) {
            const CellSlot& c = cs[i];
            switch (rec) {
            case CellRecord::Blank: out::blank(w_, rw, c.col, c.xf); break;
            case CellRecord::MulBlank:
                blankRun_.clear();
                for (size_t k = i; k < j; ++k)
                    blankRun_.push_back(cs[k].xf);
                out::mulBlank(w_, rw, c.col, blankRun_);
                break;
            case CellRecord::Number: out::number(w_, rw, c.col, c.xf, sh_.numbers[c.value]); break;
            case CellRecord::Rk: out::rk(w_, rw, c.col, c.xf, *rkOf(c)); break;
            case CellRecord::MulRk:
                numberRun_.clear();
                for (size_t k = i; k < j; ++k)
                    numberRun_.push_back({cs[k].xf, *rkOf(cs[k])});
                out::mulRk(w_, rw, c.col, numberRun_);
                break;
            case CellRecord::LabelSst: out::labelSst(w_, rw, c.col, c.xf, sst_[c.value]); break;
            case CellRecord::BoolErr: out::boolErr(w_, rw, c.col, c.xf, quint8(c.value), c.kind == Kind::Error); break;
            case CellRecord::Formula: {
                const Formula& f = sh_.formulas[c.value];
                QByteArray data = f.record;
                data[4] = char(c.xf & 0xFF);
                data[5] = char(c.xf >> 8);
                writeRaw(w_, r::kFormula, data);
                for (const RawRecord& t : f.trailing)
                    writeRaw(w_, t.id, t.data);
                break;
            }
            }
        });
    }

    // The bytes, headers included, of the record for `count` cells from `c`.
    qsizetype size(CellRecord rec, const CellSlot& c, size_t count) const
    {
        const qsizetype header = r::kHeaderSize;
        switch (rec) {
        case CellRecord::Blank: return header + 6;
        case CellRecord::MulBlank: return header + 6 + 2 * qsizetype(count);  // row, column, XFs, last column
        case CellRecord::Number: return header + 14;
        case CellRecord::Rk: return header + 10;
        case CellRecord::MulRk: return header + 6 + 6 * qsizetype(count);  // row, column, (XF, RK)s, last column
        case CellRecord::LabelSst: return header + 10;
        case CellRecord::BoolErr: return header + 8;
        case CellRecord::Formula: {
            const Formula& f = sh_.formulas[c.value];
            qsizetype bytes = header + f.record.size();
            for (const RawRecord& t : f.trailing)
                bytes += header + t.data.size();
            return bytes;
        }
        }
        return 0;
    }

    biff::RecordWriter& w_;
    const SheetData& sh_;
    const std::vector<quint32>& sst_;
    std::vector<const RowData*> rows_;
    std::vector<quint16> blankRun_;                       // the XFs of a MULBLANK being written
    std::vector<std::pair<quint16, quint32>> numberRun_;  // the cells of a MULRK being written
};

}  // namespace

SheetIndex writeChangedSheet(biff::RecordWriter& w, const SheetData& sheet, const std::vector<quint32>& sstIndex,
                             const SheetIndex* known)
{
    return ChangedSheetWriter(w, sheet, sstIndex).run(known);
}

void writeUnchangedSheet(biff::RecordWriter& w, const SheetData& sheet)
{
    const qsizetype start = w.pos();
    const qint64 delta = qint64(start) - qint64(sheet.originalOffset);
    // INDEX holds stream positions (of DEFCOLWIDTH and of each DBCELL);
    // they move with the sheet. It comes before the cell table: the bytes up
    // to its end are written and patched here, the rest passes through.
    biff::RecordReader rr(sheet.raw);
    biff::Record rec;
    int depth = 0;
    while (delta != 0 && rr.next(rec)) {
        if ((rec.id == r::kBof && ++depth > 1) || rec.id == r::kEof || isCellTableRecord(rec.id))
            break;
        if (rec.id != r::kIndex || rec.data.size() < 16)
            continue;
        const qsizetype head = rr.position();
        w.bytes(QByteArrayView(sheet.raw).first(head));
        const qsizetype at = start + rec.offset + r::kHeaderSize;
        for (qsizetype f = 12; f + 4 <= rec.data.size(); f += 4) {
            const quint32 v = biff::u32(rec.data.data() + f);
            if (v != 0)
                w.patch32(at + f, quint32(qint64(v) + delta));
        }
        w.passThrough(QByteArrayView(sheet.raw).sliced(head));
        return;
    }
    w.passThrough(sheet.raw);
}

}  // namespace sheets::detail
