// Writing the model back into a Workbook stream.
#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

#include "sheets/result.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

// The Workbook stream of a model, written in two passes: the first, with a
// writer that only counts, learns where every sheet starts and what each
// changed sheet's INDEX holds; the second writes with all of them known, in
// one go from start to end. So the stream can go to a device as it is made
// and never lies whole in memory.
class StreamWriter {
public:
    // Makes the first pass.
    explicit StreamWriter(const WorkbookData& book);
    ~StreamWriter();
    // Why the stream cannot be written, when it cannot.
    const std::optional<Error>& error() const { return error_; }
    qint64 size() const { return size_; }
    // The second pass: size() bytes to `w`. The model must not change in
    // between.
    Status write(biff::RecordWriter& w);

private:
    struct Plan;
    Status pass(biff::RecordWriter& w, bool first);
    const WorkbookData& book_;
    std::unique_ptr<Plan> plan_;
    std::optional<Error> error_;
    qint64 size_ = 0;
};

// The whole stream in memory.
Result<QByteArray> writeWorkbookStream(const WorkbookData& book);

// The records of a new workbook with one empty sheet named `sheetName`.
QByteArray newWorkbookStream(const QString& sheetName);

// Writes one record as read, whatever its length (a file may hold longer
// records than this codec writes).
void writeRaw(biff::RecordWriter& w, quint16 id, QByteArrayView data);
// What a changed sheet's INDEX holds: the rows in use and stream positions
// in the sheet.
struct SheetIndex {
    quint32 firstRow = 0;
    quint32 lastRowPlus1 = 0;
    quint32 defColWidthPos = 0;
    std::vector<quint32> dbCells;
};

// Writes a sheet whose cells were changed: its records as read, with the
// cell table, DIMENSIONS, COLINFO and INDEX written anew. `sstIndex` maps the
// string pool to the shared string table being written. INDEX comes before
// the positions it names: it is written with `known` when given (learnt by
// an earlier pass with a counting writer), else patched afterwards. Returns
// what INDEX holds.
SheetIndex writeChangedSheet(biff::RecordWriter& w, const SheetData& sheet, const std::vector<quint32>& sstIndex,
                             const SheetIndex* known = nullptr);
// Writes a sheet as read, moving the stream positions in its INDEX along
// with the sheet.
void writeUnchangedSheet(biff::RecordWriter& w, const SheetData& sheet);

}  // namespace sheets::detail
