// What kind of file the codec was handed. The files it cannot read are told
// apart here and nowhere else: an .xlsx, a file from before Excel 97, an
// encrypted workbook, and anything that is no workbook at all. Each gets one
// sentence for the user that names what the file is and what to do about it,
// the same whichever layer (the compound file or the record stream) finds
// it out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include "sheets/cfb.h"
#include "sheets/result.h"

namespace sheets::filekind {

// For bytes that do not start with the compound file's signature: names an
// .xlsx (a ZIP file) or a bare Excel 2.x-4.0 worksheet when it sees one,
// else says that the file is no workbook.
Error withoutCompoundFile(QByteArrayView bytes);

// The stream of a compound file that holds the workbook: "Workbook", else
// "Book", where Excel 5.0 and 95 keep theirs and some writers put BIFF8 (the
// stream's BOF tells which: see olderThanBiff8). Names compare without case.
// nullptr when there is neither.
const QByteArray* workbookStream(const CompoundFile& file);

// Looks at the first record of a workbook stream: the error for the BOF of
// a file older than Excel 97 (or a bare BIFF2-4 BOF), nothing otherwise.
std::optional<Error> olderThanBiff8(quint16 id, QByteArrayView data);

// True for an Office file of the newer formats (an .xlsx) protected by a
// password to open: a compound file holding the encrypted package and
// what it takes to decrypt it.
bool encryptedPackage(const CompoundFile& file);

// A workbook protected by a password to open: its records are encrypted.
Error encrypted();
// A file, or a compound file, that holds no workbook.
Error notAWorkbook();

}  // namespace sheets::filekind
