// The writer's records: one function per record type, each appending one
// whole record (header and data) to a RecordWriter.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstring>
#include <vector>

#include "sheets/biff.h"

namespace sheets::out {

using biff::RecordWriter;

// --- Workbook globals -------------------------------------------------------

void bof(RecordWriter& w, quint16 substreamType);
void eof(RecordWriter& w);
void interfaceHdr(RecordWriter& w);
void mms(RecordWriter& w);
void interfaceEnd(RecordWriter& w);
void writeAccess(RecordWriter& w, const QString& user);
void codePage(RecordWriter& w);
void dsf(RecordWriter& w);
void tabId(RecordWriter& w, int sheetCount);
void fnGroupCount(RecordWriter& w);
void windowProtect(RecordWriter& w);
void protect(RecordWriter& w);
void password(RecordWriter& w);
void prot4Rev(RecordWriter& w);
void prot4RevPass(RecordWriter& w);
void window1(RecordWriter& w, int activeSheet);
void backup(RecordWriter& w);
void hideObj(RecordWriter& w);
void dateMode(RecordWriter& w, bool date1904);
void precision(RecordWriter& w);
void refreshAll(RecordWriter& w);
void bookBool(RecordWriter& w);
void font(RecordWriter& w, const QString& name, int heightTwips, quint8 charset);
void format(RecordWriter& w, int id, const QString& format);
void xf(RecordWriter& w, const rec::XfBytes& bytes);
void builtinStyle(RecordWriter& w, int xfIndex, int styleId);
void usesElfs(RecordWriter& w);
// Returns the stream position of its sheet-offset field, for patching.
qsizetype boundSheet(RecordWriter& w, quint32 offset, quint8 state, quint8 type, const QString& name);
void country(RecordWriter& w);
struct ExtSstBucket {
    quint32 streamPos;
    quint16 recordOffset;
};
void extSst(RecordWriter& w, int stringsPerBucket, const std::vector<ExtSstBucket>& buckets);

// The XFs and FORMATs a new workbook starts with.
std::vector<rec::XfBytes> defaultXfs();

// --- Worksheet --------------------------------------------------------------

// INDEX with room for `blocks` DBCELL positions; returns its position.
qsizetype index(RecordWriter& w, int blocks);
void patchIndex(RecordWriter& w, qsizetype at, quint32 firstRow, quint32 lastRowPlus1, quint32 defColWidthPos,
                const std::vector<quint32>& dbCells);
void calcMode(RecordWriter& w);
void calcCount(RecordWriter& w);
void refMode(RecordWriter& w);
void iteration(RecordWriter& w);
void delta(RecordWriter& w);
void saveRecalc(RecordWriter& w);
void printHeaders(RecordWriter& w);
void printGridlines(RecordWriter& w);
void gridSet(RecordWriter& w);
void guts(RecordWriter& w);
void defaultRowHeight(RecordWriter& w, quint16 twips);
void wsBool(RecordWriter& w);
void header(RecordWriter& w);
void footer(RecordWriter& w);
void hCenter(RecordWriter& w);
void vCenter(RecordWriter& w);
void defColWidth(RecordWriter& w, quint16 characters);
void colInfo(RecordWriter& w, int firstCol, int lastCol, quint16 width, quint16 xf, quint16 flags, quint16 reserved);
void dimensions(RecordWriter& w, quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1);
std::array<char, 16> defaultRow(quint16 rowIndex, quint16 height);
void dbCell(RecordWriter& w, quint32 toFirstRow, const std::vector<quint16>& cellOffsets);
void window2(RecordWriter& w, bool selected);

// --- Cells ------------------------------------------------------------------

void mulBlank(RecordWriter& w, quint16 row, quint16 firstCol, const std::vector<quint16>& xfs);
void mulRk(RecordWriter& w, quint16 row, quint16 firstCol, const std::vector<std::pair<quint16, quint32>>& cells);

// --- Records a sheet holds by the hundred thousand: inline, in one piece ------

// Starts a record of `n` data bytes, header written; returns where the data go.
inline char* fixedRecord(RecordWriter& w, quint16 id, int n)
{
    char* p = w.room(4 + n);
    RecordWriter::put16(p, id);
    RecordWriter::put16(p + 2, quint16(n));
    return p + 4;
}

// Row, column and XF: how every cell record starts.
inline char* cellRecord(RecordWriter& w, quint16 id, int n, quint16 row, quint16 col, quint16 xf)
{
    char* p = fixedRecord(w, id, n);
    RecordWriter::put16(p, row);
    RecordWriter::put16(p + 2, col);
    RecordWriter::put16(p + 4, xf);
    return p + 6;
}

// ROW: a row's height, format and the span of its cells.
inline void row(RecordWriter& w, const std::array<char, 16>& base, quint16 rowIndex, quint16 firstCol,
                quint16 lastColPlus1)
{
    char* p = fixedRecord(w, rec::kRow, rec::kRowSize);
    RecordWriter::put16(p, rowIndex);
    RecordWriter::put16(p + 2, firstCol);
    RecordWriter::put16(p + 4, lastColPlus1);
    std::memcpy(p + 6, base.data() + 6, 10);
}

// BLANK: a cell with a format and no value.
inline void blank(RecordWriter& w, quint16 row, quint16 col, quint16 xf)
{
    cellRecord(w, rec::kBlank, 6, row, col, xf);
}

// NUMBER: a cell with a number as a full double.
inline void number(RecordWriter& w, quint16 row, quint16 col, quint16 xf, double value)
{
    char* p = cellRecord(w, rec::kNumber, 14, row, col, xf);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    RecordWriter::put32(p, quint32(bits));
    RecordWriter::put32(p + 4, quint32(bits >> 32));
}

// RK: a cell with a number that fits the compressed form.
inline void rk(RecordWriter& w, quint16 row, quint16 col, quint16 xf, quint32 rkValue)
{
    RecordWriter::put32(cellRecord(w, rec::kRk, 10, row, col, xf), rkValue);
}

// LABELSST: a cell with a shared string.
inline void labelSst(RecordWriter& w, quint16 row, quint16 col, quint16 xf, quint32 sstIndex)
{
    RecordWriter::put32(cellRecord(w, rec::kLabelSst, 10, row, col, xf), sstIndex);
}

// BOOLERR: a cell with TRUE / FALSE or an error value.
inline void boolErr(RecordWriter& w, quint16 row, quint16 col, quint16 xf, quint8 value, bool isError)
{
    char* p = cellRecord(w, rec::kBoolErr, 8, row, col, xf);
    p[0] = char(value);
    p[1] = isError ? 1 : 0;
}

}  // namespace sheets::out
