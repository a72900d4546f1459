/*
 * Reads a Grid back as plain values for assertions: the highlight state of its data rows, the text
 * of one row or chosen columns, its header captions and its first six column widths. Each helper
 * reads the grid as it stands and changes nothing.
 */
#include "grids.h"

#include "ui/grid.h"

namespace testing {

QList<int> highlightedRows(Grid* grid)
{
    QList<int> rows;
    // Row 0 is the header, so data rows run from 1 to Rows() - 1; a grid with only its header
    // gives an empty list.
    const int last = grid->Rows() - 1;
    for (int r = 1; r <= last; ++r) {
        int lit = 0;
        for (int c = 0; c <= 5; ++c) {
            lit += grid->cellBackColor(r, c) == kHighlight ? 1 : 0;
        }
        // Columns 0 to 5 are counted: six lit cells record the row as r, from one to five record
        // it as -r (row 3 with two lit cells gives -3), and none leaves it out.
        if (lit == 6) {
            rows << r;
        } else if (lit > 0) {
            rows << -r;
        }
    }
    return rows;
}

QString rowText(Grid* grid, int row)
{
    QStringList cells;
    for (int c = 0; c <= 5; ++c) {
        cells << grid->TextMatrix(row, c);
    }
    return cells.join(u'|');
}

QStringList gridRows(Grid* grid, const QList<int>& columns)
{
    QStringList rows;
    const int count = grid->Rows();
    for (int r = 1; r < count; ++r) {
        QStringList cells;
        for (int c : columns) {
            cells << grid->TextMatrix(r, c);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList gridHeader(Grid* grid)
{
    QStringList names;
    for (int c = 0; c < grid->Cols(); ++c) {
        names << grid->TextMatrix(0, c);
    }
    return names;
}

QList<int> gridWidths(Grid* grid)
{
    QList<int> widths;
    for (int c = 0; c < 6; ++c) {
        widths << grid->colWidth(c);
    }
    return widths;
}

}  // namespace testing
