#include <algorithm>
#include <cmath>

#include "sheets/biff_records.h"
#include "sheets/numbers.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

RowData* SheetData::findRow(int r)
{
    if (rowHint < rows.size() && rows[rowHint].row == r)
        return &rows[rowHint];
    if (rowHint + 1 < rows.size() && rows[rowHint + 1].row == r)
        return &rows[++rowHint];
    if (rows.empty() || rows.back().row < r)
        return nullptr;  // past the last row: a new one, when writing row after row
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const RowData& a, int b) { return a.row < b; });
    if (it == rows.end() || it->row != r)
        return nullptr;
    rowHint = size_t(it - rows.begin());
    return &*it;
}

const RowData* SheetData::findRow(int r) const
{
    // The hint is only a cache: moving it does not change the sheet.
    return const_cast<SheetData*>(this)->findRow(r);
}

RowData& SheetData::row(int r)
{
    if (RowData* found = findRow(r))
        return *found;
    if (rows.empty() || rows.back().row < r) {
        rows.push_back(RowData {quint16(r), false, {}, {}});
        rowHint = rows.size() - 1;
        return rows.back();
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const RowData& a, int b) { return a.row < b; });
    it = rows.insert(it, RowData {quint16(r), false, {}, {}});
    rowHint = size_t(it - rows.begin());
    return *it;
}

CellSlot* SheetData::findCell(int r, int c)
{
    RowData* row = findRow(r);
    if (!row)
        return nullptr;
    auto& cells = row->cells;
    if (cells.empty() || cells.back().col < c)
        return nullptr;  // right of the row's cells, where an export writes next
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    return it != cells.end() && it->col == c ? &*it : nullptr;
}

const CellSlot* SheetData::findCell(int r, int c) const
{
    return const_cast<SheetData*>(this)->findCell(r, c);
}

void CellStore::move(CellRow& row, size_t n)
{
    if (n > left_) {
        const size_t size = std::max(kBlock, n);
        blocks_.push_back(std::make_unique_for_overwrite<CellSlot[]>(size));
        next_ = blocks_.back().get();
        left_ = size;
    }
    std::copy_n(row.data, row.count, next_);
    row.data = next_;
    row.room = quint32(n);
    next_ += n;
    left_ -= n;
}

CellSlot& CellStore::insert(CellRow& row, size_t at, const CellSlot& c)
{
    if (row.count == row.room)
        reserve(row, std::max<size_t>(4, 2 * size_t(row.room)));
    std::copy_backward(row.data + at, row.data + row.count, row.data + row.count + 1);
    row.data[at] = c;
    ++row.count;
    return row.data[at];
}

CellSlot& SheetData::cellSlot(int r, int c, quint16 xfIfNew)
{
    CellRow& cells = row(r).cells;
    if (cells.empty() || cells.back().col < c) {
        if (cells.capacity() == 0 && rows.size() > 1) {
            // A new row is mostly as wide as the one before it: room for as
            // many cells spares regrowth and the stretch it leaves unused.
            cellStore.reserve(cells, std::max<size_t>(1, rows[rows.size() - 2].cells.size()));
        }
        return cellStore.push_back(cells, CellSlot::blank(c, xfIfNew));
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    if (it != cells.end() && it->col == c)
        return *it;
    return cellStore.insert(cells, size_t(it - cells.begin()), CellSlot::blank(c, xfIfNew));
}

CellSlot& SheetData::cellAtOtherwise(int r, int c)
{
    if (!rows.empty()) {
        RowData& last = rows.back();
        if (last.row == r && (last.cells.empty() || last.cells.back().col < c))
            return cellStore.push_back(last.cells, CellSlot::blank(c, inheritedXf(&last, c)));
        if (last.row < r) {
            // A new last row, mostly as wide as the one before it: room for
            // as many cells at once.
            const size_t width = std::max<size_t>(1, last.cells.size());
            rows.push_back(RowData {quint16(r), false, {}, {}});
            rowHint = rows.size() - 1;
            CellRow& cells = rows.back().cells;
            cellStore.reserve(cells, width);
            return cellStore.push_back(cells, CellSlot::blank(c, inheritedXf(nullptr, c)));
        }
    }
    if (CellSlot* found = findCell(r, c))
        return *found;
    return cellSlot(r, c, inheritedXf(r, c));
}

void SheetData::setNumber(CellSlot& c, double v)
{
    // -0 would come back as 0 from RK: it keeps its sign as a double.
    if (const auto rk = encodeRk(v); rk && !(v == 0 && std::signbit(v))) {
        c.kind = Kind::Rk;
        c.value = *rk;
        return;
    }
    if (c.kind != Kind::Number) {
        c.value = quint32(numbers.size());
        numbers.push_back(v);
    } else {
        numbers[c.value] = v;
    }
    c.kind = Kind::Number;
}

quint32 WorkbookData::lookUpString(const QString& text, size_t slot)
{
    if (!stringIndexBuilt) {
        for (quint32 i = 0; i < strings.size(); ++i) {
            if (!richParts.count(i))
                strings.index(i);
        }
        stringIndexBuilt = true;
    }
    QString& recent = recentTexts[slot];
    const quint32 before = strings.size();
    const quint32 found = strings.intern(text);
    // A string seen before is kept, so that handing in the same QString
    // again finds it at once; a new one (a barcode of a row) would only push
    // out one that comes back. Only a string with a reference count is kept:
    // the characters of one without (a literal, raw data) are not ours to
    // hold on to.
    if (found < before && text.data_ptr().isMutable()) {
        recent = text;
        recentIndexes[slot] = found;
    }
    return found;
}

quint32 WorkbookData::addString(biff::RichString&& s)
{
    const quint32 index = strings.add(s.text);
    if (!s.runs.isEmpty() || !s.ext.isEmpty())
        richParts[index] = {std::move(s.runs), std::move(s.ext)};
    else if (stringIndexBuilt)
        strings.index(index);
    return index;
}

biff::RichString WorkbookData::richString(quint32 index) const
{
    biff::RichString s {strings.view(index).toString(), {}, {}};
    if (auto it = richParts.find(index); it != richParts.end()) {
        s.runs = it->second.first;
        s.ext = it->second.second;
    }
    return s;
}

QString WorkbookData::formatString(int id) const
{
    const auto it = formats.find(id);
    if (it != formats.end())
        return it->second;
    return builtinFormat(id);
}

const WorkbookData::XfView& WorkbookData::makeXfView(quint16 xf) const
{
    if (xfViews.size() < xfs.size())
        xfViews.resize(xfs.size());
    XfView& v = xfViews[xf];
    const rec::XfBytes& x = xfs[xf];
    v.numberFormatId = biff::u16(x.data() + rec::xf::numberFormat);
    v.alignment = quint8(x[rec::xf::alignment] & rec::xf::kHorizontalMask);
    v.numberFormat = formatString(v.numberFormatId);
    v.known = true;
    return v;
}

int WorkbookData::formatId(const QString& format)
{
    if (lastFormatId >= 0 && format == lastFormat)
        return lastFormatId;
    lastFormat = format;
    lastFormatId = findOrAddFormat(format);
    return lastFormatId;
}

int WorkbookData::findOrAddFormat(const QString& format)
{
    for (const auto& [id, s] : formats) {
        if (s == format)
            return id;
    }
    for (int id = 0; id < rec::kFirstCustomFormat; ++id) {
        if (!formats.count(id) && builtinFormat(id) == format)
            return id;
    }
    int id = rec::kFirstCustomFormat;
    if (!formats.empty())
        id = std::max(id, formats.rbegin()->first + 1);
    formats[id] = format;
    newFormats.push_back(id);
    xfViews.clear();  // an XF may name the id before it has a string (a damaged file)
    return id;
}

std::optional<quint16> WorkbookData::internXf(const rec::XfBytes& xf)
{
    auto keyOf = [](const rec::XfBytes& x) { return QByteArray(x.data(), x.size()); };
    if (xfIndex.isEmpty()) {
        for (size_t i = 0; i < xfs.size(); ++i) {
            const bool style = biff::u16(xfs[i].data() + rec::xf::typeAndParent) & rec::xf::kStyle;
            if (!style && !xfIndex.contains(keyOf(xfs[i])))
                xfIndex.insert(keyOf(xfs[i]), quint16(i));
        }
    }
    const QByteArray key = keyOf(xf);
    if (auto it = xfIndex.constFind(key); it != xfIndex.cend())
        return *it;
    if (xfs.size() >= size_t(rec::kMaxXfs))
        return std::nullopt;
    xfs.push_back(xf);
    xfIndex.insert(key, quint16(xfs.size() - 1));
    return quint16(xfs.size() - 1);
}

}  // namespace sheets::detail
