// Record numbers and limits of the BIFF8 record stream (the "Workbook" stream
// of an .xls file), shared by the reader and the writer. docs/xls-format.md
// describes which records we read, which we write and how they fit together.
#pragma once

#include <QtGlobal>

#include <array>

#include "sheets/limits.h"

namespace sheets::rec {

// Workbook globals and substream framing.
inline constexpr quint16 kEof = 0x000A;
inline constexpr quint16 kBof = 0x0809;
inline constexpr quint16 kBofBiff2 = 0x0009;  // these three only to recognise bare pre-97 files
inline constexpr quint16 kBofBiff3 = 0x0209;
inline constexpr quint16 kBofBiff4 = 0x0409;
inline constexpr quint16 kContinue = 0x003C;
inline constexpr quint16 kFilePass = 0x002F;
inline constexpr quint16 kInterfaceHdr = 0x00E1;
inline constexpr quint16 kMms = 0x00C1;
inline constexpr quint16 kInterfaceEnd = 0x00E2;
inline constexpr quint16 kWriteAccess = 0x005C;
inline constexpr quint16 kCodePage = 0x0042;
inline constexpr quint16 kDsf = 0x0161;
inline constexpr quint16 kTabId = 0x013D;
inline constexpr quint16 kFnGroupCount = 0x009C;
inline constexpr quint16 kWindowProtect = 0x0019;
inline constexpr quint16 kProtect = 0x0012;
inline constexpr quint16 kPassword = 0x0013;
inline constexpr quint16 kProt4Rev = 0x01AF;
inline constexpr quint16 kProt4RevPass = 0x01BC;
inline constexpr quint16 kWindow1 = 0x003D;
inline constexpr quint16 kBackup = 0x0040;
inline constexpr quint16 kHideObj = 0x008D;
inline constexpr quint16 kDateMode = 0x0022;  // "1904": the date system
inline constexpr quint16 kPrecision = 0x000E;
inline constexpr quint16 kRefreshAll = 0x01B7;
inline constexpr quint16 kBookBool = 0x00DA;
inline constexpr quint16 kFont = 0x0031;
inline constexpr quint16 kFormat = 0x041E;
inline constexpr quint16 kXf = 0x00E0;
inline constexpr quint16 kStyle = 0x0293;
inline constexpr quint16 kUsesElfs = 0x0160;
inline constexpr quint16 kBoundSheet = 0x0085;
inline constexpr quint16 kCountry = 0x008C;
inline constexpr quint16 kSst = 0x00FC;
inline constexpr quint16 kExtSst = 0x00FF;

// Worksheet substream.
inline constexpr quint16 kIndex = 0x020B;
inline constexpr quint16 kCalcMode = 0x000D;
inline constexpr quint16 kCalcCount = 0x000C;
inline constexpr quint16 kRefMode = 0x000F;
inline constexpr quint16 kIteration = 0x0011;
inline constexpr quint16 kDelta = 0x0010;
inline constexpr quint16 kSaveRecalc = 0x005F;
inline constexpr quint16 kPrintHeaders = 0x002A;
inline constexpr quint16 kPrintGridlines = 0x002B;
inline constexpr quint16 kGridSet = 0x0082;
inline constexpr quint16 kGuts = 0x0080;
inline constexpr quint16 kDefaultRowHeight = 0x0225;
inline constexpr quint16 kWsBool = 0x0081;
inline constexpr quint16 kHeader = 0x0014;
inline constexpr quint16 kFooter = 0x0015;
inline constexpr quint16 kHCenter = 0x0083;
inline constexpr quint16 kVCenter = 0x0084;
inline constexpr quint16 kDefColWidth = 0x0055;
inline constexpr quint16 kStandardWidth = 0x0099;
inline constexpr quint16 kColInfo = 0x007D;
inline constexpr quint16 kDimensions = 0x0200;
inline constexpr quint16 kRow = 0x0208;
inline constexpr quint16 kDbCell = 0x00D7;
inline constexpr quint16 kWindow2 = 0x023E;

// Cell records.
inline constexpr quint16 kBlank = 0x0201;
inline constexpr quint16 kMulBlank = 0x00BE;
inline constexpr quint16 kNumber = 0x0203;
inline constexpr quint16 kRk = 0x027E;
inline constexpr quint16 kMulRk = 0x00BD;
inline constexpr quint16 kLabel = 0x0204;
inline constexpr quint16 kLabelSst = 0x00FD;
inline constexpr quint16 kRString = 0x00D6;
inline constexpr quint16 kBoolErr = 0x0205;
inline constexpr quint16 kFormula = 0x0006;
// Records that travel with a FORMULA record.
inline constexpr quint16 kString = 0x0207;   // a string result
inline constexpr quint16 kShrFmla = 0x04BC;  // a shared formula
inline constexpr quint16 kArray = 0x0221;    // an array formula
inline constexpr quint16 kTable = 0x0236;    // a data table

// BOF versions (Excel 5.0 and 95 both write 0500) and substream types.
inline constexpr quint16 kBiff8Version = 0x0600;
inline constexpr quint16 kBiff5Version = 0x0500;
inline constexpr quint16 kDtGlobals = 0x0005;
inline constexpr quint16 kDtWorksheet = 0x0010;

// Sizes and limits of the format; those of a sheet are public (limits.h).
inline constexpr int kHeaderSize = 4;        // id + length
inline constexpr int kMaxRecordData = 8224;  // the most data one record (or CONTINUE) carries
using sheets::kMaxCellChars;
using sheets::kMaxColumns;
using sheets::kMaxRows;
inline constexpr int kMaxXfs = 4050;            // what Excel 97-2003 accepts in one workbook
inline constexpr int kFirstCustomFormat = 164;  // number format ids below are built in
inline constexpr int kRowsPerBlock = 32;        // rows grouped under one DBCELL
inline constexpr int kRowSize = 16;
inline constexpr int kColInfoSize = 12;
inline constexpr int kDefaultCellXf = 15;  // the cell XF used where nothing else is given

// An XF record: a cell or a style format, always 20 bytes in BIFF8, kept and
// written whole. Its fields are reached through the offsets below.
inline constexpr int kXfSize = 20;
using XfBytes = std::array<char, kXfSize>;

// Byte offsets and bits in an XF record. The rotation (byte 7), the indent
// (byte 8) and the borders (bytes 10-17) are kept as read and never looked at.
namespace xf {
inline constexpr int font = 0;            // 2 bytes: the FONT index (there is no font 4)
inline constexpr int numberFormat = 2;    // 2 bytes: the FORMAT id
inline constexpr int typeAndParent = 4;   // 2 bytes: locked, hidden, style; the parent style XF above
inline constexpr int alignment = 6;       // horizontal alignment, wrap, vertical alignment
inline constexpr int usedAttributes = 9;  // which attribute groups this XF sets itself
inline constexpr int fillColours = 18;    // 2 bytes: pattern colour (bits 0-6), background colour (bits 7-13)

// In typeAndParent.
inline constexpr quint16 kLocked = 0x0001;
inline constexpr quint16 kHidden = 0x0002;
inline constexpr quint16 kStyle = 0x0004;     // a style XF rather than a cell XF
inline constexpr int kParentShift = 4;        // the parent style XF sits in bits 4-15
inline constexpr quint16 kNoParent = 0xFFF0;  // the parent field of a style XF

// In alignment. The horizontal codes are the values of sheets::HAlign.
inline constexpr quint8 kHorizontalMask = 0x07;
inline constexpr quint8 kVerticalBottom = 0x20;

// In usedAttributes: a cell XF's bit says that the attribute group is its
// own rather than its style's; a style XF's bits say the opposite. The six
// groups are the number format, font, alignment, border, fill, protection.
inline constexpr quint8 kUsedNumberFormat = 0x04;
inline constexpr quint8 kUsedFont = 0x08;
inline constexpr quint8 kUsedAlignment = 0x10;
inline constexpr quint8 kUsedAll = 0xFC;

// In fillColours: the colours of a cell without a fill, the window's text
// (64) on the window's background (65).
inline constexpr quint16 kWindowColours = 64 | (65 << 7);
}  // namespace xf

}  // namespace sheets::rec
