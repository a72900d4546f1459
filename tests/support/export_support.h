// The fixture of the export tests that need no window: a fresh data folder
// with its database, an export run from a description's own query into the
// folder's export workbook, and the workbook read back.
#pragma once

#include "data/database.h"
#include "data/row_reader.h"
#include "library_fixture.h"
#include "sheets/workbook.h"
#include "workbooks/export_file.h"

#include <QFile>

namespace testing {

class ExportFixture : public LibraryFixture {
public:
    QString folder() const { return dataDir(); }

    // Runs the description's query and exports its rows, as the export
    // buttons do.
    workbooks::ExportOutcome run(const workbooks::ExportDescription& d)
    {
        data::Statement statement = db().prepare(d.sql);
        statement.bindAll(d.values);
        data::RowReader rows(statement);
        return workbooks::runExport(
            d, [&](workbooks::ExportRecord& r) { return rows.next(r); }, folder());
    }

    // True when the description's query has no row and the export says so,
    // without making the export workbook.
    bool writesNothing(const workbooks::ExportDescription& d)
    {
        const workbooks::ExportOutcome out = run(d);
        return out.kind == workbooks::ExportOutcome::Empty && out.message == workbooks::kNoResultMessage
               && !QFile::exists(workbooks::exportWorkbookPath(folder()));
    }

    // The export workbook as it lies in the folder now.
    sheets::Workbook workbook() const
    {
        auto book = sheets::Workbook::openFile(workbooks::exportWorkbookPath(folder()));
        if (!book) {
            qFatal("%s", qPrintable(book.error().message));
        }
        return std::move(book.value());
    }
};

}  // namespace testing
