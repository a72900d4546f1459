// The in-memory model behind Workbook and Sheet, shared by the reader, the
// editing functions and the writer. Not part of the codec's interface.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sheets/biff.h"
#include "sheets/cfb.h"
#include "sheets/numbers.h"
#include "sheets/string_pool.h"

namespace sheets::detail {

// A record kept as read, to be written back unchanged.
struct RawRecord {
    quint16 id;
    QByteArray data;
};

enum class Kind : quint8 { Blank, Text, Rk, Number, Bool, Error, Formula };

// One cell in 8 bytes: a large sheet holds hundreds of thousands of them.
struct CellSlot {
    quint8 col = 0;  // 0-based: a sheet has 256 columns
    Kind kind = Kind::Blank;
    quint16 xf = 0;
    // Text: the string's index in the pool; Rk: the number as its RK value
    // (most numbers, which RK holds exactly); Number: the number's index in
    // SheetData::numbers; Bool: 0 or 1; Error: the error code; Formula: its
    // index in SheetData::formulas.
    quint32 value = 0;
    static CellSlot blank(int col, quint16 xf) { return CellSlot {quint8(col), Kind::Blank, xf, 0}; }
};
static_assert(sizeof(CellSlot) == 8);

// A formula cell: its record and the records that travel with it (a string
// result, a shared or array formula it anchors), kept as read. The cached
// result is what the reader reports.
struct Formula {
    QByteArray record;                // FORMULA data; its XF is taken from the cell
    std::vector<RawRecord> trailing;  // SHRFMLA / ARRAY / TABLE / STRING (+ CONTINUE)
    Kind resultKind = Kind::Number;   // Number (in `number`), Text, Bool, Error or Blank (empty string)
    QString text;
    double number = 0;
    quint8 flag = 0;
};

// The cells of one row, ascending by column: a stretch of its sheet's
// CellStore, read like a vector and changed through the store.
struct CellRow {
    CellSlot* data = nullptr;
    quint32 count = 0;
    quint32 room = 0;

    size_t size() const { return count; }
    size_t capacity() const { return room; }
    bool empty() const { return count == 0; }
    CellSlot* begin() { return data; }
    CellSlot* end() { return data + count; }
    const CellSlot* begin() const { return data; }
    const CellSlot* end() const { return data + count; }
    CellSlot& operator[](size_t i) { return data[i]; }
    const CellSlot& operator[](size_t i) const { return data[i]; }
    CellSlot& front() { return data[0]; }
    const CellSlot& front() const { return data[0]; }
    CellSlot& back() { return data[count - 1]; }
    const CellSlot& back() const { return data[count - 1]; }
};

// Hands out the rows' cells from large blocks: a sheet has tens of
// thousands of rows, and a vector for each would be an allocation of its
// own, made and freed. A row that outgrows its stretch moves to a larger one
// (twice the size) and leaves the old one unused; rows mostly get room for
// all their cells at once.
class CellStore {
public:
    // Room for `n` cells in `row` in all.
    void reserve(CellRow& row, size_t n)
    {
        if (n <= row.room)
            return;
        if (row.count > 0 || n > left_)
            return move(row, n);
        row.data = next_;  // a new row's first stretch, from the block at hand
        row.room = quint32(n);
        next_ += n;
        left_ -= n;
    }
    CellSlot& push_back(CellRow& row, const CellSlot& c)
    {
        if (row.count == row.room)
            reserve(row, std::max<size_t>(4, 2 * size_t(row.room)));
        row.data[row.count] = c;
        return row.data[row.count++];
    }
    CellSlot& insert(CellRow& row, size_t at, const CellSlot& c);
    template <typename Pred>
    void eraseIf(CellRow& row, Pred pred)
    {
        row.count = quint32(std::remove_if(row.begin(), row.end(), pred) - row.begin());
    }

private:
    void move(CellRow& row, size_t n);      // to a stretch of n cells, from a new block if need be
    static constexpr size_t kBlock = 8192;  // cells, 64 KB
    std::vector<std::unique_ptr<CellSlot[]>> blocks_;
    CellSlot* next_ = nullptr;
    size_t left_ = 0;
};

// A row in 24 bytes: a sheet holds tens of thousands of them. Its ROW
// record lives apart, in its sheet's rowShapes, shared with the rows before
// it that have the same height and format, as most rows do.
struct RowData {
    quint16 row;             // 0-based
    bool hasRecord = false;  // a ROW record was read or is needed
    quint32 shape = 0;       // with a record: its index in SheetData::rowShapes
    CellRow cells;
};
static_assert(sizeof(RowData) <= 24);

struct ColumnInfo {
    bool present = false;  // a COLINFO covers the column
    quint16 width = 0;     // 1/256 character
    quint16 xf = 15;
    quint16 flags = 0;
    quint16 reserved = 0;
};

struct SheetData {
    QString name;
    quint8 state = 0;  // visible, hidden, very hidden
    quint8 type = 0;   // BOUNDSHEET's sheet type
    bool worksheet = true;
    QByteArray raw;                // the substream as read, from its BOF to its EOF
    qsizetype originalOffset = 0;  // where `raw` stood in the stream it was read from
    bool dirty = false;            // its cell table must be written anew

    std::vector<RowData> rows;  // ascending by row
    // ROW records as read, without the row and the span of its cells (the
    // first 6 bytes, zero here), which are written from the row's cells.
    std::vector<std::array<char, 16>> rowShapes;
    CellStore cellStore;  // where the rows' cells live
    size_t rowHint = 0;   // where the last row looked up was: cells mostly come row after row
    std::array<ColumnInfo, rec::kMaxColumns> cols {};
    std::vector<Formula> formulas;
    std::vector<double> numbers;           // the numbers of Kind::Number cells
    std::optional<quint16> defColWidth;    // DEFCOLWIDTH, characters
    std::optional<quint16> standardWidth;  // STANDARDWIDTH, 1/256 character
    quint16 defaultRowHeight = 0x00FF;

    // Editing helpers.
    RowData* findRow(int row);
    const RowData* findRow(int row) const;
    RowData& row(int row);  // creates it
    // The index in rowShapes of a ROW record's `bytes` (kRowSize of them).
    quint32 rowShape(const char* bytes)
    {
        std::array<char, 16> shape {};
        std::copy_n(bytes + 6, 10, shape.begin() + 6);
        // Compared as two words: a sheet asks once per row, and a library
        // call for 16 bytes costs more than the comparison.
        auto words = [](const std::array<char, 16>& a) {
            std::array<quint64, 2> w;
            std::memcpy(w.data(), a.data(), sizeof w);
            return w;
        };
        if (rowShapes.empty() || words(rowShapes.back()) != words(shape))
            rowShapes.push_back(shape);
        return quint32(rowShapes.size() - 1);
    }
    const CellSlot* findCell(int row, int col) const;
    CellSlot* findCell(int row, int col);
    CellSlot& cellSlot(int row, int col, quint16 xfIfNew);  // creates a blank one
    // The cell at (row, col), created blank with the XF it inherits when
    // there is none. Quick for a cell right of the last row's last one, or
    // in a new last row: the order an export writes in.
    CellSlot& cellAt(int row, int col)
    {
        if (!rows.empty() && rows.back().row == row) {
            RowData& last = rows.back();
            if (!last.cells.empty() && last.cells.back().col == col)
                return last.cells.back();  // the cell just written or formatted
            if ((last.cells.empty() || last.cells.back().col < col) && last.cells.size() < last.cells.capacity())
                return cellStore.push_back(last.cells, CellSlot::blank(col, inheritedXf(&last, col)));
        }
        return cellAtOtherwise(row, col);
    }
    CellSlot& cellAtOtherwise(int row, int col);
    // The XF a new cell at (row, col) takes: the row's, else the column's, else the default.
    quint16 inheritedXf(int row, int col) const { return inheritedXf(findRow(row), col); }
    quint16 inheritedXf(const RowData* row, int col) const
    {
        if (row && row->hasRecord && (biff::u16(rowShapes[row->shape].data() + 12) & 0x0080))
            return biff::u16(rowShapes[row->shape].data() + 14) & 0x0FFF;  // the row carries a format of its own
        if (col >= 0 && col < rec::kMaxColumns && cols[size_t(col)].present)
            return cols[size_t(col)].xf;
        return rec::kDefaultCellXf;
    }

    double number(const CellSlot& c) const { return c.kind == Kind::Rk ? decodeRk(c.value) : numbers[c.value]; }
    // Makes `c` a number cell holding `v`: as RK when that is exact, else
    // in `numbers` (in the cell's own entry when it has one).
    void setNumber(CellSlot& c, double v);
};

struct WorkbookData {
    CompoundFile container;          // the other streams of an opened file
    std::vector<RawRecord> globals;  // globals substream as read, SST and EXTSST included
    std::vector<rec::XfBytes> xfs;
    qsizetype originalXfCount = 0;
    std::map<int, QString> formats;  // FORMAT records: id → format string
    std::vector<int> newFormats;     // ids added since opening, in order
    // Shared strings: those read first, new ones after. The formatting runs
    // and phonetic blocks of the few strings that have them live apart.
    StringPool strings;
    std::map<quint32, std::pair<QByteArray, QByteArray>> richParts;  // index → (runs, phonetic block)
    qsizetype originalStringCount = 0;
    // Pool indexes by the address of a string's characters: a caller that
    // hands in the same QString again (a title, a name from a short list)
    // finds it without hashing it. Each entry keeps its string, so that
    // equal addresses are certainly equal characters.
    static constexpr size_t kRecentStrings = 2048;
    std::array<QString, kRecentStrings> recentTexts;
    std::array<quint32, kRecentStrings> recentIndexes {};
    bool stringIndexBuilt = false;
    QHash<QByteArray, quint16> xfIndex;                        // cell XFs by their bytes; built on first use
    QHash<quint64, quint16> derivedXfs;                        // (base XF, change) → derived XF, for repeated changes
    std::pair<quint64, quint16> lastDerived {~quint64(0), 0};  // the last of them used
    QString lastFormat;                                        // the last format looked up, and its id
    int lastFormatId = -1;
    QByteArray source;  // the stream read; unchanged sheets' bytes point into it
    std::vector<SheetData> sheets;
    int activeSheet = 0;
    bool date1904 = false;

    quint32 internString(const QString& text)
    {
        const size_t slot = (quintptr(text.constData()) >> 4) % kRecentStrings;
        if (!text.isEmpty() && recentTexts[slot].constData() == text.constData()
            && recentTexts[slot].size() == text.size())
            return recentIndexes[slot];
        return lookUpString(text, slot);
    }
    quint32 lookUpString(const QString& text, size_t slot);
    quint32 addString(biff::RichString&& s);  // as read: rich strings stay apart from equal plain ones
    biff::RichString richString(quint32 index) const;
    int formatId(const QString& format);  // finds or adds a FORMAT
    int findOrAddFormat(const QString& format);
    QString formatString(int id) const;
    // What a cell shows of its XF, looked up once per XF: reading a large
    // sheet asks for it once per cell. XFs and the format strings of their
    // ids never change once made, so the views stay true as XFs are added.
    struct XfView {
        bool known = false;
        quint16 numberFormatId = 0;
        quint8 alignment = 0;
        QString numberFormat;
    };
    const XfView& xfView(quint16 xf) const
    {
        return xf < xfViews.size() && xfViews[xf].known ? xfViews[xf] : makeXfView(xf);
    }
    const XfView& makeXfView(quint16 xf) const;
    mutable std::vector<XfView> xfViews;
    // Finds or adds a cell XF equal to `xf`; nothing when the format's limit is reached.
    std::optional<quint16> internXf(const rec::XfBytes& xf);
};

}  // namespace sheets::detail
