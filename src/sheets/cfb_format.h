// Layout constants of the OLE2 compound file, shared by the reader and the
// writer. docs/xls-format.md ("Compound file") describes how they fit.
#pragma once

#include <QtGlobal>

namespace sheets::cfb {

// The eight bytes every compound file starts with.
inline constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special sector numbers in the FAT, the DIFAT and the mini FAT.
inline constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
inline constexpr quint32 kDifatSector = 0xFFFFFFFC;  // marks a DIFAT sector in the FAT
inline constexpr quint32 kFatSector = 0xFFFFFFFD;    // marks a FAT sector in the FAT
inline constexpr quint32 kEndOfChain = 0xFFFFFFFE;
inline constexpr quint32 kFreeSector = 0xFFFFFFFF;

// "No entry" in a directory entry's left, right and child fields.
inline constexpr quint32 kNoStream = 0xFFFFFFFF;

inline constexpr int kHeaderSize = 512;          // the meaningful part of the header sector
inline constexpr int kHeaderDifatEntries = 109;  // FAT sector numbers held by the header itself
inline constexpr int kDirEntrySize = 128;
inline constexpr int kMaxNameUnits = 31;    // UTF-16 units, without the terminating null
inline constexpr int kMiniSectorShift = 6;  // 64-byte mini sectors
inline constexpr int kMiniSectorSize = 1 << kMiniSectorShift;
inline constexpr quint32 kMiniStreamCutoff = 4096;  // streams shorter than this live in the mini stream
inline constexpr int kSectorShiftV3 = 9;            // 512-byte sectors, version 3
inline constexpr int kSectorShiftV4 = 12;           // 4096-byte sectors, version 4
inline constexpr quint16 kMinorVersion = 0x003E;
inline constexpr quint16 kByteOrderMark = 0xFFFE;

// Deepest nesting of storages accepted on reading. Real documents nest two or
// three levels; the bound keeps the recursive tree code away from the stack's end.
inline constexpr int kMaxStorageDepth = 64;

// Byte offsets in the header.
namespace header {
inline constexpr int signature = 0;
inline constexpr int clsid = 8;
inline constexpr int minorVersion = 24;
inline constexpr int majorVersion = 26;
inline constexpr int byteOrder = 28;
inline constexpr int sectorShift = 30;
inline constexpr int miniSectorShift = 32;
inline constexpr int reserved = 34;              // 6 bytes, zero
inline constexpr int directorySectorCount = 40;  // version 4 only; 0 in version 3
inline constexpr int fatSectorCount = 44;
inline constexpr int firstDirectorySector = 48;
inline constexpr int transactionSignature = 52;
inline constexpr int miniStreamCutoff = 56;
inline constexpr int firstMiniFatSector = 60;
inline constexpr int miniFatSectorCount = 64;
inline constexpr int firstDifatSector = 68;
inline constexpr int difatSectorCount = 72;
inline constexpr int difat = 76;  // 109 four-byte sector numbers
}  // namespace header

// Byte offsets in a 128-byte directory entry.
namespace dirent {
inline constexpr int name = 0;         // 32 UTF-16LE units including the terminating null
inline constexpr int nameLength = 64;  // in bytes, including the terminating null
inline constexpr int objectType = 66;
inline constexpr int color = 67;
inline constexpr int left = 68;
inline constexpr int right = 72;
inline constexpr int child = 76;
inline constexpr int clsid = 80;
inline constexpr int stateBits = 96;
inline constexpr int created = 100;
inline constexpr int modified = 108;
inline constexpr int startSector = 116;
inline constexpr int streamSize = 120;
}  // namespace dirent

enum ObjectType : quint8 { kUnallocated = 0, kStorage = 1, kStream = 2, kRootStorage = 5 };
enum Color : quint8 { kRed = 0, kBlack = 1 };

}  // namespace sheets::cfb
