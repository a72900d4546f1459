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
        // Its LABELSST records, as the reader took them: in the sheet
        // itself, not in a chart inside it. Found here rather than kept
        // while reading, which would cost every read for the rare save.
        biff::RecordReader rr(sh.raw);
        biff::Record rec;
        int depth = 0;
        while (rr.next(rec)) {
            if (rec.id == r::kBof)
                ++depth;
            else if (rec.id == r::kEof)
                --depth;
            else if (rec.id == r::kLabelSst && depth == 1 && rec.data.size() >= 10) {
                ++plan.totalRefs;
                if (const quint32 i = biff::u32(rec.data.data() + 6); i < original)
                    used[i] = true;
            }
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
                        fn(c.value);
                }
            }
        }
    };
    // Strings read from the file stay where they were (a new workbook has none).
    if (original > 0) {
        forEachText([&](quint32 p) {
            if (p < original) {
                plan.map[p] = p;
                used[p] = true;
            }
        });
    }
    // New strings take the free places first, then go to the end.
    size_t nextFree = 0;
    forEachText([&](quint32 p) {
        ++plan.totalRefs;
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
    const bool anyRich = !book.richParts.empty();
    int untilBucket = 0;  // strings until the next bucket starts: counted down, not divided out
    for (int i = 0; i < count; ++i) {
        qsizetype pos;
        quint16 offset;
        const quint32 p = plan.entries[size_t(i)];
        if (anyRich && book.richParts.count(p))
            sst.add(book.richString(p), pos, offset);
        else
            sst.add(book.strings.view(p), !book.strings.isLatin1(p), pos, offset);
        if (untilBucket-- == 0) {
            buckets.push_back({quint32(pos), offset});
            untilBucket = perBucket - 1;
        }
    }
    sst.finish();
    out::extSst(w, perBucket, buckets);
}

// Writes the globals as read, with the new FORMATs and XFs, the rebuilt SST
// and EXTSST, and the BOUNDSHEETs with the sheets' stream positions (zeros
// when they are not known yet); returns how many BOUNDSHEETs it wrote.
size_t writeGlobals(biff::RecordWriter& w, const WorkbookData& book, const SstPlan& plan,
                    const std::vector<quint32>& sheetPos)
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

    size_t boundSheets = 0;
    bool sstWritten = false;
    auto writeSstOnce = [&] {
        if (!sstWritten)
            writeSst(w, book, plan);
        sstWritten = true;
    };
    bool orphansWritten = false;
    for (size_t i = 0; i < book.globals.size(); ++i) {
        w.spill();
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
        case r::kBoundSheet:
            if (boundSheets < book.sheets.size()) {
                const SheetData& sh = book.sheets[boundSheets];
                out::boundSheet(w, boundSheets < sheetPos.size() ? sheetPos[boundSheets] : 0, sh.state, sh.type,
                                sh.name);
                ++boundSheets;
            }
            continue;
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
    return boundSheets;
}

}  // namespace

struct StreamWriter::Plan {
    SstPlan sst;
    std::vector<quint32> sheetPos;    // where each sheet starts
    std::vector<SheetIndex> indexes;  // each changed sheet's INDEX
};

StreamWriter::StreamWriter(const WorkbookData& book) : book_(book), plan_(std::make_unique<Plan>())
{
    plan_->sst = planSst(book);
    biff::RecordWriter counter = biff::RecordWriter::counter();
    if (Status st = pass(counter, true); !st)
        error_ = st.error();
    size_ = counter.pos();
    if (!error_ && size_ > qint64(0x7FFFFFFF))
        error_ = Error {u"工作簿过大，无法保存为.xls文件"_s};
}

StreamWriter::~StreamWriter() = default;

Status StreamWriter::write(biff::RecordWriter& w)
{
    if (error_)
        return *error_;
    const qsizetype start = w.pos();
    if (Status st = pass(w, false); !st)
        return st;
    w.flush();
    // Both passes write the same bytes; a difference would be a damaged
    // file, never to be handed out as a saved one.
    if (w.pos() - start != size_)
        return Error {u"写出的工作簿数据与预计的长度不符，没有保存"_s};
    return Ok {};
}

Status StreamWriter::pass(biff::RecordWriter& w, bool first)
{
    Plan& plan = *plan_;
    if (writeGlobals(w, book_, plan.sst, plan.sheetPos) != book_.sheets.size())
        return Error {u"工作簿结构无效：工作表记录数与工作表数不一致"_s};
    plan.sheetPos.resize(book_.sheets.size());
    plan.indexes.resize(book_.sheets.size());
    for (size_t i = 0; i < book_.sheets.size(); ++i) {
        const SheetData& sh = book_.sheets[i];
        if (first)
            plan.sheetPos[i] = quint32(w.pos());
        else if (plan.sheetPos[i] != quint32(w.pos()))
            return Error {u"写出的工作簿数据与预计的位置不符，没有保存"_s};
        if (sh.dirty) {
            SheetIndex index = writeChangedSheet(w, sh, plan.sst.map, first ? nullptr : &plan.indexes[i]);
            if (first)
                plan.indexes[i] = std::move(index);
        } else {
            writeUnchangedSheet(w, sh);
        }
    }
    return Ok {};
}

Result<QByteArray> writeWorkbookStream(const WorkbookData& book)
{
    StreamWriter stream(book);
    if (stream.error())
        return *stream.error();
    biff::RecordWriter w;
    w.reserve(stream.size());
    if (Status st = stream.write(w); !st)
        return st.error();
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
