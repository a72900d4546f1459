// libFuzzer target for the .xls reader: bytes in, an error or a workbook out,
// never a crash, a hang, a leak or undefined behaviour. Built and run by
// scripts/fuzz-xls, not by the normal build.
#include "sheets/cfb.h"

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

}  // namespace

// One input through every reader layer. The workbook reader joins here once
// it reads the "Workbook" stream.
void fuzzOne(const uint8_t* data, size_t size)
{
    const auto cf = sheets::CompoundFile::read(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!cf.ok()) {
        if (cf.error().message.isEmpty())
            die("an error without a message");
        return;
    }
    checkRoundTrip(cf.value());
    if (const QByteArray* workbook = cf.value().stream(u"Workbook"_s)) {
        (void)workbook;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzOne(data, size);
    return 0;
}
