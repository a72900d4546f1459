// The export workbook on disk: where it lies, whether a spreadsheet program
// holds it open, creating it when it is missing, and one whole export run
// (fill and save) that either writes the new workbook or leaves the old one
// byte for byte as it was.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "sheets/result.h"
#include "workbooks/export_fill.h"

namespace workbooks {

// Every export writes into this one workbook in the data folder.
inline const QString kExportWorkbookName = QStringLiteral("导出查询结果.xls");
// What an export with no record says.
inline const QString kNoResultMessage = QStringLiteral("查询结果为0，无结果可供导出！");

QString exportWorkbookPath(const QString& folder);

// When the machine last started; an invalid time when the system does not say.
QDateTime machineStartTime();

// The lock file beside the export workbook that shows a spreadsheet program
// holds it open (LibreOffice's ".~lock.<name>#" or Excel's "~$<name>"), or
// nothing. A lock file last written before the machine started is left over
// from a program that did not end cleanly, and does not count.
std::optional<QString> exportWorkbookLock(const QString& folder, const QDateTime& machineStart = machineStartTime());

// Creates an empty export workbook, readable and writable by its owner only,
// when the folder has none. A workbook that is there is left as it is.
sheets::Status ensureExportWorkbook(const QString& folder);

struct ExportOutcome {
    enum Kind {
        Empty,     // no record: nothing touched; message is kNoResultMessage
        HeldOpen,  // a spreadsheet program holds the workbook open: nothing written
        Refused,   // more rows than a sheet holds: nothing written
        Failed,    // the workbook could not be read, filled or saved: the old file stays as it was
        Written,   // saved; message is the description's end message
    };
    Kind kind = Empty;
    QString message;  // what the user is told, in every case
    QString path;     // the export workbook
    qint64 rows = 0;  // Written: data rows in the sheet
};

// One export: checks the lock file, reads the first record (none: Empty,
// before any file is touched), calls `started` (where the window shows its
// progress panel), creates the workbook when missing, opens it, fills its
// active sheet and saves it through a temporary file. An exception from the
// records passes through; the workbook file then stays as it was.
ExportOutcome runExport(const ExportDescription& description, const RecordSource& records, const QString& folder,
                        const std::function<void()>& started = {});

}  // namespace workbooks
