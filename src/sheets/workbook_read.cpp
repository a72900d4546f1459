#include "sheets/workbook_read.h"

#include <QtEndian>

#include <algorithm>

#include "sheets/file_kind.h"
#include "sheets/numbers.h"
#include "sheets/workbook.h"

using namespace Qt::StringLiterals;

namespace sheets::detail {

namespace r = sheets::rec;
using biff::u16;
using biff::u32;

Error damaged(const QString& what)
{
    return Error {u"文件已损坏，无法读取（%1）"_s.arg(what)};
}

namespace {

struct BoundSheet {
    quint32 pos;
    quint8 state;
    quint8 type;
    QString name;
};

// What reading the globals gathers beside the model.
struct Globals {
    std::vector<BoundSheet> bound;
    bool sawWindow1 = false;
};

// Reads the SST record and its CONTINUE records into the string pool. Some
// writers declare more strings than the table holds: the strings that are
// there are read, and only a cell that refers past them is refused. A string
// cut off in the middle is damage.
bool readSst(biff::RecordReader& rr, QByteArrayView first, WorkbookData& book)
{
    std::vector<QByteArrayView> segs {first};
    biff::Record c;
    while (rr.peekId() == r::kContinue && rr.next(c))
        segs.push_back(c.data);
    biff::ContinuedReader in(std::move(segs));
    quint32 total, unique;
    if (!in.u32(total) || !in.u32(unique))
        return false;
    // The characters go straight into the pool.
    biff::RichStringHeader h;
    QByteArray runs, ext;
    for (quint32 i = 0; i < unique && !in.atEnd(); ++i) {
        // Most strings lie whole in one record, without runs or phonetic
        // block: read in place.
        if (const QByteArrayView here = in.here(); here.size() >= 3 && !(here[2] & 0x0C)) {
            const quint16 count = u16(here.data());
            const bool wide = here[2] & 0x01;
            const qsizetype bytes = wide ? 2 * qsizetype(count) : count;
            if (3 + bytes <= here.size()) {
                const uchar* from = reinterpret_cast<const uchar*>(here.data() + 3);
                char16_t* to = book.strings.append(count);
                if (wide)
                    qFromLittleEndian<quint16>(from, count, to);
                else
                    std::copy_n(from, count, to);
                in.skip(3 + bytes);
                continue;
            }
        }
        if (!biff::readRichStringHeader(in, h) || !in.chars(h.count, h.wide, book.strings.append(h.count))
            || !biff::readRichStringTail(in, h, runs, ext))
            return false;
        if (!runs.isEmpty() || !ext.isEmpty())
            book.richParts[book.strings.size() - 1] = {std::move(runs), std::move(ext)};
    }
    return true;
}

// Reads one record of the workbook globals into the model. SST takes its
// CONTINUE records with it; EOF ends the globals.
Status readGlobal(biff::RecordReader& rr, const biff::Record& rec, WorkbookData& book, Globals& g)
{
    const char* p = rec.data.data();
    const qsizetype n = rec.data.size();
    switch (rec.id) {
    case r::kFilePass: return filekind::encrypted();
    case r::kBof: return damaged(u"全局数据中出现多余的BOF记录"_s);
    case r::kDateMode:
        if (n >= 2)
            book.date1904 = u16(p) != 0;
        break;
    case r::kWindow1:
        if (!g.sawWindow1 && n >= 12)
            book.activeSheet = u16(p + 10);
        g.sawWindow1 = true;
        break;
    case r::kFormat: {
        if (n < 2)
            return damaged(u"FORMAT记录过短"_s);
        qsizetype pos = 2;
        QString s;
        if (!biff::readUnicodeString(rec.data, pos, s))
            return damaged(u"FORMAT记录无效"_s);
        book.formats[u16(p)] = s;
        break;
    }
    case r::kXf: {
        r::XfBytes xf {};
        std::copy_n(p, std::min<qsizetype>(n, xf.size()), xf.begin());
        book.xfs.push_back(xf);
        break;
    }
    case r::kBoundSheet: {
        if (n < 8)
            return damaged(u"BOUNDSHEET记录过短"_s);
        BoundSheet b {u32(p), quint8(p[4]), quint8(p[5]), {}};
        qsizetype pos = 6;
        if (!biff::readShortString(rec.data, pos, b.name))
            return damaged(u"工作表名称无效"_s);
        g.bound.push_back(std::move(b));
        break;
    }
    case r::kSst:
        if (!readSst(rr, rec.data, book))
            return damaged(u"共享字符串表无效"_s);
        book.globals.push_back({rec.id, {}});  // rebuilt on writing
        return Ok {};
    default: break;
    }
    book.globals.push_back({rec.id, rec.data.toByteArray()});
    return Ok {};
}

// Each sheet's substream runs from its BOF to the EOF that closes it;
// substreams must lie after the globals and must not overlap.
Status readSheets(WorkbookData& book, const std::vector<BoundSheet>& bound, qsizetype globalsEnd)
{
    const QByteArrayView stream = book.source;
    std::vector<std::pair<quint32, size_t>> order;
    for (size_t i = 0; i < bound.size(); ++i)
        order.push_back({bound[i].pos, i});
    std::sort(order.begin(), order.end());
    book.sheets.resize(bound.size());
    qsizetype lastEnd = globalsEnd;
    for (auto [pos, i] : order) {
        SheetData& sh = book.sheets[i];
        sh.name = bound[i].name;
        sh.state = bound[i].state;
        sh.type = bound[i].type;
        sh.originalOffset = pos;
        if (qsizetype(pos) < lastEnd || qsizetype(pos) >= stream.size())
            return damaged(u"工作表“%1”的位置无效"_s.arg(sh.name));
        biff::RecordReader sr(stream, pos);
        biff::Record s;
        if (!sr.next(s) || s.id != r::kBof || s.data.size() < 4)
            return damaged(u"工作表“%1”不以BOF记录开头"_s.arg(sh.name));
        sh.worksheet = sh.type == 0 && u16(s.data.data() + 2) == r::kDtWorksheet;
        // A worksheet is read in the same pass that finds its end.
        auto end = sh.worksheet ? readWorksheet(book, sh, stream, pos) : substreamEnd(stream, pos);
        if (!end)
            return end.error();
        // Points into the kept stream rather than copying it: a large sheet
        // is not held twice.
        sh.raw = QByteArray::fromRawData(book.source.constData() + pos, end.value() - pos);
        lastEnd = end.value();
    }
    return Ok {};
}

}  // namespace

Result<std::unique_ptr<WorkbookData>> readWorkbookStream(const QByteArray& source)
{
    auto book = std::make_unique<WorkbookData>();
    book->source = source;
    biff::RecordReader rr(book->source);
    biff::Record rec;
    if (!rr.next(rec))
        return damaged(u"工作簿数据为空"_s);
    if (auto older = filekind::olderThanBiff8(rec.id, rec.data))
        return *older;
    if (rec.id != r::kBof || rec.data.size() < 4)
        return damaged(u"工作簿数据不以BOF记录开头"_s);
    if (u16(rec.data.data() + 2) != r::kDtGlobals)
        return damaged(u"工作簿全局数据缺失"_s);
    book->globals.push_back({rec.id, rec.data.toByteArray()});

    Globals g;
    bool sawEof = false;
    while (!sawEof && rr.next(rec)) {
        if (Status st = readGlobal(rr, rec, *book, g); !st)
            return st.error();
        sawEof = rec.id == r::kEof;
    }
    if (!sawEof)
        return damaged(u"工作簿全局数据不完整"_s);
    book->originalStringCount = qsizetype(book->strings.size());
    book->originalXfCount = qsizetype(book->xfs.size());
    if (book->xfs.size() > 0xFFFF)
        return damaged(u"单元格格式过多"_s);
    if (g.bound.empty())
        return damaged(u"工作簿中没有工作表"_s);
    if (Status st = readSheets(*book, g.bound, rr.position()); !st)
        return st.error();
    if (book->activeSheet < 0 || book->activeSheet >= int(book->sheets.size()))
        book->activeSheet = 0;
    return book;
}

namespace {

// Reads the cells of one worksheet substream.
class WorksheetReader {
public:
    WorksheetReader(WorkbookData& book, SheetData& sheet, QByteArrayView stream, qsizetype pos)
        : book_(book), sh_(sheet), rr_(stream, pos), bytes_(stream.size() - pos)
    {
    }

    // Reads from the sheet's BOF to the EOF that closes it; returns the
    // stream position after that EOF.
    Result<qsizetype> run()
    {
        biff::Record rec;
        int depth = 0;
        while (rr_.next(rec)) {
            if (rec.id == r::kBof) {
                ++depth;
                continue;
            }
            if (rec.id == r::kEof) {
                if (--depth == 0)
                    return rr_.position();
                continue;
            }
            if (depth != 1)
                continue;  // a chart embedded in the sheet
            if (Status st = record(rec); !st)
                return st.error();
        }
        return damaged(u"工作表“%1”的数据不完整"_s.arg(sh_.name));
    }

private:
    Status record(const biff::Record& rec)
    {
        switch (rec.id) {
        case r::kLabelSst: return sharedText(rec);
        case r::kLabel:
        case r::kRString: return inlineText(rec);
        case r::kFormula: return formula(rec);
        default:
            if (!layout(rec))
                value(rec);
            return Ok {};
        }
    }

    // The records that shape rows and columns; false for any other record.
    bool layout(const biff::Record& rec)
    {
        const char* p = rec.data.data();
        const qsizetype n = rec.data.size();
        switch (rec.id) {
        case r::kRow:
            if (n >= r::kRowSize) {
                row_ = nullptr;  // the rows may move
                RowData& row = sh_.row(u16(p));
                row.hasRecord = true;
                row.shape = sh_.rowShape(p);
                const int span = u16(p + 4) - u16(p + 2);
                if (row.cells.empty() && span > 0)
                    sh_.cellStore.reserve(row.cells, size_t(std::min(span, 32)));  // a claim, so only a modest one
            }
            return true;
        case r::kColInfo:
            if (n >= 10) {
                const int first = u16(p), last = std::min<int>(u16(p + 2), r::kMaxColumns - 1);
                for (int c = first; c <= last; ++c)
                    sh_.cols[c] = ColumnInfo {true, u16(p + 4), u16(p + 6), u16(p + 8),
                                              quint16(n >= r::kColInfoSize ? u16(p + 10) : 0)};
            }
            return true;
        case r::kDimensions:
            // Room for the rows up front: the row list is filled in order.
            if (n >= 8 && sh_.rows.empty()) {
                // Only as many as the sheet's bytes could hold, whatever it claims.
                const quint32 first = u32(p), last = u32(p + 4);
                if (last > first && last <= quint32(r::kMaxRows))
                    sh_.rows.reserve(std::min<size_t>(last - first, size_t(bytes_ / 10)));
            }
            return true;
        case r::kDefColWidth:
            if (n >= 2)
                sh_.defColWidth = u16(p);
            return true;
        case r::kStandardWidth:
            if (n >= 2)
                sh_.standardWidth = u16(p);
            return true;
        case r::kDefaultRowHeight:
            if (n >= 4)
                sh_.defaultRowHeight = u16(p + 2);
            return true;
        default: return false;
        }
    }

    // Cells of a number, a boolean or an error, or formatted blanks; any
    // other record is passed over.
    void value(const biff::Record& rec)
    {
        const char* p = rec.data.data();
        const qsizetype n = rec.data.size();
        switch (rec.id) {
        case r::kBlank:
            if (n >= 6)
                put(p, Kind::Blank);
            break;
        case r::kNumber:
            if (CellSlot* c = n >= 14 ? put(p, Kind::Blank) : nullptr)
                sh_.setNumber(*c, biff::f64(p + 6));
            break;
        case r::kRk:
            if (CellSlot* c = n >= 10 ? put(p, Kind::Rk) : nullptr)
                c->value = u32(p + 6);
            break;
        case r::kBoolErr:
            if (CellSlot* c = n >= 8 ? put(p, p[7] ? Kind::Error : Kind::Bool) : nullptr)
                c->value = quint8(p[6]);
            break;
        case r::kMulRk:
            // row, first column, (XF, RK) pairs, last column
            for (qsizetype i = 0; n >= 6 && 4 + 6 * i + 6 <= n - 2; ++i) {
                CellSlot* c = put(u16(p), u16(p + 2) + int(i), u16(p + 4 + 6 * i), Kind::Rk);
                if (!c)
                    break;
                c->value = u32(p + 6 + 6 * i);
            }
            break;
        case r::kMulBlank:
            for (qsizetype i = 0; n >= 6 && 4 + 2 * i + 2 <= n - 2; ++i) {
                if (!put(u16(p), u16(p + 2) + int(i), u16(p + 4 + 2 * i), Kind::Blank))
                    break;
            }
            break;
        default: break;
        }
    }

    // LABELSST: a text cell that refers to the shared string table.
    Status sharedText(const biff::Record& rec)
    {
        const char* p = rec.data.data();
        if (rec.data.size() < 10)
            return Ok {};
        const quint32 isst = u32(p + 6);
        if (isst >= book_.strings.size())
            return damaged(u"工作表“%1”的单元格%2引用了不存在的共享字符串（第%3个，表中只有%4个）"_s
                               .arg(sh_.name, cellName(u16(p) + 1, u16(p + 2) + 1))
                               .arg(qulonglong(isst) + 1)
                               .arg(book_.strings.size()));
        if (CellSlot* c = put(p, Kind::Text))
            c->value = isst;
        return Ok {};
    }

    // LABEL and RSTRING: a text cell with its string in the record (with
    // formatting runs in RSTRING).
    Status inlineText(const biff::Record& rec)
    {
        const char* p = rec.data.data();
        const qsizetype n = rec.data.size();
        if (n < 8)
            return Ok {};
        qsizetype pos = 6;
        biff::RichString s;
        if (!biff::readUnicodeString(rec.data, pos, s.text))
            return damaged(u"文本单元格无效"_s);
        if (rec.id == r::kRString && pos + 2 <= n) {
            const qsizetype runs = u16(p + pos);
            pos += 2;
            if (pos + 4 * runs <= n)
                s.runs = rec.data.sliced(pos, 4 * runs).toByteArray();
        }
        const quint32 index = s.runs.isEmpty() ? book_.internString(s.text) : book_.addString(std::move(s));
        if (CellSlot* c = put(p, Kind::Text))
            c->value = index;
        return Ok {};
    }

    // The cell at (row, col), emptied and given `xf` and `kind`; nothing for
    // a column beyond the format's last. Cells come row by row, left to
    // right, in the files of every writer we know: those are appended
    // straight to the row being read.
    CellSlot* put(int row, int col, quint16 xf, Kind kind)
    {
        if (col >= r::kMaxColumns)
            return nullptr;
        const CellSlot c {quint8(col), kind, xf, 0};
        if (!row_ || row_->row != row)
            row_ = &sh_.row(row);
        CellRow& cells = row_->cells;
        if (cells.size() < cells.capacity() && (cells.empty() || cells.back().col < col))
            return &sh_.cellStore.push_back(cells, c);
        row_ = nullptr;  // the rows may move
        CellSlot& slot = sh_.cellSlot(row, col, xf);
        slot = c;
        return &slot;
    }

    // The cell a single-cell record names: row, column, XF at its start.
    CellSlot* put(const char* p, Kind kind) { return put(u16(p), u16(p + 2), u16(p + 4), kind); }

    Status formula(const biff::Record& rec)
    {
        const char* p = rec.data.data();
        if (rec.data.size() < 20 || u16(p + 2) >= r::kMaxColumns)
            return Ok {};
        Formula f;
        f.record = rec.data.toByteArray();
        const bool special = quint8(p[12]) == 0xFF && quint8(p[13]) == 0xFF;
        bool wantString = false;
        if (!special) {
            f.resultKind = Kind::Number;
            f.number = biff::f64(p + 6);
        } else {
            switch (quint8(p[6])) {
            case 0:
                f.resultKind = Kind::Text;
                wantString = true;
                break;
            case 1:
                f.resultKind = Kind::Bool;
                f.flag = quint8(p[8]);
                break;
            case 2:
                f.resultKind = Kind::Error;
                f.flag = quint8(p[8]);
                break;
            default: f.resultKind = Kind::Text; break;  // an empty string
            }
        }
        // The records that belong to this formula follow it directly.
        biff::Record t;
        for (;;) {
            const int id = rr_.peekId();
            const bool afterOwned = !f.trailing.empty();
            if (id == r::kShrFmla || id == r::kArray || id == r::kTable || (id == r::kString && wantString)
                || (id == r::kContinue && afterOwned)) {
                rr_.next(t);
                if (t.id == r::kString) {
                    wantString = false;
                    std::vector<QByteArrayView> segs {t.data};
                    biff::Record c;
                    while (rr_.peekId() == r::kContinue && rr_.next(c))
                        segs.push_back(c.data);
                    f.trailing.push_back({t.id, t.data.toByteArray()});
                    for (size_t i = 1; i < segs.size(); ++i)
                        f.trailing.push_back({r::kContinue, segs[i].toByteArray()});
                    biff::ContinuedReader in(std::move(segs));
                    quint16 cch;
                    quint8 flags;
                    if (!in.u16(cch) || !in.u8(flags) || !in.chars(cch, flags & 1, f.text))
                        return damaged(u"公式的文本结果无效"_s);
                    continue;
                }
                f.trailing.push_back({t.id, t.data.toByteArray()});
                continue;
            }
            break;
        }
        CellSlot* c = put(p, Kind::Formula);
        c->value = quint32(sh_.formulas.size());
        sh_.formulas.push_back(std::move(f));
        return Ok {};
    }

    WorkbookData& book_;
    SheetData& sh_;
    biff::RecordReader rr_;
    qsizetype bytes_;         // from the sheet's start to the stream's end
    RowData* row_ = nullptr;  // the row the last cell went into, while the rows stay where they are
};

}  // namespace

Result<qsizetype> readWorksheet(WorkbookData& book, SheetData& sheet, QByteArrayView stream, qsizetype pos)
{
    return WorksheetReader(book, sheet, stream, pos).run();
}

Result<qsizetype> substreamEnd(QByteArrayView stream, qsizetype pos)
{
    biff::RecordReader rr(stream, pos);
    biff::Record x;
    int depth = 0;
    while (rr.next(x)) {
        if (x.id == r::kBof)
            ++depth;
        else if (x.id == r::kEof && --depth == 0)
            return rr.position();
    }
    return damaged(u"工作表的数据不完整"_s);
}

}  // namespace sheets::detail
