// An Excel 97-2003 workbook (.xls): its sheets, cell values, number formats,
// alignments and column widths, read from a file and written back. An Excel
// workbook of the newer format (.xlsx) is read through the same view, for
// reading only.
//
// Rows and columns count from 1, as in the spreadsheet: row 1 is the first
// row, column 1 is column A (cellName(1, 1) == "A1"). Sheets are numbered
// from 0 in the order of their tabs.
//
// Opening keeps everything the codec does not understand; saving an opened
// workbook writes every sheet that was not changed back byte for byte and
// rewrites only the cell table and column widths of the sheets that were.
//
// A workbook belongs to one thread at a time: even reading it moves caches
// inside (the last row looked up, format strings per XF).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sheets/cfb.h"
#include "sheets/limits.h"
#include "sheets/result.h"

class QIODevice;

namespace sheets {

namespace detail {
struct WorkbookData;
struct SheetData;
struct XlsxBook;
struct XlsxSheet;
}  // namespace detail

enum class CellType { Empty, Text, Number, Bool, Error };

// The horizontal alignment of a cell, by the spreadsheet's own codes.
enum class HAlign {
    General = 0,
    Left = 1,
    Centre = 2,
    Right = 3,
    Fill = 4,
    Justify = 5,
    CentreAcross = 6,
    Distributed = 7
};

// What a cell holds and how it is formatted. An empty cell may still carry a
// number format and an alignment.
struct Cell {
    CellType type = CellType::Empty;
    QString string;        // Text
    double number = 0;     // Number
    bool boolean = false;  // Bool
    quint8 errorCode = 0;  // Error: the spreadsheet's code (0x07 is #DIV/0!)
    bool formula = false;  // the value is a formula's last result
    int numberFormatId = 0;
    QString numberFormat;  // "General", "@", "yyyy-m-d", …; empty for an unknown built-in id
    HAlign alignment = HAlign::General;
    bool date1904 = false;  // the workbook's date system, for date()

    bool isEmpty() const { return type == CellType::Empty; }
    // The value as text, as the spreadsheet hands it out: numbers in the
    // General format (12345, 9787111234567, 2.5), numbers formatted as dates
    // as dates ("2015-6-14"), TRUE / FALSE, error texts ("#N/A"), "" when empty.
    QString text() const;
    // True when the cell holds a number shown as a date or time.
    bool isDate() const;
    // The date of a number shown as a date.
    std::optional<QDate> date() const;
};

struct ColumnWidth {
    int column;         // 1-based
    double characters;  // in widths of the digit 0 of the default font
};

// "A" for 1, "Z" for 26, "AA" for 27, "IV" for 256.
QString columnName(int column);
// "A1" for (1, 1).
QString cellName(int row, int column);
// (row, column) of "A1"-style names; nothing for anything else.
std::optional<std::pair<int, int>> parseCellName(QStringView name);

class Workbook;

// A sheet of a workbook: a small handle, valid while its workbook lives.
class Sheet {
public:
    QString name() const;
    // False for chart sheets, macro sheets and the like, which have no cells here.
    bool isWorksheet() const;

    Cell cell(int row, int column) const;
    // The largest row and column that hold a cell record (valued or formatted); 0 when none.
    int lastRow() const;
    int lastColumn() const;
    // Calls `visit` for every cell with a value, row by row, left to right.
    void forEachCell(const std::function<void(int row, int column, const Cell&)>& visit) const;

    Status setText(int row, int column, const QString& text);
    Status setNumber(int row, int column, double value);
    // Stores the date's serial number; the cell shows it as a date only
    // when its number format is a date format (see setNumberFormat).
    Status setDate(int row, int column, QDate date);
    // Removes the values in the range and keeps the cells' formats, as the
    // spreadsheet's Clear Contents does. The range's corners are inclusive.
    Status clearContents(int firstRow, int firstColumn, int lastRow, int lastColumn);
    Status setNumberFormat(int row, int column, const QString& format);
    Status setHorizontalAlignment(int row, int column, HAlign alignment);

    // Column widths in character units (the width of the digit 0 of the
    // workbook's default font), stored in 1/256 of that unit.
    Status setColumnWidth(int column, double characters);
    double columnWidth(int column) const;
    // The columns that carry a width of their own, ascending.
    std::vector<ColumnWidth> columnWidths() const;

private:
    friend class Workbook;
    Sheet(detail::WorkbookData* book, detail::SheetData* sheet) : book_(book), d_(sheet) { }
    Sheet(const detail::XlsxBook* book, const detail::XlsxSheet* sheet) : xlsxBook_(book), xlsx_(sheet) { }
    // An .xls sheet has the first two; a sheet read from .xlsx the others.
    detail::WorkbookData* book_ = nullptr;
    detail::SheetData* d_ = nullptr;
    const detail::XlsxBook* xlsxBook_ = nullptr;
    const detail::XlsxSheet* xlsx_ = nullptr;
};

class Workbook {
public:
    // A whole .xls file's bytes, opened to be read, changed and saved. An
    // .xlsx file is refused, with a sentence that says so.
    static Result<Workbook> open(QByteArrayView fileBytes);
    static Result<Workbook> openFile(const QString& path);
    static Result<Workbook> openDevice(QIODevice& device);
    // A whole .xls or .xlsx file's bytes, told apart by how they start,
    // opened to be read. A workbook read from .xlsx refuses every change and
    // every save (see isReadOnly()); one read from .xls is what open() gives.
    static Result<Workbook> read(QByteArrayView fileBytes);
    static Result<Workbook> readFile(const QString& path);
    static Result<Workbook> readDevice(QIODevice& device);
    // A bare Workbook stream (the BIFF8 records without their container).
    static Result<Workbook> fromWorkbookStream(QByteArrayView stream);
    // A new workbook with one empty sheet, "Sheet1".
    static Workbook createEmpty();

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    int sheetCount() const;
    Sheet sheet(int index) const;  // 0-based
    int activeSheetIndex() const;
    Sheet activeSheet() const;
    bool uses1904DateSystem() const;
    // True for a workbook read from an .xlsx file, which cannot be changed or saved.
    bool isReadOnly() const;

    // The whole .xls file.
    Result<QByteArray> toBytes() const;
    // Only the Workbook stream.
    Result<QByteArray> workbookStream() const;
    Status write(QIODevice& device) const;
    // Writes through a temporary file in the same folder and renames it over
    // `path`, so that a failed save leaves the old file whole.
    Status save(const QString& path) const;

private:
    Workbook();
    explicit Workbook(std::unique_ptr<detail::XlsxBook> book);
    static Result<Workbook> fromStream(const QByteArray& stream);
    // `eitherFormat`: called by read(), whose caller takes .xlsx files too.
    static Result<Workbook> openXls(QByteArrayView fileBytes, bool eitherFormat);
    // Exactly one of them: the .xls model, or the .xlsx one.
    std::unique_ptr<detail::WorkbookData> d_;
    std::unique_ptr<detail::XlsxBook> xlsx_;
};

}  // namespace sheets
