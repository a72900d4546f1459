#include "sheets/records_out.h"

#include "sheets/biff_records.h"

#include <cstring>

namespace sheets::out {

namespace r = sheets::rec;

namespace {

// A record whose whole data is one 16-bit value.
void u16Record(RecordWriter& w, quint16 id, quint16 value)
{
    w.begin(id);
    w.u16(value);
    w.end();
}

constexpr quint16 kUtf16CodePage = 1200;

}  // namespace

// BOF: opens a substream; BIFF8, with the build and year Excel 97 wrote.
void bof(RecordWriter& w, quint16 substreamType)
{
    w.begin(r::kBof);
    w.u16(r::kBiff8Version);
    w.u16(substreamType);
    w.u16(0x0DBB);  // build
    w.u16(0x07CC);  // year 1996
    w.u32(0);       // file history flags
    w.u32(0x0006);  // lowest BIFF version that can read it: 8
    w.end();
}

// EOF: closes a substream.
void eof(RecordWriter& w)
{
    w.begin(r::kEof);
    w.end();
}

// INTERFACEHDR: the code page of the user interface strings.
void interfaceHdr(RecordWriter& w)
{
    u16Record(w, r::kInterfaceHdr, kUtf16CodePage);
}

// MMS: menu additions and deletions, none.
void mms(RecordWriter& w)
{
    u16Record(w, r::kMms, 0);
}

// INTERFACEEND: closes the interface block.
void interfaceEnd(RecordWriter& w)
{
    w.begin(r::kInterfaceEnd);
    w.end();
}

// WRITEACCESS: who saved the file, padded with blanks to 112 bytes.
void writeAccess(RecordWriter& w, const QString& user)
{
    w.begin(r::kWriteAccess);
    const qsizetype start = w.pos();
    w.unicodeString(user.left(54));
    while (w.pos() - start < 112)
        w.u8(0x20);
    w.end();
}

// CODEPAGE: 1200, the strings are UTF-16.
void codePage(RecordWriter& w)
{
    u16Record(w, r::kCodePage, kUtf16CodePage);
}

// DSF: no double stream (no Excel 5 copy in the file).
void dsf(RecordWriter& w)
{
    u16Record(w, r::kDsf, 0);
}

// TABID: the sheets' revision ids, 1 to n.
void tabId(RecordWriter& w, int sheetCount)
{
    w.begin(r::kTabId);
    for (int i = 1; i <= sheetCount; ++i)
        w.u16(quint16(i));
    w.end();
}

// FNGROUPCOUNT: the number of built-in function groups, 14.
void fnGroupCount(RecordWriter& w)
{
    u16Record(w, r::kFnGroupCount, 0x000E);
}

// WINDOWPROTECT: the workbook's windows are not protected.
void windowProtect(RecordWriter& w)
{
    u16Record(w, r::kWindowProtect, 0);
}

// PROTECT: the workbook is not protected.
void protect(RecordWriter& w)
{
    u16Record(w, r::kProtect, 0);
}

// PASSWORD: no workbook password.
void password(RecordWriter& w)
{
    u16Record(w, r::kPassword, 0);
}

// PROT4REV: no shared-workbook protection.
void prot4Rev(RecordWriter& w)
{
    u16Record(w, r::kProt4Rev, 0);
}

// PROT4REVPASS: no shared-workbook password.
void prot4RevPass(RecordWriter& w)
{
    u16Record(w, r::kProt4RevPass, 0);
}

// WINDOW1: the workbook window, with the active sheet tab.
void window1(RecordWriter& w, int activeSheet)
{
    w.begin(r::kWindow1);
    w.u16(0x01E0);  // left, in twips
    w.u16(0x005A);  // top
    w.u16(0x3FCF);  // width
    w.u16(0x2A4E);  // height
    w.u16(0x0038);  // scroll bars and sheet tabs shown
    w.u16(quint16(activeSheet));
    w.u16(0);       // first tab shown
    w.u16(1);       // selected tabs
    w.u16(0x0258);  // tab bar width ratio
    w.end();
}

// BACKUP: no backup copy on saving.
void backup(RecordWriter& w)
{
    u16Record(w, r::kBackup, 0);
}

// HIDEOBJ: drawing objects shown.
void hideObj(RecordWriter& w)
{
    u16Record(w, r::kHideObj, 0);
}

// 1904 (DATEMODE): the date system.
void dateMode(RecordWriter& w, bool date1904)
{
    u16Record(w, r::kDateMode, date1904 ? 1 : 0);
}

// PRECISION: calculate with full precision.
void precision(RecordWriter& w)
{
    u16Record(w, r::kPrecision, 1);
}

// REFRESHALL: do not refresh external data on opening.
void refreshAll(RecordWriter& w)
{
    u16Record(w, r::kRefreshAll, 0);
}

// BOOKBOOL: save external link values.
void bookBool(RecordWriter& w)
{
    u16Record(w, r::kBookBool, 0);
}

// FONT: a plain font of the given name, height and character set.
void font(RecordWriter& w, const QString& name, int heightTwips, quint8 charset)
{
    w.begin(r::kFont);
    w.u16(quint16(heightTwips));
    w.u16(0);       // not italic, struck out, outlined or shadowed
    w.u16(0x7FFF);  // automatic colour
    w.u16(400);     // normal weight
    w.u16(0);       // neither superscript nor subscript
    w.u8(0);        // not underlined
    w.u8(0);        // family
    w.u8(charset);
    w.u8(0);
    w.shortString(name);
    w.end();
}

// FORMAT: a number format string and its id.
void format(RecordWriter& w, int id, const QString& format)
{
    w.begin(r::kFormat);
    w.u16(quint16(id));
    w.unicodeString(format);
    w.end();
}

// XF: a cell or style format.
void xf(RecordWriter& w, const r::XfBytes& bytes)
{
    w.record(r::kXf, QByteArrayView(bytes.data(), bytes.size()));
}

// STYLE: a built-in style bound to its style XF.
void builtinStyle(RecordWriter& w, int xfIndex, int styleId)
{
    w.begin(r::kStyle);
    w.u16(quint16(0x8000 | xfIndex));
    w.u8(quint8(styleId));
    w.u8(0xFF);  // no outline level
    w.end();
}

// USESELFS: natural language formulas off.
void usesElfs(RecordWriter& w)
{
    u16Record(w, r::kUsesElfs, 0);
}

// BOUNDSHEET: a sheet's name, kind, visibility and substream position.
qsizetype boundSheet(RecordWriter& w, quint32 offset, quint8 state, quint8 type, const QString& name)
{
    w.begin(r::kBoundSheet);
    const qsizetype at = w.pos();
    w.u32(offset);
    w.u8(state);
    w.u8(type);
    w.shortString(name);
    w.end();
    return at;
}

// COUNTRY: China, for the user interface and the system settings.
void country(RecordWriter& w)
{
    w.begin(r::kCountry);
    w.u16(86);
    w.u16(86);
    w.end();
}

// EXTSST: where every n-th shared string starts, for quick lookups.
void extSst(RecordWriter& w, int stringsPerBucket, const std::vector<ExtSstBucket>& buckets)
{
    w.begin(r::kExtSst);
    w.u16(quint16(stringsPerBucket));
    for (const ExtSstBucket& b : buckets) {
        w.u32(b.streamPos);
        w.u16(b.recordOffset);
        w.u16(0);
    }
    w.end();
}

std::vector<r::XfBytes> defaultXfs()
{
    // Font, format, type and parent, the "attribute used" bits; general
    // alignment at the bottom, no borders, the window's colours.
    auto make = [](quint16 font, quint16 fmt, quint16 typeAndParent, quint8 used) {
        r::XfBytes x {};
        biff::put16(x.data() + r::xf::font, font);
        biff::put16(x.data() + r::xf::numberFormat, fmt);
        biff::put16(x.data() + r::xf::typeAndParent, typeAndParent);
        x[r::xf::alignment] = char(r::xf::kVerticalBottom);
        x[r::xf::usedAttributes] = char(used);
        biff::put16(x.data() + r::xf::fillColours, r::xf::kWindowColours);
        return x;
    };
    constexpr quint16 kStyle = r::xf::kNoParent | r::xf::kStyle | r::xf::kLocked;
    constexpr quint16 kCell = r::xf::kLocked;  // parent: style 0, Normal
    // A style XF's bits name the groups it leaves to the cells.
    constexpr quint8 kOutline = r::xf::kUsedAll & ~r::xf::kUsedFont;
    constexpr quint8 kNumberStyle = r::xf::kUsedAll & ~r::xf::kUsedNumberFormat;
    std::vector<r::XfBytes> xfs;
    xfs.push_back(make(0, 0, kStyle, 0));         // 0: Normal
    xfs.push_back(make(1, 0, kStyle, kOutline));  // 1-14: outline level styles
    xfs.push_back(make(1, 0, kStyle, kOutline));
    xfs.push_back(make(2, 0, kStyle, kOutline));
    xfs.push_back(make(2, 0, kStyle, kOutline));
    for (int i = 5; i <= 14; ++i)
        xfs.push_back(make(0, 0, kStyle, kOutline));
    xfs.push_back(make(0, 0, kCell, 0));                 // 15: the default cell format
    xfs.push_back(make(1, 0x2B, kStyle, kNumberStyle));  // 16: Comma
    xfs.push_back(make(1, 0x29, kStyle, kNumberStyle));  // 17: Comma [0]
    xfs.push_back(make(1, 0x2C, kStyle, kNumberStyle));  // 18: Currency
    xfs.push_back(make(1, 0x2A, kStyle, kNumberStyle));  // 19: Currency [0]
    xfs.push_back(make(1, 0x09, kStyle, kNumberStyle));  // 20: Percent
    return xfs;
}

// INDEX: the rows in use and where each row block's DBCELL is; the values
// are filled in by patchIndex once the blocks are written.
qsizetype index(RecordWriter& w, int blocks)
{
    w.begin(r::kIndex);
    const qsizetype at = w.pos();
    for (int i = 0; i < 4 + blocks; ++i)
        w.u32(0);
    w.end();
    return at;
}

void patchIndex(RecordWriter& w, qsizetype at, quint32 firstRow, quint32 lastRowPlus1, quint32 defColWidthPos,
                const std::vector<quint32>& dbCells)
{
    w.patch32(at + 4, firstRow);
    w.patch32(at + 8, lastRowPlus1);
    w.patch32(at + 12, defColWidthPos);
    for (size_t i = 0; i < dbCells.size(); ++i)
        w.patch32(at + 16 + 4 * qsizetype(i), dbCells[i]);
}

// CALCMODE: automatic calculation.
void calcMode(RecordWriter& w)
{
    u16Record(w, r::kCalcMode, 1);
}

// CALCCOUNT: at most 100 iterations.
void calcCount(RecordWriter& w)
{
    u16Record(w, r::kCalcCount, 100);
}

// REFMODE: A1 references.
void refMode(RecordWriter& w)
{
    u16Record(w, r::kRefMode, 1);
}

// ITERATION: no iterative calculation.
void iteration(RecordWriter& w)
{
    u16Record(w, r::kIteration, 0);
}

// DELTA: the iteration's largest change, 0.001.
void delta(RecordWriter& w)
{
    w.begin(r::kDelta);
    w.f64(0.001);
    w.end();
}

// SAVERECALC: recalculate before saving.
void saveRecalc(RecordWriter& w)
{
    u16Record(w, r::kSaveRecalc, 1);
}

// PRINTHEADERS: row and column headings not printed.
void printHeaders(RecordWriter& w)
{
    u16Record(w, r::kPrintHeaders, 0);
}

// PRINTGRIDLINES: grid lines not printed.
void printGridlines(RecordWriter& w)
{
    u16Record(w, r::kPrintGridlines, 0);
}

// GRIDSET: the grid-line printing option was set by the user.
void gridSet(RecordWriter& w)
{
    u16Record(w, r::kGridSet, 1);
}

// GUTS: no outline gutters.
void guts(RecordWriter& w)
{
    w.begin(r::kGuts);
    for (int i = 0; i < 4; ++i)
        w.u16(0);
    w.end();
}

// DEFAULTROWHEIGHT: the height of rows without a ROW record, in twips.
void defaultRowHeight(RecordWriter& w, quint16 twips)
{
    w.begin(r::kDefaultRowHeight);
    w.u16(0);
    w.u16(twips);
    w.end();
}

// WSBOOL: sheet options: automatic page breaks shown, outline symbols,
// summary rows below and columns right.
void wsBool(RecordWriter& w)
{
    u16Record(w, r::kWsBool, 0x04C1);
}

// HEADER: no page header.
void header(RecordWriter& w)
{
    w.begin(r::kHeader);
    w.end();
}

// FOOTER: no page footer.
void footer(RecordWriter& w)
{
    w.begin(r::kFooter);
    w.end();
}

// HCENTER: not centred horizontally on the printed page.
void hCenter(RecordWriter& w)
{
    u16Record(w, r::kHCenter, 0);
}

// VCENTER: not centred vertically on the printed page.
void vCenter(RecordWriter& w)
{
    u16Record(w, r::kVCenter, 0);
}

// DEFCOLWIDTH: the width of columns without COLINFO, in characters.
void defColWidth(RecordWriter& w, quint16 characters)
{
    u16Record(w, r::kDefColWidth, characters);
}

// COLINFO: width, format and options of a run of columns.
void colInfo(RecordWriter& w, int firstCol, int lastCol, quint16 width, quint16 xf, quint16 flags, quint16 reserved)
{
    w.begin(r::kColInfo);
    w.u16(quint16(firstCol));
    w.u16(quint16(lastCol));
    w.u16(width);
    w.u16(xf);
    w.u16(flags);
    w.u16(reserved);
    w.end();
}

// DIMENSIONS: the range that holds cells.
void dimensions(RecordWriter& w, quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1)
{
    w.begin(r::kDimensions);
    w.u32(firstRow);
    w.u32(lastRowPlus1);
    w.u16(firstCol);
    w.u16(lastColPlus1);
    w.u16(0);
    w.end();
}

std::array<char, 16> defaultRow(quint16 rowIndex, quint16 height)
{
    std::array<char, 16> b {};
    b[0] = char(rowIndex & 0xFF);
    b[1] = char(rowIndex >> 8);
    b[6] = char(height & 0xFF);
    b[7] = char(height >> 8);
    b[13] = 0x01;  // a reserved bit that is always set
    b[14] = char(r::kDefaultCellXf);
    return b;
}

// DBCELL: ends a row block: the way back to its first ROW and to each
// row's first cell.
void dbCell(RecordWriter& w, quint32 toFirstRow, const std::vector<quint16>& cellOffsets)
{
    w.begin(r::kDbCell);
    w.u32(toFirstRow);
    for (quint16 o : cellOffsets)
        w.u16(o);
    w.end();
}

// WINDOW2: the sheet window: grid lines, headings, zeros shown; the
// selected sheet also carries the "selected" and "shown" flags.
void window2(RecordWriter& w, bool selected)
{
    w.begin(r::kWindow2);
    w.u16(quint16(0x00B6 | (selected ? 0x0600 : 0)));
    w.u16(0);   // top row
    w.u16(0);   // left column
    w.u16(64);  // grid line colour: automatic
    w.u16(0);
    w.u16(0);  // zoom in page break preview: default
    w.u16(0);  // zoom in normal view: default
    w.u32(0);
    w.end();
}

// MULBLANK: consecutive formatted cells without values in one row.
void mulBlank(RecordWriter& w, quint16 row, quint16 firstCol, const std::vector<quint16>& xfs)
{
    w.begin(r::kMulBlank);
    w.u16(row);
    w.u16(firstCol);
    for (quint16 x : xfs)
        w.u16(x);
    w.u16(quint16(firstCol + xfs.size() - 1));
    w.end();
}

// MULRK: consecutive RK cells in one row.
void mulRk(RecordWriter& w, quint16 row, quint16 firstCol, const std::vector<std::pair<quint16, quint32>>& cells)
{
    w.begin(r::kMulRk);
    w.u16(row);
    w.u16(firstCol);
    for (const auto& [xf, value] : cells) {
        w.u16(xf);
        w.u32(value);
    }
    w.u16(quint16(firstCol + cells.size() - 1));
    w.end();
}

}  // namespace sheets::out
