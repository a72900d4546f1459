#include "ui/grid.h"

#include "data/datacontrol.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

}  // namespace

Grid::Grid(QWidget* parent) : QTableView(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void Grid::setDataControl(data::DataControl* control)
{
    if (control_) {
        disconnect(control_, &data::DataControl::readFailed, this, &Grid::readStopped);
    }
    control_ = control;
    setModel(control);
    if (control_) {
        connect(control_, &data::DataControl::readFailed, this, &Grid::readStopped, Qt::QueuedConnection);
    }
}

void Grid::refresh()
{
    const int row = Row();
    const int column = Col();
    // Widths survive the reset: they belong to the grid, not to the query.
    QList<int> widths;
    for (int c = 0; c < horizontalHeader()->count(); ++c) {
        widths << columnWidth(c);
    }
    try {
        control_->Refresh();
    } catch (...) {
        for (int c = 0; c < widths.size(); ++c) {
            setColumnWidth(c, widths[c]);
        }
        throw;
    }
    for (int c = 0; c < widths.size() && c < horizontalHeader()->count(); ++c) {
        setColumnWidth(c, widths[c]);
    }
    if (control_->rowCount() == 0) {
        setCurrentIndex({});
        return;
    }
    int target = qMax(row, 1);
    if (!control_->ensureFetched(target - 1)) {
        target = control_->rowCount();
    }
    moveCurrent(target, qBound(0, column, qMax(0, control_->columnCount() - 1)));
}

bool Grid::release()
{
    return control_ && control_->release();
}

void Grid::resume()
{
    if (control_ && control_->isReleased()) {
        refresh();
    }
}

void Grid::readOn()
{
    if (control_) {
        control_->readOn();
    }
}

void Grid::setColWidth(int column, int twips)
{
    setColumnWidth(column, twipsToPixels(twips));
    twips_.insert(column, twips);
}

int Grid::colWidth(int column) const
{
    // The width as it was set, while the column still has it; pixels do not
    // hold every twips value.
    const int pixels = columnWidth(column);
    const auto set = twips_.constFind(column);
    return set != twips_.constEnd() && twipsToPixels(*set) == pixels ? *set : pixels * 15;
}

int Grid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void Grid::setRow(int row)
{
    moveCurrent(row, Col());
}

int Grid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : col_;
}

void Grid::setCol(int column)
{
    col_ = column;
    if (Row() > 0) {
        moveCurrent(Row(), column);
    }
}

int Grid::TopRow() const
{
    const int first = rowAt(0);
    return first < 0 ? 0 : first + 1;
}

void Grid::setTopRow(int row)
{
    if (!control_ || row < 1 || !control_->ensureFetched(row - 1)) {
        return;
    }
    verticalScrollBar()->setValue(row - 1);
}

int Grid::Rows()
{
    if (!control_) {
        return 1;
    }
    control_->fetchAll();
    return control_->rowCount() + 1;
}

int Grid::Cols() const
{
    return control_ ? control_->columnCount() : 0;
}

QString Grid::TextMatrix(int row, int column) const
{
    if (!control_) {
        return {};
    }
    if (row == 0) {
        const QStringList names = control_->columnNames();
        return column >= 0 && column < names.size() ? names[column] : QString();
    }
    return control_->text(row - 1, column);
}

void Grid::setCellBackColor(const QColor& color)
{
    if (control_ && Row() > 0) {
        control_->setCellColor(Row() - 1, Col(), color);
    }
}

void Grid::highlightCurrentRow()
{
    for (int c = 0; c < Cols(); ++c) {
        setCol(c);
        setCellBackColor(kHighlight);
    }
    setCol(0);
}

QColor Grid::cellBackColor(int row, int column) const
{
    return control_ && row > 0 ? control_->cellColor(row - 1, column) : QColor();
}

void Grid::moveCurrent(int row, int column)
{
    col_ = column;
    if (!control_ || row < 1 || !control_->ensureFetched(row - 1)) {
        return;
    }
    setCurrentIndex(control_->index(row - 1, qMax(0, column)));
}

void Grid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex clicked = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && clicked.isValid()) {
        col_ = clicked.column();
        setCurrentIndex(clicked);
        emit Click();
    }
}

void Grid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    emit GotFocus();
}

void Grid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    emit LostFocus();
}

void Grid::wheelEvent(QWheelEvent* event)
{
    // The grid never scrolls with the wheel by itself; while it has the focus
    // the window's wheel filter turns single notches into page keys.
    event->ignore();
}
