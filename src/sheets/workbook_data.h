// The in-memory model behind Workbook and Sheet, shared by the reader, the
// editing functions and the writer. Not part of the codec's interface.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "sheets/biff.h"
#include "sheets/cfb.h"

namespace sheets::detail {

// A record kept as read, to be written back unchanged.
struct RawRecord {
    quint16 id;
    QByteArray data;
};

enum class Kind : quint8 { Blank, Text, Number, Bool, Error, Formula };

struct CellSlot {
    quint16 col = 0;  // 0-based
    quint16 xf = 0;
    Kind kind = Kind::Blank;
    quint8 flag = 0;  // Bool: 0/1; Error: the error code
    union {
        quint32 index;      // Text: string pool index; Formula: index into SheetData::formulas
        double number = 0;  // Number
    };
    static CellSlot blank(int col, quint16 xf)
    {
        CellSlot c;
        c.col = quint16(col);
        c.xf = xf;
        return c;
    }
};

// A formula cell: its record and the records that travel with it (a string
// result, a shared or array formula it anchors), kept as read. The cached
// result is what the reader reports.
struct Formula {
    QByteArray record;                // FORMULA data; its XF is taken from the cell
    std::vector<RawRecord> trailing;  // SHRFMLA / ARRAY / TABLE / STRING (+ CONTINUE)
    Kind resultKind = Kind::Number;   // Number, Text, Bool, Error or Blank (empty string)
    QString text;
    double number = 0;
    quint8 flag = 0;
};

struct RowData {
    quint16 row;                     // 0-based
    bool hasRecord = false;          // a ROW record was read or is needed
    std::array<char, 16> record {};  // the ROW record as read
    std::vector<CellSlot> cells;     // ascending by column
};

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
    size_t rowHint = 0;         // where the last row looked up was: cells mostly come row after row
    std::array<ColumnInfo, 256> cols {};
    std::vector<Formula> formulas;
    std::optional<quint16> defColWidth;    // DEFCOLWIDTH, characters
    std::optional<quint16> standardWidth;  // STANDARDWIDTH, 1/256 character
    quint16 defaultRowHeight = 0x00FF;

    // The shared strings its records refer to, as read, in record order
    // (repeats next to each other dropped). A list rather than a bitmap over
    // the table, so that memory follows the sheet's own size however many
    // sheets and strings a file claims.
    std::vector<quint32> sstRefs;
    quint32 sstRefCount = 0;  // LABELSST records, as read

    // Editing helpers.
    RowData* findRow(int row);
    const RowData* findRow(int row) const;
    RowData& row(int row);  // creates it
    const CellSlot* findCell(int row, int col) const;
    CellSlot* findCell(int row, int col);
    CellSlot& cellSlot(int row, int col, quint16 xfIfNew);  // creates a blank one
    // The XF a new cell at (row, col) takes: the row's, else the column's, else the default.
    quint16 inheritedXf(int row, int col) const;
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
    std::vector<QString> strings;
    std::map<quint32, std::pair<QByteArray, QByteArray>> richParts;  // index → (runs, phonetic block)
    qsizetype originalStringCount = 0;
    // Plain strings → their pool index, built on first use: an open-addressing
    // table of pool indexes (a generic hash of QStrings costs several times
    // more, and a large export interns hundreds of thousands of strings).
    std::vector<std::pair<quint32, quint32>> stringTable;  // (hash, pool index)
    size_t stringTableUsed = 0;
    // Pool indexes by the address of a string's characters: a caller that
    // hands in the same QString again (a title, a name from a short list)
    // finds it without hashing it. A hit is certain, not probable: the pool
    // shares those characters, so they cannot have been freed and reused.
    std::array<quint32, 256> recentStrings = filledWith(0xFFFFFFFF);
    static std::array<quint32, 256> filledWith(quint32 v)
    {
        std::array<quint32, 256> a;
        a.fill(v);
        return a;
    }
    bool stringIndexBuilt = false;
    QHash<QByteArray, quint16> xfIndex;  // cell XFs by their bytes; built on first use
    QHash<quint64, quint16> derivedXfs;  // (base XF, change) → derived XF, for repeated changes
    QString lastFormat;                  // the last format looked up, and its id
    int lastFormatId = -1;
    QByteArray source;  // the stream read; unchanged sheets' bytes point into it
    std::vector<SheetData> sheets;
    int activeSheet = 0;
    bool date1904 = false;

    quint32 internString(const QString& text);
    quint32 lookupString(const QString& text);  // internString without the address cache
    quint32 addString(biff::RichString&& s);    // as read: rich strings stay apart from equal plain ones
    biff::RichString richString(quint32 index) const;
    void indexString(quint32 poolIndex);
    int formatId(const QString& format);  // finds or adds a FORMAT
    int findOrAddFormat(const QString& format);
    QString formatString(int id) const;
    // The number format string of XF `xf`, looked up once per XF: reading a
    // large sheet asks for it once per cell.
    const QString& xfFormatString(quint16 xf) const;
    mutable std::vector<QString> xfFormatCache;
    mutable std::vector<bool> xfFormatKnown;
    // Finds or adds a cell XF equal to `xf`; nothing when the format's limit is reached.
    std::optional<quint16> internXf(const rec::XfBytes& xf);
};

}  // namespace sheets::detail
