// Reading an exported sheet back in a compact form, for the export tests:
// each cell as its kind and shown text, its number format and alignment.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "sheets/workbook.h"
#include "workbooks/export_fill.h"

namespace exporttest {

// "T:text", "N:3", "D:2015-6-14" (a number shown as a date), "-" when empty.
inline QString valueOf(const sheets::Cell& c)
{
    using sheets::CellType;
    switch (c.type) {
    case CellType::Empty: return QStringLiteral("-");
    case CellType::Text: return QStringLiteral("T:") + c.string;
    case CellType::Number: return (c.isDate() ? QStringLiteral("D:") : QStringLiteral("N:")) + c.text();
    default: return QStringLiteral("?:") + c.text();
    }
}

inline QString alignmentName(sheets::HAlign a)
{
    switch (a) {
    case sheets::HAlign::General: return QStringLiteral("general");
    case sheets::HAlign::Left: return QStringLiteral("left");
    case sheets::HAlign::Centre: return QStringLiteral("centre");
    case sheets::HAlign::Right: return QStringLiteral("right");
    default: return QStringLiteral("other");
    }
}

// The values of columns 1 to `columns` of a row, joined by " | ".
inline QString rowValues(const sheets::Sheet& s, int row, int columns)
{
    QStringList out;
    for (int c = 1; c <= columns; ++c)
        out << valueOf(s.cell(row, c));
    return out.join(QStringLiteral(" | "));
}

// rowValues of rows `first` to `last`.
inline QStringList rowsValues(const sheets::Sheet& s, int first, int last, int columns)
{
    QStringList out;
    for (int r = first; r <= last; ++r)
        out << rowValues(s, r, columns);
    return out;
}

// The number formats and alignments of a row: "General/left | @/centre".
inline QString rowStyles(const sheets::Sheet& s, int row, int columns)
{
    QStringList out;
    for (int c = 1; c <= columns; ++c) {
        const sheets::Cell cell = s.cell(row, c);
        out << cell.numberFormat + QLatin1Char('/') + alignmentName(cell.alignment);
    }
    return out.join(QStringLiteral(" | "));
}

// The widths of columns 1 to `columns`, as "17 20 8".
inline QString widths(const sheets::Sheet& s, int columns)
{
    QStringList out;
    for (int c = 1; c <= columns; ++c)
        out << QString::number(s.columnWidth(c));
    return out.join(QLatin1Char(' '));
}

// A record source over prepared records.
inline workbooks::RecordSource recordsOf(const QList<workbooks::ExportRecord>& records)
{
    auto at = std::make_shared<qsizetype>(0);
    return [records, at](workbooks::ExportRecord& r) {
        if (*at >= records.size())
            return false;
        r = records[(*at)++];
        return true;
    };
}

}  // namespace exporttest
