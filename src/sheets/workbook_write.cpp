#include "sheets/workbook_write.h"

#include <algorithm>

#include "sheets/records_out.h"

using namespace Qt::StringLiterals;

namespace sheets::detail {

namespace r = sheets::rec;

namespace {

constexpr quint32 kUnmapped = 0xFFFFFFFF;

// The shared string table to write. Strings that unchanged sheets refer to
// keep their places, since those sheets are written as read. The places of
// strings that no unchanged sheet uses any more are handed to the strings
// of the changed sheets, so that a workbook exported again and again does
// not grow with every export; what does not fit there is appended.
struct SstPlan {
    std::vector<quint32> entries;  // string pool indexes, in table order
    std::vector<quint32> map;      // string pool index → table index, for changed sheets
    quint32 totalRefs = 0;
};

SstPlan planSst(const WorkbookData& book)
{
    SstPlan plan;
    const size_t original = size_t(book.originalStringCount);
    std::vector<bool> used(original, false);  // a place that must keep its string
    for (const SheetData& sh : book.sheets) {
        if (sh.dirty || !sh.worksheet)
            continue;
        plan.totalRefs += sh.sstRefCount;
        for (quint32 i : sh.sstRefs) {
            if (i < original)
                used[i] = true;
        }
    }
    plan.entries.reserve(book.strings.size());
    for (size_t i = 0; i < original; ++i)
        plan.entries.push_back(quint32(i));
    plan.map.assign(book.strings.size(), kUnmapped);

    auto forEachText = [&](auto fn) {
        for (const SheetData& sh : book.sheets) {
            if (!sh.dirty || !sh.worksheet)
                continue;
            for (const RowData& row : sh.rows) {
                for (const CellSlot& c : row.cells) {
                    if (c.kind == Kind::Text)
                        fn(c.index);
                }
            }
        }
    };
    // Strings read from the file stay where they were.
    forEachText([&](quint32 p) {
        ++plan.totalRefs;
        if (p < original) {
            plan.map[p] = p;
            used[p] = true;
        }
    });
    // New strings take the free places first, then go to the end.
    size_t nextFree = 0;
    forEachText([&](quint32 p) {
        if (plan.map[p] != kUnmapped)
            return;
        while (nextFree < original && used[nextFree])
            ++nextFree;
        if (nextFree < original) {
            plan.map[p] = quint32(nextFree);
            plan.entries[nextFree] = p;
            used[nextFree] = true;
        } else {
            plan.map[p] = quint32(plan.entries.size());
            plan.entries.push_back(p);
        }
    });
    return plan;
}

// SST and EXTSST.
void writeSst(biff::RecordWriter& w, const WorkbookData& book, const SstPlan& plan)
{
    const int count = int(plan.entries.size());
    // At most 128 buckets, at least 8 strings in each, as the spreadsheet writes them.
    const int perBucket = std::max(8, (count + 127) / 128);
    std::vector<out::ExtSstBucket> buckets;
    biff::SstWriter sst(w);
    sst.start(plan.totalRefs, quint32(count));
    for (int i = 0; i < count; ++i) {
        qsizetype pos;
        quint16 offset;
        const quint32 p = plan.entries[size_t(i)];
        if (book.richParts.count(p))
            sst.add(book.richString(p), pos, offset);
        else
            sst.add(book.strings[p], {}, {}, pos, offset);
        if (i % perBucket == 0)
            buckets.push_back({quint32(pos), offset});
    }
    sst.finish();
    out::extSst(w, perBucket, buckets);
}

// The stream's size, closely enough to reserve room for the whole stream at
// once, so that a large one is neither copied while it grows nor left with
// unused capacity.
qsizetype estimatedSize(const WorkbookData& book, const SstPlan& plan)
{
    qsizetype estimate = 64 * 1024;
    for (const RawRecord& g : book.globals)
        estimate += 4 + g.data.size();
    for (quint32 p : plan.entries)
        estimate += 3 + 2 * book.strings[p].size();
    for (const auto& [index, parts] : book.richParts)
        estimate += 6 + parts.first.size() + parts.second.size();
    estimate += estimate / 8192 * 5;  // CONTINUE headers and option bytes
    for (const SheetData& sh : book.sheets) {
        estimate += sh.raw.size();
        if (!sh.dirty)
            continue;
        for (const RowData& row : sh.rows)
            estimate += 20 + 2 + 18 * qsizetype(row.cells.size());
        for (const Formula& f : sh.formulas)
            estimate += 4 + f.record.size() + 8 * qsizetype(f.trailing.size()) + 2 * f.text.size();
    }
    return estimate;
}

// Writes the globals as read, with the new FORMATs and XFs, the rebuilt SST
// and EXTSST, and the BOUNDSHEETs; returns where each BOUNDSHEET's stream
// position goes, to be filled in as the sheets are written.
std::vector<qsizetype> writeGlobals(biff::RecordWriter& w, const WorkbookData& book, const SstPlan& plan)
{
    // Where new FORMATs and XFs go: after the last of their kind.
    qsizetype lastFormat = -1, firstXf = -1, lastXf = -1;
    for (size_t i = 0; i < book.globals.size(); ++i) {
        const quint16 id = book.globals[i].id;
        if (id == r::kFormat)
            lastFormat = qsizetype(i);
        if (id == r::kXf) {
            lastXf = qsizetype(i);
            if (firstXf < 0)
                firstXf = qsizetype(i);
        }
    }
    auto writeNewFormats = [&] {
        for (int id : book.newFormats)
            out::format(w, id, book.formats.at(id));
    };
    auto writeNewXfs = [&] {
        for (size_t x = size_t(book.originalXfCount); x < book.xfs.size(); ++x)
            out::xf(w, book.xfs[x]);
    };

    std::vector<qsizetype> sheetPosFields;
    bool sstWritten = false;
    auto writeSstOnce = [&] {
        if (!sstWritten)
            writeSst(w, book, plan);
        sstWritten = true;
    };
    bool orphansWritten = false;
    for (size_t i = 0; i < book.globals.size(); ++i) {
        const RawRecord& g = book.globals[i];
        if (qsizetype(i) == firstXf && lastFormat < 0)
            writeNewFormats();
        if (lastXf < 0 && !orphansWritten && (g.id == r::kBoundSheet || g.id == r::kEof)) {
            // A file without XFs of its own: ours go before the sheet list.
            if (lastFormat < 0)
                writeNewFormats();
            writeNewXfs();
            orphansWritten = true;
        }
        switch (g.id) {
        case r::kBoundSheet: {
            const size_t n = sheetPosFields.size();
            if (n < book.sheets.size()) {
                const SheetData& sh = book.sheets[n];
                sheetPosFields.push_back(out::boundSheet(w, 0, sh.state, sh.type, sh.name));
            }
            continue;
        }
        case r::kSst: writeSstOnce(); continue;
        case r::kExtSst: continue;
        case r::kEof:
            writeSstOnce();  // a file without one gets it before the end
            break;
        default: break;
        }
        writeRaw(w, g.id, g.data);
        if (qsizetype(i) == lastFormat)
            writeNewFormats();
        if (qsizetype(i) == lastXf)
            writeNewXfs();
    }
    return sheetPosFields;
}

}  // namespace

Result<QByteArray> writeWorkbookStream(const WorkbookData& book)
{
    const SstPlan plan = planSst(book);
    biff::RecordWriter w;
    w.reserve(estimatedSize(book, plan));
    const std::vector<qsizetype> sheetPosFields = writeGlobals(w, book, plan);
    if (sheetPosFields.size() != book.sheets.size())
        return Error {u"工作簿结构无效：工作表记录数与工作表数不一致"_s};

    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const SheetData& sh = book.sheets[i];
        w.patch32(sheetPosFields[i], quint32(w.pos()));
        if (sh.dirty)
            writeChangedSheet(w, sh, plan.map);
        else
            writeUnchangedSheet(w, sh);
    }
    if (w.pos() > qsizetype(0x7FFFFFFF))
        return Error {u"工作簿过大，无法保存为.xls文件"_s};
    return std::move(w.bytes());
}

QByteArray newWorkbookStream(const QString& sheetName)
{
    biff::RecordWriter w;
    out::bof(w, r::kDtGlobals);
    out::interfaceHdr(w);
    out::mms(w);
    out::interfaceEnd(w);
    out::writeAccess(w, u"青禾文库"_s);
    out::codePage(w);
    out::dsf(w);
    out::tabId(w, 1);
    out::fnGroupCount(w);
    out::windowProtect(w);
    out::protect(w);
    out::password(w);
    out::prot4Rev(w);
    out::prot4RevPass(w);
    out::window1(w, 0);
    out::backup(w);
    out::hideObj(w);
    out::dateMode(w, false);
    out::precision(w);
    out::refreshAll(w);
    out::bookBool(w);
    // Five fonts: numbers 0 to 3 and 5, the format having no font number 4.
    for (int i = 0; i < 5; ++i)
        out::font(w, u"宋体"_s, 240, 0x86);
    // The currency and accounting formats of a Chinese installation.
    out::format(w, 5, u"\"¥\"#,##0;\"¥\"\\-#,##0"_s);
    out::format(w, 6, u"\"¥\"#,##0;[Red]\"¥\"\\-#,##0"_s);
    out::format(w, 7, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"_s);
    out::format(w, 8, u"\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"_s);
    out::format(w, 42, u"_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ "_s);
    out::format(w, 41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "_s);
    out::format(w, 44, u"_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ "_s);
    out::format(w, 43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "_s);
    for (const auto& x : out::defaultXfs())
        out::xf(w, x);
    out::builtinStyle(w, 16, 3);  // Comma
    out::builtinStyle(w, 17, 6);  // Comma [0]
    out::builtinStyle(w, 18, 4);  // Currency
    out::builtinStyle(w, 19, 7);  // Currency [0]
    out::builtinStyle(w, 0, 0);   // Normal
    out::builtinStyle(w, 20, 5);  // Percent
    out::usesElfs(w);
    const qsizetype posField = out::boundSheet(w, 0, 0, 0, sheetName);
    out::country(w);
    biff::SstWriter sst(w);
    sst.start(0, 0);
    sst.finish();
    out::extSst(w, 8, {});
    out::eof(w);

    w.patch32(posField, quint32(w.pos()));
    constexpr quint16 kDefaultHeight = 285;  // 14.25 points, the height of a 12-point 宋体 row
    out::bof(w, r::kDtWorksheet);
    out::index(w, 0);
    out::calcMode(w);
    out::calcCount(w);
    out::refMode(w);
    out::iteration(w);
    out::delta(w);
    out::saveRecalc(w);
    out::printHeaders(w);
    out::printGridlines(w);
    out::gridSet(w);
    out::guts(w);
    out::defaultRowHeight(w, kDefaultHeight);
    out::wsBool(w);
    out::header(w);
    out::footer(w);
    out::hCenter(w);
    out::vCenter(w);
    out::defColWidth(w, 8);
    out::dimensions(w, 0, 0, 0, 0);
    out::window2(w, true);
    out::eof(w);
    return std::move(w.bytes());
}

}  // namespace sheets::detail
