/*
 * Opens an import workbook in the data folder and walks its data lines. openImportFile looks for
 * the file by its exact name, then by any name differing only in case; when it is missing it names
 * a same-named .xlsx it cannot read, or creates an owner-only template holding just the header
 * row, and either way returns an error saying nothing was imported. forEachDataLine hands the rows
 * from row 2 down to a visitor until an empty A cell, an error cell or a false return.
 * readImportLines turns that walk into a message, or nothing when at least one line was read.
 */
#include "workbooks/import_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using sheets::Cell;
using sheets::CellType;
using sheets::Error;
using sheets::Ok;
using sheets::Result;
using sheets::Sheet;
using sheets::Status;
using sheets::Workbook;

namespace workbooks {

namespace {

const QString kNothingImported = u"此次没有导入任何数据。"_s;

// A reason as the codec or the system words it, ready to stand before a
// full stop of our own.
QString clause(QString reason)
{
    // Every trailing full stop goes, Chinese or ASCII, so a reason ending in both loses both and
    // the message's own 。 is not doubled.
    while (reason.endsWith(u'。') || reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

// The file of that name in `dir`: the exact name when it is there, else one
// that differs only in case, as the desktop's file dialogs would save it.
QString findFile(const QDir& dir, const QString& name)
{
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Without QDir::CaseSensitive the name filter ignores case; when several names differ only in
    // case, the first listed is taken.
    const QStringList found = dir.entryList({name}, QDir::Files);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

// Writes a new workbook holding only the header row. The file is created
// with owner-only permissions and never replaces one that exists.
Status createTemplate(const QString& path, const QStringList& header)
{
    Workbook book = Workbook::createEmpty();
    Sheet sheet = book.activeSheet();
    for (int column = 1; column <= header.size(); ++column) {
        if (Status st = sheet.setText(1, column, header[column - 1]); !st)
            return st;
    }
    auto bytes = book.toBytes();
    if (!bytes)
        return bytes.error();
    QFile f(path);
    // NewOnly makes the open fail when a file of that name exists, so one made meanwhile is kept;
    // the checks below then word the failure: a folder of that name first, then an unwritable
    // folder, else the system's text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (QFileInfo(path).isDir())
            return Error {u"那里已有一个同名的文件夹"_s};
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            return Error {u"数据文件夹不允许写入"_s};
        return Error {f.errorString()};
    }
    if (f.write(bytes.value()) != bytes.value().size() || !f.flush()) {
        // The reason is kept before remove(), so the message gives the write's failure; removing
        // leaves no half-written template.
        const Error error {f.errorString()};
        f.remove();
        return error;
    }
    return Ok {};
}

}  // namespace

Result<Workbook> openImportFile(const ImportFile& file)
{
    const QDir dir(file.folder);
    const QString where = QDir::toNativeSeparators(dir.absolutePath());
    const QString path = findFile(dir, file.fileName);
    if (path.isEmpty()) {
        // Only the last suffix is replaced: "a.b.xls" becomes "a.b.xlsx".
        const QString xlsx = QFileInfo(file.fileName).completeBaseName() + u".xlsx"_s;
        if (const QString found = findFile(dir, xlsx); !found.isEmpty()) {
            return Error {u"数据文件夹“%1”中没有导入文件“%2”，只有“%3”。本程序只能读取Excel 97-2003工作簿："
                          u"请在Excel中把它另存为“Excel 97-2003工作簿（.xls）”，文件名为“%2”，然后再导入。"_s.arg(
                              where, file.fileName, QFileInfo(found).fileName())
                          + kNothingImported};
        }
        // Every branch of this block returns an Error, even when the template was made, so the
        // caller imports nothing this time.
        if (Status made = createTemplate(dir.filePath(file.fileName), file.header); !made) {
            return Error {
                u"找不到导入文件“%1”，它应在数据文件夹“%2”中；在那里新建空白的导入文件也没有成功（%3）。"_s.arg(
                    file.fileName, where, clause(made.error().message))
                + kNothingImported};
        }
        return Error {u"找不到导入文件“%1”。已在数据文件夹“%2”中新建了这个文件，其中只有标题行："
                      u"请从第2行起填写数据，保存后再导入。"_s.arg(file.fileName, where)
                      + kNothingImported};
    }
    auto failed = [&](const QString& reason) {
        return Error {
            u"无法读取数据文件夹“%1”中的导入文件“%2”：%3。"_s.arg(where, QFileInfo(path).fileName(), clause(reason))
            + kNothingImported};
    };
    QFile f(path);
    // An existing file that will not open is called unreadable when it lacks read permission, else
    // described in the system's words.
    if (!f.open(QIODevice::ReadOnly))
        return failed(QFileInfo(path).isReadable() ? f.errorString() : u"没有读取这个文件的权限"_s);
    auto book = Workbook::openDevice(f);
    if (!book)
        return failed(book.error().message);
    return book;
}

QString importQuestion(const QString& fileName, qint64 records)
{
    return u"%1文件中检索到共有%2条记录，是否确定导入？（是/否）"_s.arg(fileName).arg(records);
}

QString importWriteFailed(const QString& fileName, const QString& reason)
{
    return u"从“%1”导入时数据库出错：%2。已经写入的记录全部撤销，"_s.arg(fileName, clause(reason)) + kNothingImported;
}

Result<int> forEachDataLine(const Sheet& sheet, const QString& fileName, int columns,
                            const std::function<bool(int, const QStringList&)>& visit)
{
    Q_ASSERT(columns >= 1);
    // One list is refilled for every row; the visitor sees the same list each time and must copy
    // whatever it keeps.
    QStringList cells(columns);
    int visited = 0;
    // Row 1 is the header; data starts at row 2.
    for (int row = 2; row <= sheets::kMaxRows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell cell = sheet.cell(row, column);
            if (cell.type == CellType::Error) {
                return Error {u"在“%1”文件的第%2行%3列中发现错误值%4，请改正后再导入。"_s.arg(
                    fileName, QString::number(row), sheets::columnName(column), cell.text())};
            }
            cells[column - 1] = cell.text();
            // An empty A cell ends the data; the cells beside it are not read.
            if (column == 1 && cells[0].isEmpty())
                return visited;
        }
        // The count includes the row on which visit returns false.
        ++visited;
        if (!visit(row, cells))
            break;
    }
    return visited;
}

std::optional<QString> readImportLines(const Sheet& sheet, const QString& fileName, int columns,
                                       const std::function<bool(int, const QStringList&)>& visit)
{
    const Result<int> lines = forEachDataLine(sheet, fileName, columns, visit);
    if (!lines)
        return lines.error().message;
    // Zero means A2 was already empty.
    if (lines.value() == 0)
        return u"%1文件中没有实存的数据，此次导入结束！"_s.arg(fileName);
    return std::nullopt;
}

}  // namespace workbooks
