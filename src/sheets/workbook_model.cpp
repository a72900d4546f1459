#include <algorithm>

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
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    return it != cells.end() && it->col == c ? &*it : nullptr;
}

const CellSlot* SheetData::findCell(int r, int c) const
{
    return const_cast<SheetData*>(this)->findCell(r, c);
}

CellSlot& SheetData::cellSlot(int r, int c, quint16 xfIfNew)
{
    auto& cells = row(r).cells;
    if (cells.empty() || cells.back().col < c) {
        if (cells.capacity() == 0 && rows.size() > 1) {
            // A new row is mostly as wide as the one before it: room for as
            // many cells spares regrowth and the unused half it leaves.
            cells.reserve(std::max<size_t>(1, rows[rows.size() - 2].cells.size()));
        }
        cells.push_back(CellSlot::blank(c, xfIfNew));
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    if (it != cells.end() && it->col == c)
        return *it;
    return *cells.insert(it, CellSlot::blank(c, xfIfNew));
}

quint16 SheetData::inheritedXf(int r, int c) const
{
    if (const RowData* row = findRow(r); row && row->hasRecord) {
        const quint16 flags = biff::u16(row->record.data() + 12);
        if (flags & 0x0080)  // the row carries a format of its own
            return biff::u16(row->record.data() + 14) & 0x0FFF;
    }
    if (c >= 0 && c < rec::kMaxColumns && cols[c].present)
        return cols[c].xf;
    return rec::kDefaultCellXf;
}

namespace {

constexpr quint32 kNoString = 0xFFFFFFFF;

quint32 hashString(QStringView s)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(s.size());
    for (QChar c : s)
        h = (h ^ c.unicode()) * 0x100000001B3ull;
    return quint32(h ^ (h >> 32));
}

}  // namespace

void WorkbookData::indexString(quint32 poolIndex)
{
    if ((stringTableUsed + 1) * 4 > stringTable.size() * 3) {  // at most three quarters full
        std::vector<std::pair<quint32, quint32>> old(std::max<size_t>(64, stringTable.size() * 2), {0, kNoString});
        old.swap(stringTable);
        const size_t mask = stringTable.size() - 1;
        for (const auto& e : old) {
            if (e.second == kNoString)
                continue;
            size_t i = e.first & mask;
            while (stringTable[i].second != kNoString)
                i = (i + 1) & mask;
            stringTable[i] = e;
        }
    }
    const QString& text = strings[poolIndex];
    const quint32 h = hashString(text);
    const size_t mask = stringTable.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        auto& e = stringTable[i];
        if (e.second == kNoString) {
            e = {h, poolIndex};
            ++stringTableUsed;
            return;
        }
        if (e.first == h && strings[e.second] == text)
            return;  // an equal string is indexed already; either serves
    }
}

quint32 WorkbookData::internString(const QString& text)
{
    if (!stringIndexBuilt) {
        for (size_t i = 0; i < strings.size(); ++i) {
            if (!richParts.count(quint32(i)))
                indexString(quint32(i));
        }
        stringIndexBuilt = true;
    }
    const size_t recent = (quintptr(text.constData()) >> 4) % recentStrings.size();
    if (const quint32 i = recentStrings[recent]; i < strings.size() && !text.isEmpty()
                                                 && strings[i].constData() == text.constData()
                                                 && strings[i].size() == text.size() && !richParts.count(i))
        return i;
    const quint32 found = lookupString(text);
    recentStrings[recent] = found;
    return found;
}

quint32 WorkbookData::lookupString(const QString& text)
{
    if (!stringTable.empty()) {
        const quint32 h = hashString(text);
        const size_t mask = stringTable.size() - 1;
        for (size_t i = h & mask; stringTable[i].second != kNoString; i = (i + 1) & mask) {
            const auto& e = stringTable[i];
            if (e.first == h && strings[e.second] == text)
                return e.second;
        }
    }
    const quint32 index = quint32(strings.size());
    strings.push_back(text);
    indexString(index);
    return index;
}

quint32 WorkbookData::addString(biff::RichString&& s)
{
    const quint32 index = quint32(strings.size());
    if (!s.runs.isEmpty() || !s.ext.isEmpty())
        richParts[index] = {std::move(s.runs), std::move(s.ext)};
    strings.push_back(std::move(s.text));
    if (stringIndexBuilt && !richParts.count(index))
        indexString(index);
    return index;
}

biff::RichString WorkbookData::richString(quint32 index) const
{
    biff::RichString s {strings[index], {}, {}};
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

const QString& WorkbookData::xfFormatString(quint16 xf) const
{
    if (xfFormatKnown.size() != xfs.size()) {
        // New XFs or formats were added: start again.
        xfFormatCache.assign(xfs.size(), QString());
        xfFormatKnown.assign(xfs.size(), false);
    }
    if (!xfFormatKnown[xf]) {
        xfFormatCache[xf] = formatString(biff::u16(xfs[xf].data() + rec::xf::numberFormat));
        xfFormatKnown[xf] = true;
    }
    return xfFormatCache[xf];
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
