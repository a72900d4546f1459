// Small helpers for driving the entry pages' grids and boxes in tests.
#pragma once

#include "ui/grid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace testing {

inline const QColor kHighlight(0, 128, 192);

// Types text into a box as a user does: Latin characters key by key, every
// run of other characters (Chinese, 《》) committed by the input method.
inline void typeInto(QWidget* box, const QString& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        const bool latin = text[i].unicode() < 0x80;
        while (j < text.size() && (text[j].unicode() < 0x80) == latin) {
            ++j;
        }
        if (latin) {
            // The key table knows no line break: it is the Return key.
            const QStringList lines = text.mid(i, j - i).split(u'\n');
            for (qsizetype n = 0; n < lines.size(); ++n) {
                if (n > 0) {
                    QTest::keyClick(box, Qt::Key_Return);
                }
                QTest::keyClicks(box, lines[n]);
            }
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, j - i));
            QApplication::sendEvent(box, &commit);
        }
        i = j;
    }
}

// Replaces the box's text by typing.
inline void fill(QLineEdit* box, const QString& text)
{
    box->clear();
    typeInto(box, text);
}

// Clicks a data row (rows count from 1) as the user does.
inline void clickRow(Grid* grid, int row, int column = 1)
{
    const QModelIndex index = grid->model()->index(row - 1, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// The data rows whose six cells all carry the highlight; a row with only some
// of them highlighted is reported as -row.
inline QList<int> highlightedRows(Grid* grid)
{
    QList<int> rows;
    const int last = grid->Rows() - 1;
    for (int r = 1; r <= last; ++r) {
        int lit = 0;
        for (int c = 0; c <= 5; ++c) {
            lit += grid->cellBackColor(r, c) == kHighlight ? 1 : 0;
        }
        if (lit == 6) {
            rows << r;
        } else if (lit > 0) {
            rows << -r;
        }
    }
    return rows;
}

// One grid row as text, columns 0 to 5 joined by "|".
inline QString rowText(Grid* grid, int row)
{
    QStringList cells;
    for (int c = 0; c <= 5; ++c) {
        cells << grid->TextMatrix(row, c);
    }
    return cells.join(u'|');
}

}  // namespace testing
