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

    void run()
    {
        std::vector<Item> items = layout();
        collectRows();
        qsizetype indexAt = -1;
        qsizetype defColWidthPos = 0;
        std::vector<quint32> dbCells;
        for (const Item& it : items) {
            switch (it.slot) {
            case Slot::Raw:
                if (it.depth == 1 && it.rec.id == r::kDefColWidth && defColWidthPos == 0)
                    defColWidthPos = w_.pos();
                writeRaw(w_, it.rec.id, it.rec.data);
                break;
            case Slot::Index: indexAt = out::index(w_, blockCount()); break;
            case Slot::ColInfo: colInfos(); break;
            case Slot::Dimensions: dimensions(); break;
            case Slot::Cells: dbCells = cellTable(); break;
            }
        }
        quint32 first = 0, lastPlus1 = 0;
        if (!rows_.empty()) {
            first = rows_.front()->row;
            lastPlus1 = quint32(rows_.back()->row) + 1;
        }
        out::patchIndex(w_, indexAt, first, lastPlus1, quint32(defColWidthPos), dbCells);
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
        size_t i = 0;
        while (i < rows_.size()) {
            const int block = rows_[i]->row / r::kRowsPerBlock;
            size_t end = i;
            while (end < rows_.size() && rows_[end]->row / r::kRowsPerBlock == block)
                ++end;
            const qsizetype firstRowPos = w_.pos();
            for (size_t k = i; k < end; ++k) {
                const RowData& row = *rows_[k];
                const auto base = row.hasRecord ? row.record : out::defaultRow(row.row, sh_.defaultRowHeight);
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
            i = end;
        }
        return dbCells;
    }

    void cells(const RowData& row)
    {
        const auto& cs = row.cells;
        const quint16 rw = row.row;
        for (size_t i = 0; i < cs.size();) {
            const CellSlot& c = cs[i];
            switch (c.kind) {
            case Kind::Blank: {
                size_t j = i + 1;
                while (j < cs.size() && cs[j].kind == Kind::Blank && cs[j].col == cs[j - 1].col + 1)
                    ++j;
                if (j - i == 1) {
                    out::blank(w_, rw, c.col, c.xf);
                } else {
                    std::vector<quint16> xfs;
                    for (size_t k = i; k < j; ++k)
                        xfs.push_back(cs[k].xf);
                    out::mulBlank(w_, rw, c.col, xfs);
                }
                i = j;
                continue;
            }
            case Kind::Number: {
                const auto rk = encodeRk(c.number);
                if (!rk) {
                    out::number(w_, rw, c.col, c.xf, c.number);
                    break;
                }
                std::vector<std::pair<quint16, quint32>> run {{c.xf, *rk}};
                size_t j = i + 1;
                for (; j < cs.size() && cs[j].kind == Kind::Number && cs[j].col == cs[j - 1].col + 1; ++j) {
                    const auto next = encodeRk(cs[j].number);
                    if (!next)
                        break;
                    run.push_back({cs[j].xf, *next});
                }
                if (run.size() == 1)
                    out::rk(w_, rw, c.col, c.xf, *rk);
                else
                    out::mulRk(w_, rw, c.col, run);
                i = j;
                continue;
            }
            case Kind::Text: out::labelSst(w_, rw, c.col, c.xf, sst_[c.index]); break;
            case Kind::Bool: out::boolErr(w_, rw, c.col, c.xf, c.flag, false); break;
            case Kind::Error: out::boolErr(w_, rw, c.col, c.xf, c.flag, true); break;
            case Kind::Formula: {
                const Formula& f = sh_.formulas[c.index];
                QByteArray data = f.record;
                data[4] = char(c.xf & 0xFF);
                data[5] = char(c.xf >> 8);
                writeRaw(w_, r::kFormula, data);
                for (const RawRecord& t : f.trailing)
                    writeRaw(w_, t.id, t.data);
                break;
            }
            }
            ++i;
        }
    }

    biff::RecordWriter& w_;
    const SheetData& sh_;
    const std::vector<quint32>& sst_;
    std::vector<const RowData*> rows_;
};

}  // namespace

void writeChangedSheet(biff::RecordWriter& w, const SheetData& sheet, const std::vector<quint32>& sstIndex)
{
    ChangedSheetWriter(w, sheet, sstIndex).run();
}

void writeUnchangedSheet(biff::RecordWriter& w, const SheetData& sheet)
{
    const qsizetype start = w.pos();
    w.bytes(sheet.raw);
    const qint64 delta = qint64(start) - qint64(sheet.originalOffset);
    if (delta == 0)
        return;
    // INDEX holds stream positions (of DEFCOLWIDTH and of each DBCELL);
    // they move with the sheet. It comes before the cell table.
    biff::RecordReader rr(sheet.raw);
    biff::Record rec;
    int depth = 0;
    while (rr.next(rec)) {
        if (rec.id == r::kBof && ++depth > 1)
            return;
        if (rec.id == r::kEof || isCellTableRecord(rec.id))
            return;
        if (rec.id != r::kIndex || rec.data.size() < 16)
            continue;
        const qsizetype at = start + rec.offset + r::kHeaderSize;
        for (qsizetype f = 12; f + 4 <= rec.data.size(); f += 4) {
            const quint32 v = biff::u32(rec.data.data() + f);
            if (v != 0)
                w.patch32(at + f, quint32(qint64(v) + delta));
        }
        return;
    }
}

}  // namespace sheets::detail
