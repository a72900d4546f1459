// The import workbooks that the user prepares in the data folder: finding
// and opening one, with every way that can fail told in one sentence, and
// reading its data lines as text.
//
// An import file has a header row, which is not read, and one data line per
// row from row 2 down to the row before the first whose column A is empty;
// anything below that row is ignored.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "sheets/result.h"
#include "sheets/workbook.h"

namespace workbooks {

struct ImportFile {
    QString folder;      // the data folder
    QString fileName;    // e.g. 书籍批量录入.xls
    QStringList header;  // row 1 of the template made when the file is missing
};

// Opens the import workbook. Every failure (missing, unreadable, not an
// .xls, encrypted, older than Excel 97) comes back as one message naming the
// file, the folder where it is expected and the reason, and saying that
// nothing was imported. The file name is matched without regard to case.
//
// A missing file is created in its place as an empty template holding only
// the header row, readable by the owner alone, and the message says where it
// now lies; an existing file is never written. Where only an .xlsx of that
// name lies in the folder, the message asks for it to be saved as an Excel
// 97-2003 workbook instead, and no template is made beside it.
sheets::Result<sheets::Workbook> openImportFile(const ImportFile& file);

// An import's result that refuses the file: the one message to show, no
// lines and nothing to write. `Import` is the book import's or the reader
// import's result, which hold the message in `refusal`.
template <typename Import>
Import refusedImport(QString message)
{
    Import refused;
    refused.refusal = std::move(message);
    return refused;
}

// The question before the write pass, with the number of records it adds.
QString importQuestion(const QString& fileName, qint64 records);
// The sentence for a write pass that failed and was rolled back.
QString importWriteFailed(const QString& fileName, const QString& reason);

// Calls `visit` for each data line of `sheet`, in order, with its sheet row
// (2 for the first line) and the texts of its first `columns` cells, until
// the data end or `visit` returns false; the list is reused from one line to
// the next. A cell reads as its value in the General form whatever its
// number format (see Cell::text()); a cell whose text is empty counts as
// empty, so a formula that gives the empty text in column A ends the data
// as a blank cell does. Returns the number of lines visited.
//
// A cell holding an error value (#N/A, #REF!, …) stops the walk before its
// line is visited: its text is no value to store, and "#REF!" would pass
// for a reader's card. The error names the file (`fileName`), the cell and
// the value.
sheets::Result<int> forEachDataLine(const sheets::Sheet& sheet, const QString& fileName, int columns,
                                    const std::function<bool(int row, const QStringList& cells)>& visit);

// forEachDataLine for an import, which needs a line at least: the message
// that refuses the file (an error value, or no data line at all, A2 being
// empty), or nothing once the lines have been visited.
std::optional<QString> readImportLines(const sheets::Sheet& sheet, const QString& fileName, int columns,
                                       const std::function<bool(int row, const QStringList& cells)>& visit);

}  // namespace workbooks
