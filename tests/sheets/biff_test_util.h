// Small helpers for the BIFF8 tests: bytes built field by field, records,
// and Workbook streams put together from chosen records, so that a test can
// feed the reader exactly the layout it is about.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

#include "sheets/biff.h"
#include "sheets/biff_records.h"
#include "sheets/records_out.h"

namespace testutil {

// Little-endian bytes, built by chaining.
struct Bytes {
    // The bytes written so far, in the order the calls were chained.
    QByteArray b;
    // Keeps only the low 8 bits, so 0x1234 appends 0x34.
    Bytes& u8(int v)
    {
        b.append(char(v & 0xFF));
        return *this;
    }
    // Low byte first: 0x1234 appends 34 12.
    Bytes& u16(int v)
    {
        u8(v);
        return u8(v >> 8);
    }
    // Low half first: 0x12345678 appends 78 56 34 12.
    Bytes& u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        return u16(int(v >> 16));
    }
    // Copies the double's 64 bits unchanged through memcpy and writes the low 32 bits first, so
    // the value is stored little-endian.
    Bytes& f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        u32(quint32(bits));
        return u32(quint32(bits >> 32));
    }
    // Writes one byte per UTF-16 code unit and keeps only its low byte, so characters above U+00FF
    // lose their high byte.
    Bytes& latin(const QString& s)
    {
        for (QChar c : s)
            u8(c.unicode());
        return *this;
    }
    // Writes two little-endian bytes per UTF-16 code unit, so a character outside the BMP takes
    // two units.
    Bytes& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    Bytes& raw(const QByteArray& x)
    {
        b.append(x);
        return *this;
    }
    // Lets a chain be passed wherever a QByteArray is expected, as record does with its data.
    operator QByteArray() const { return b; }
};

// A BIFF record is the 16-bit id, then the 16-bit data length, then the data; id 0x00FD with 10
// bytes of data starts FD 00 0A 00.
inline QByteArray record(quint16 id, const QByteArray& data)
{
    return Bytes().u16(id).u16(int(data.size())).raw(data);
}

inline QByteArray fromHex(const char* hex)
{
    // Spaces are removed first, so hex can be written grouped as "09 08 10 00".
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

struct SheetSpec {
    QString name;
    QByteArray body;  // records between the sheet's BOF and EOF
};

struct BookSpec {
    std::vector<QByteArray> sst;  // data of the SST record and of each CONTINUE after it
    bool date1904 = false;
    int activeTab = 0;
    QByteArray extraGlobals;  // records placed after the XFs
    std::vector<SheetSpec> sheets;
};

// A Workbook stream: BOF, DATEMODE, WINDOW1, the default fonts, XFs and
// styles, BOUNDSHEETs, the SST as given, EOF, then each sheet.
inline QByteArray buildStream(const BookSpec& spec)
{
    using namespace sheets;
    // The writer emits records in call order, so the order of the out:: calls below is the order
    // of the globals in the stream.
    biff::RecordWriter w;
    out::bof(w, rec::kDtGlobals);
    out::codePage(w);
    out::window1(w, spec.activeTab);
    out::dateMode(w, spec.date1904);
    for (int i = 0; i < 5; ++i)
        out::font(w, QStringLiteral("Arial"), 200, 0);
    for (const auto& x : out::defaultXfs())
        out::xf(w, x);
    // Extra globals go after the XFs and before the BOUNDSHEETs.
    w.bytes(spec.extraGlobals);
    // BOUNDSHEET positions of each sheet's offset field, patched once the sheet's BOF position is
    // known.
    std::vector<qsizetype> fields;
    for (const SheetSpec& s : spec.sheets)
        fields.push_back(out::boundSheet(w, 0, 0, 0, s.name));
    for (size_t i = 0; i < spec.sst.size(); ++i)
        w.record(i == 0 ? rec::kSst : rec::kContinue, spec.sst[i]);
    out::eof(w);
    for (size_t i = 0; i < spec.sheets.size(); ++i) {
        // The position is read before the sheet's BOF is written, so each BOUNDSHEET points at
        // that BOF.
        w.patch32(fields[i], quint32(w.pos()));
        out::bof(w, rec::kDtWorksheet);
        w.bytes(spec.sheets[i].body);
        out::eof(w);
    }
    return w.bytes();
}

// A one-sheet stream whose sheet holds `body` and whose SST is `sst`.
inline QByteArray oneSheet(const QByteArray& body, std::vector<QByteArray> sst = {})
{
    BookSpec spec;
    spec.sst = std::move(sst);
    spec.sheets.push_back({QStringLiteral("Sheet1"), body});
    return buildStream(spec);
}

// A LABELSST cell: row, column, XF index, then the 32-bit SST index; the XF defaults to 15.
inline QByteArray labelSst(int row, int col, quint32 index, int xf = 15)
{
    return record(sheets::rec::kLabelSst, Bytes().u16(row).u16(col).u16(xf).u32(index));
}

// The records of a stream, as (id, data) pairs.
inline std::vector<std::pair<quint16, QByteArray>> records(const QByteArray& stream, qsizetype from = 0,
                                                           bool untilEof = false)
{
    // Reads every record from `from` to the end of the stream; with untilEof it stops after the
    // first EOF it reaches and includes it.
    std::vector<std::pair<quint16, QByteArray>> out;
    sheets::biff::RecordReader rr(stream, from);
    sheets::biff::Record r;
    while (rr.next(r)) {
        out.push_back({r.id, r.data.toByteArray()});
        if (untilEof && r.id == sheets::rec::kEof)
            break;
    }
    return out;
}

// Checks the row block index of every worksheet in a stream: INDEX names
// each DBCELL's position and DEFCOLWIDTH's, each DBCELL leads back to its
// block's first ROW and to the first cell of each of its rows, and
// DIMENSIONS covers the cells. Returns what is wrong, or an empty string.
inline QString checkCellIndex(const QByteArray& stream)
{
    using namespace sheets;
    using biff::u16;
    using biff::u32;
    std::vector<quint32> sheetsAt;
    // Only the globals are scanned; the first four bytes of each BOUNDSHEET give the position of
    // its sheet's BOF.
    for (const auto& [id, data] : records(stream, 0, true)) {
        if (id == rec::kBoundSheet)
            sheetsAt.push_back(u32(data.constData()));
    }
    // Reads the single record at pos, failing when no whole record is there.
    auto recordAt = [&](qsizetype pos, quint16& id, QByteArray& data) {
        biff::RecordReader rr(stream, pos);
        biff::Record r;
        if (!rr.next(r))
            return false;
        id = r.id;
        data = r.data.toByteArray();
        return true;
    };
    auto isCell = [](quint16 id) {
        return id == rec::kBlank || id == rec::kMulBlank || id == rec::kNumber || id == rec::kRk || id == rec::kMulRk
               || id == rec::kLabelSst || id == rec::kLabel || id == rec::kBoolErr || id == rec::kFormula
               || id == rec::kRString;
    };
    for (quint32 at : sheetsAt) {
        biff::RecordReader rr(stream, at);
        biff::Record r;
        std::vector<quint32> dbcells;
        // With no INDEX, -1 never equals a DEFCOLWIDTH position, so such a sheet is reported.
        qsizetype indexDefCol = -1, defColPos = 0;
        quint32 indexFirst = 0, indexLast = 0;
        std::vector<int> rowsWithCells;
        // Start values that any cell's column replaces.
        int minCol = 256, maxCol = -1;
        quint32 dims[4] = {};
        // A BOF inside the sheet raises the depth, so only the EOF matching the sheet's own BOF
        // ends the scan.
        int depth = 0;
        while (rr.next(r)) {
            if (r.id == rec::kBof)
                ++depth;
            if (r.id == rec::kEof && --depth == 0)
                break;
            const char* p = r.data.data();
            // INDEX data: first row at 4, last row + 1 at 8, the DEFCOLWIDTH position at 12, then
            // one DBCELL position per four bytes.
            if (r.id == rec::kIndex) {
                indexFirst = u32(p + 4);
                indexLast = u32(p + 8);
                indexDefCol = u32(p + 12);
                for (qsizetype f = 16; f + 4 <= r.data.size(); f += 4)
                    dbcells.push_back(u32(p + f));
            } else if (r.id == rec::kDefColWidth) {
                // The record's position in the stream, which INDEX must name.
                defColPos = r.offset;
            } else if (r.id == rec::kDimensions) {
                // DIMENSIONS: first row and last row + 1 as 32 bits, then first column and last
                // column + 1 as 16 bits.
                dims[0] = u32(p);
                dims[1] = u32(p + 4);
                dims[2] = u16(p + 8);
                dims[3] = u16(p + 10);
            } else if (isCell(r.id)) {
                // Consecutive cells of one row add that row only once.
                if (rowsWithCells.empty() || rowsWithCells.back() != u16(p))
                    rowsWithCells.push_back(u16(p));
                minCol = std::min<int>(minCol, u16(p + 2));
                int last = u16(p + 2);
                // MULBLANK and MULRK cover a range of columns and store the last one in their
                // final two bytes.
                if (r.id == rec::kMulBlank || r.id == rec::kMulRk)
                    last = u16(p + r.data.size() - 2);
                maxCol = std::max(maxCol, last);
            }
        }
        if (indexDefCol != defColPos)
            return QStringLiteral("INDEX names %1 for DEFCOLWIDTH at %2").arg(indexDefCol).arg(defColPos);
        if (!rowsWithCells.empty()) {
            // Cells in rows 2 to 5 and columns 1 to 3 require DIMENSIONS 2, 6, 1, 4.
            if (dims[0] != quint32(rowsWithCells.front()) || dims[1] != quint32(rowsWithCells.back() + 1)
                || dims[2] != quint32(minCol) || dims[3] != quint32(maxCol + 1))
                return QStringLiteral("DIMENSIONS %1 %2 %3 %4").arg(dims[0]).arg(dims[1]).arg(dims[2]).arg(dims[3]);
            // The INDEX row range may be wider than the cells but must cover them all.
            if (indexFirst > quint32(rowsWithCells.front()) || indexLast < quint32(rowsWithCells.back() + 1))
                return QStringLiteral("INDEX rows %1-%2").arg(indexFirst).arg(indexLast);
        }
        for (quint32 pos : dbcells) {
            quint16 id;
            QByteArray db;
            if (!recordAt(pos, id, db) || id != rec::kDbCell)
                return QStringLiteral("INDEX points at %1, not at a DBCELL").arg(pos);
            // A DBCELL's first field is the distance back from the DBCELL to its block's first
            // ROW.
            const qsizetype firstRow = pos - u32(db.constData());
            QByteArray row;
            if (!recordAt(firstRow, id, row) || id != rec::kRow)
                return QStringLiteral("DBCELL at %1 does not lead to a ROW").arg(pos);
            // The block's ROW records, in order.
            std::vector<int> blockRows;
            // Each ROW record takes 20 bytes, a 4-byte header and 16 of data, so a block's ROWs
            // lie at 20-byte steps until another record comes.
            for (qsizetype q = firstRow;; q += 20) {
                QByteArray rd;
                if (!recordAt(q, id, rd) || id != rec::kRow)
                    break;
                blockRows.push_back(u16(rd.constData()));
            }
            // After its 4-byte field a DBCELL has one 2-byte offset per row, so 10 bytes of data
            // mean 3 rows.
            if (qsizetype(blockRows.size()) != (db.size() - 4) / 2)
                return QStringLiteral("DBCELL at %1 has %2 offsets for %3 rows")
                    .arg(pos)
                    .arg((db.size() - 4) / 2)
                    .arg(blockRows.size());
            // The first offset counts from the end of the block's first ROW, and each later offset
            // counts from the cell the previous one reached.
            qsizetype cellPos = firstRow + 20;
            for (size_t k = 0; k < blockRows.size(); ++k) {
                cellPos += u16(db.constData() + 4 + 2 * k);
                QByteArray cell;
                if (!recordAt(cellPos, id, cell))
                    return QStringLiteral("DBCELL offset past the stream");
                // Only rows that hold cells are checked, and their offset must land on a cell
                // record of that same row.
                const bool hasCells = std::find(rowsWithCells.begin(), rowsWithCells.end(), blockRows[k])
                                      != rowsWithCells.end();
                if (hasCells && (!isCell(id) || u16(cell.constData()) != blockRows[k]))
                    return QStringLiteral("DBCELL offset for row %1 lands on row %2")
                        .arg(blockRows[k])
                        .arg(u16(cell.constData()));
            }
        }
    }
    // Every worksheet passed all the checks.
    return {};
}

}  // namespace testutil
