// Reading a grid as the user sees it: its rows, header, widths and
// highlighted rows.
#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

class Grid;

namespace testing {

inline const QColor kHighlight(0, 128, 192);

// The data rows whose six cells all carry the highlight; a row with only
// some of them highlighted is reported as -row.
QList<int> highlightedRows(Grid* grid);
// One grid row as text, columns 0 to 5 joined by "|".
QString rowText(Grid* grid, int row);
// The grid's data rows, each as the given columns joined with "|".
QStringList gridRows(Grid* grid, const QList<int>& columns);
QStringList gridHeader(Grid* grid);
// Twips widths of the grid's first six columns.
QList<int> gridWidths(Grid* grid);

}  // namespace testing
