// libFuzzer target for the .xlsx reader: bytes in, an error or a workbook
// out, never a crash, a hang, a leak or undefined behaviour. Built and run
// by scripts/fuzz-xlsx, not by the normal build.
//
// An input is read twice: as a whole file, which reaches the ZIP container
// and, past its checksums, little else; and as the XML of four parts (a
// sheet, the shared strings, the styles and the workbook, apart by NUL
// bytes) put into a sound container, so that mutations reach the XML.
#include "sheets/workbook.h"
#include "sheets/xlsx_read.h"
#include "xlsx_test_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "fuzz_xlsx: %s\n", what);
    std::abort();
}

// Smaller caps than a user's: what fuzzing looks for is the same at a
// few megabytes as at hundreds, and a run stays quick.
sheets::detail::XlsxCaps caps()
{
    sheets::detail::XlsxCaps c;
    c.zip.entryBytes = 8 << 20;
    c.zip.totalBytes = 16 << 20;
    c.cells = 1 << 20;
    return c;
}

// Every cell, format and width looked at, as an import and xlsdump do.
void look(QByteArrayView bytes)
{
    auto read = sheets::detail::readXlsx(bytes, caps());
    if (!read.ok()) {
        if (read.error().message.isEmpty())
            die("an error without a message");
        return;
    }
    const sheets::detail::XlsxBook& book = *read.value();
    if (book.sheets.empty() || book.activeSheet < 0 || book.activeSheet >= int(book.sheets.size()))
        die("a workbook without its active sheet");
    qsizetype seen = 0;
    for (const sheets::detail::XlsxSheet& s : book.sheets) {
        seen += s.name.size();
        sheets::detail::xlsxForEachCell(book, s, [&](int row, int col, const sheets::Cell& c) {
            const sheets::Cell again = sheets::detail::xlsxCell(book, s, row, col);
            if (again.type != c.type || again.text() != c.text())
                die("a cell reads otherwise looked up than walked to");
            seen += c.text().size() + c.numberFormat.size() + int(c.alignment);
            if (c.isDate())
                seen += c.date().has_value();
        });
        for (const sheets::ColumnWidth& w : sheets::detail::xlsxColumnWidths(s))
            seen += w.column;
        seen += sheets::detail::xlsxLastRow(s) + sheets::detail::xlsxLastColumn(s);
    }
    (void)seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    look(bytes);
    if (sheets::detail::looksLikeZip(bytes))
        return 0;
    testutil::MiniXlsx x;
    x.sharedStrings = "";  // so that the part and its relationship are there
    std::vector<testutil::ZipPart> zip = x.parts();
    const char* names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"};
    qsizetype from = 0;
    for (const char* name : names) {
        if (from > bytes.size())
            break;
        qsizetype end = bytes.indexOf('\0', from);
        if (end < 0)
            end = bytes.size();
        testutil::part(zip, name).data = bytes.sliced(from, end - from).toByteArray();
        from = end + 1;
    }
    for (testutil::ZipPart& p : zip)
        p.deflate = false;  // quicker, and the same to the reader
    look(testutil::zip(zip));
    return 0;
}
