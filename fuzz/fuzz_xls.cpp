// libFuzzer target for the .xls reader: bytes in, an error or a workbook out,
// never a crash, a hang, a leak or undefined behaviour. Built and run by
// scripts/fuzz-xls, not by the normal build.
#include "sheets/cfb.h"
#include "sheets/file_kind.h"
#include "sheets/workbook.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

using Entry = sheets::CompoundFile::Entry;

bool sameTree(const Entry& a, const Entry& b, bool isRoot)
{
    if (a.name != b.name || a.isStorage != b.isStorage || a.data != b.data || a.clsid != b.clsid
        || a.stateBits != b.stateBits || a.modified != b.modified || a.children.size() != b.children.size())
        return false;
    if (!isRoot && a.created != b.created)  // the root's creation time is not written
        return false;
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (!sameTree(a.children[i], b.children[i], false))
            return false;
    }
    return true;
}

// Siblings in the directory's order; a damaged file may hand them over in
// another, and the writer always sorts.
void sortTree(Entry& e)
{
    std::stable_sort(e.children.begin(), e.children.end(), [](const Entry& x, const Entry& y) {
        return sheets::CompoundFile::compareNames(x.name, y.name) < 0;
    });
    for (Entry& c : e.children)
        sortTree(c);
}

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "fuzz_xls: %s\n", what);
    std::abort();
}

// A container we accept must write, and read back as the same tree.
void checkRoundTrip(const sheets::CompoundFile& cf)
{
    const auto bytes = cf.write();
    if (!bytes.ok())
        return;  // names the format cannot hold (a duplicate, a bad character): refused, fine
    const auto again = sheets::CompoundFile::read(bytes.value());
    if (!again.ok())
        die("our own output does not read back");
    Entry expected = cf.root();
    sortTree(expected);
    if (!sameTree(expected, again.value().root(), true))
        die("our own output reads back different");
}

// A Workbook stream through the workbook reader: every cell, format and
// width looked at as xlsdump does; a workbook we accept must take a change,
// write, and read back with as many sheets.
void checkWorkbook(QByteArrayView stream)
{
    auto book = sheets::Workbook::fromWorkbookStream(stream);
    if (!book.ok()) {
        if (book.error().message.isEmpty())
            die("a workbook error without a message");
        return;
    }
    sheets::Workbook& wb = book.value();
    qsizetype seen = 0;
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const sheets::Sheet s = wb.sheet(i);
        seen += s.name().size();
        s.forEachCell([&](int row, int col, const sheets::Cell& c) {
            seen += sheets::cellName(row, col).size() + c.text().size() + c.numberFormat.size() + int(c.alignment);
            if (c.isDate())
                seen += c.date().has_value();
        });
        for (const sheets::ColumnWidth& w : s.columnWidths())
            seen += w.column;
        seen += s.lastRow() + s.lastColumn();
    }
    (void)seen;
    sheets::Sheet s = wb.activeSheet();
    if (s.isWorksheet()) {
        (void)s.clearContents(1, 1, 5000, 52);
        (void)s.setText(1, 1, u"标题"_s);
        (void)s.setHorizontalAlignment(1, 1, sheets::HAlign::Left);
        (void)s.setNumberFormat(2, 2, u"yyyy-m-d"_s);
        (void)s.setNumber(2, 2, 42169);
        (void)s.setColumnWidth(1, 17);
    }
    const auto written = wb.workbookStream();
    if (!written.ok())
        return;  // refused with a message, never a damaged file
    const auto again = sheets::Workbook::fromWorkbookStream(written.value());
    if (!again.ok())
        die("our own workbook output does not read back");
    if (again.value().sheetCount() != wb.sheetCount())
        die("our own workbook output reads back with other sheets");
}

}  // namespace

// One input through every reader layer: as a compound file, its Workbook
// stream through the workbook reader; and the bytes themselves as a bare
// Workbook stream, which lets mutations reach the records directly.
void fuzzOne(const uint8_t* data, size_t size)
{
    checkWorkbook(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto cf = sheets::CompoundFile::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!cf.ok()) {
        if (cf.error().message.isEmpty())
            die("an error without a message");
        return;
    }
    checkRoundTrip(cf.value());
    if (const QByteArray* workbook = sheets::filekind::workbookStream(cf.value()))
        checkWorkbook(*workbook);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzOne(data, size);
    return 0;
}
