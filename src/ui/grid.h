// The grid: a table view over a DataControl offering what the handlers use.
//
// Grid row 0 is the header row; data rows count from 1. Column 0 is the
// first result column (there is no row-header column). Widths are in twips
// (1/1440 inch; 15 twips make a pixel at 96 dpi).
#pragma once

#include <QColor>
#include <QHash>
#include <QTableView>

namespace data {
class DataControl;
}

class Grid : public QTableView {
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);

    void setDataControl(data::DataControl* control);
    data::DataControl* dataControl() const { return control_; }

    // Runs the data control's record source again: every highlight is
    // dropped, the current row stays (or moves to the last row when the list
    // got shorter). Throws data::DbError.
    void refresh();
    // While the grid's page is not showing, its list lets go of its reading
    // (see DataControl::release); resume() runs it again when the page shows,
    // keeping the current row.
    // True when the list was reading and now is not.
    bool release();
    void resume();
    // Reads on after a release, when nothing was written in between (see
    // DataControl::readOn): highlights and rows stay.
    void readOn();

    void setColWidth(int column, int twips);
    int colWidth(int column) const;

    // The current cell; Row() is 0 when no data row is current.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int column);
    // The first row shown whole; setTopRow scrolls so that `row` is it.
    int TopRow() const;
    void setTopRow(int row);
    // Number of rows including the header row; reads the whole list.
    int Rows();
    int Cols() const;

    // Row 0 gives the column names. Rows beyond what was read so far are
    // fetched on demand.
    QString TextMatrix(int row, int column) const;
    // Fills the current cell.
    void setCellBackColor(const QColor& color);
    // The highlight of a picked row: every cell of the current row in
    // blue-green (red 0, green 128, blue 192); the current column is 0 after.
    void highlightCurrentRow();
    static inline const QColor kHighlight {0, 128, 192};
    QColor cellBackColor(int row, int column) const;

signals:
    // A click on a data row, emitted once the clicked row is current.
    void Click();
    // The list stopped before its end: `rows` data rows show, the rest could
    // not be read, for `reason`. Emitted from the event loop once the reading
    // that failed is over, so that telling the user never interrupts the
    // view in the middle of its scrolling or painting.
    void readStopped(int rows, const QString& reason);
    void GotFocus();
    void LostFocus();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void moveCurrent(int row, int column);
    // The rows the view shows whole.
    int pageRows() const;
    // Page Down (+1) or Page Up (-1): the view and the current row move by
    // one page, each as far as the list lets it.
    void page(int direction);

    data::DataControl* control_ = nullptr;
    int col_ = 0;
    QHash<int, int> twips_;  // widths as set, in twips
};
