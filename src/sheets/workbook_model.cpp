#include <algorithm>

#include "sheets/biff_records.h"
#include "sheets/numbers.h"
#include "sheets/workbook_data.h"

namespace sheets::detail {

RowData* SheetData::findRow(int r) {
    if (!rows.empty() && rows.back().row == r)
        return &rows.back();
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const RowData& a, int b) { return a.row < b; });
    return it != rows.end() && it->row == r ? &*it : nullptr;
}

const RowData* SheetData::findRow(int r) const {
    return const_cast<SheetData*>(this)->findRow(r);
}

RowData& SheetData::row(int r) {
    if (rows.empty() || rows.back().row < r) {
        rows.push_back(RowData{quint16(r), false, {}, {}});
        return rows.back();
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const RowData& a, int b) { return a.row < b; });
    if (it != rows.end() && it->row == r)
        return *it;
    return *rows.insert(it, RowData{quint16(r), false, {}, {}});
}

CellSlot* SheetData::findCell(int r, int c) {
    RowData* row = findRow(r);
    if (!row)
        return nullptr;
    auto& cells = row->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    return it != cells.end() && it->col == c ? &*it : nullptr;
}

const CellSlot* SheetData::findCell(int r, int c) const {
    return const_cast<SheetData*>(this)->findCell(r, c);
}

CellSlot& SheetData::cellSlot(int r, int c, quint16 xfIfNew) {
    auto& cells = row(r).cells;
    if (cells.empty() || cells.back().col < c) {
        cells.push_back(CellSlot{quint16(c), xfIfNew, Kind::Blank, 0, 0, 0});
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    if (it != cells.end() && it->col == c)
        return *it;
    return *cells.insert(it, CellSlot{quint16(c), xfIfNew, Kind::Blank, 0, 0, 0});
}

void SheetData::removeCell(int r, int c) {
    RowData* row = findRow(r);
    if (!row)
        return;
    auto& cells = row->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const CellSlot& a, int b) { return a.col < b; });
    if (it != cells.end() && it->col == c)
        cells.erase(it);
}

quint16 SheetData::inheritedXf(int r, int c) const {
    if (const RowData* row = findRow(r); row && row->hasRecord) {
        const quint16 flags = biff::u16(row->record.data() + 12);
        if (flags & 0x0080)  // the row carries a format of its own
            return biff::u16(row->record.data() + 14) & 0x0FFF;
    }
    if (c >= 0 && c < rec::kMaxColumns && cols[c].present)
        return cols[c].xf;
    return rec::kDefaultCellXf;
}

quint32 WorkbookData::internString(const QString& text) {
    if (!stringIndexBuilt) {
        stringIndex.reserve(qsizetype(strings.size()));
        for (size_t i = 0; i < strings.size(); ++i) {
            if (strings[i].runs.isEmpty() && strings[i].ext.isEmpty())
                stringIndex.insert(strings[i].text, quint32(i));  // the last equal one wins; any is right
        }
        stringIndexBuilt = true;
    }
    const auto it = stringIndex.constFind(text);
    if (it != stringIndex.cend())
        return *it;
    const quint32 index = quint32(strings.size());
    strings.push_back(biff::RichString{text, {}, {}});
    stringIndex.insert(text, index);
    return index;
}

QString WorkbookData::formatString(int id) const {
    const auto it = formats.find(id);
    if (it != formats.end())
        return it->second;
    return builtinFormat(id);
}

int WorkbookData::formatId(const QString& format) {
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

std::optional<quint16> WorkbookData::internXf(const std::array<char, 20>& xf) {
    if (xfIndex.isEmpty()) {
        for (size_t i = 0; i < xfs.size(); ++i) {
            const bool style = biff::u16(xfs[i].data() + 4) & 0x0004;
            if (!style && !xfIndex.contains(QByteArray(xfs[i].data(), 20)))
                xfIndex.insert(QByteArray(xfs[i].data(), 20), quint16(i));
        }
    }
    const QByteArray key(xf.data(), 20);
    if (auto it = xfIndex.constFind(key); it != xfIndex.cend())
        return *it;
    if (xfs.size() >= size_t(rec::kMaxXfs))
        return std::nullopt;
    xfs.push_back(xf);
    xfIndex.insert(key, quint16(xfs.size() - 1));
    return quint16(xfs.size() - 1);
}

}  // namespace sheets::detail
