#include "ui/grid.h"

#include "data/datacontrol.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

namespace {

int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

// The cells' text stands 2 pixels from the cell's edges, where Qt's styles
// leave 3: the narrowest price column (600 twips, 40 pixels) then holds a
// price such as 25.80 whole.
class CellStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    static constexpr int kTextMargin = 2;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // The item views' text margin is this metric plus one.
        if (metric == PM_FocusFrameHMargin) {
            return kTextMargin - 1;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style for every grid, made on the application's own style and living
// as long as the application.
QStyle* cellStyle()
{
    static QPointer<CellStyle> style;
    if (!style) {
        style = new CellStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

Grid::Grid(QWidget* parent) : QTableView(parent)
{
    setStyle(cellStyle());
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
    // The view scrolls by whole rows, so the scroll position names the first
    // row shown whole; at the end of a list Qt lines the last row up with the
    // bottom edge, and the row above the first whole one shows only in part.
    if (!control_ || control_->rowCount() == 0) {
        return 0;
    }
    return verticalScrollBar()->value() + 1;
}

void Grid::setTopRow(int row)
{
    if (!control_ || row < 1 || !control_->ensureFetched(row - 1)) {
        return;
    }
    // The view scrolls no further than its last screen: the rows below the
    // new top row are read first, and the scroll bar told of them.
    control_->ensureFetched(row - 1 + pageRows());
    updateGeometries();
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

int Grid::pageRows() const
{
    return qMax(1, viewport()->height() / verticalHeader()->defaultSectionSize());
}

void Grid::page(int direction)
{
    if (!control_ || control_->rowCount() == 0) {
        return;
    }
    const int rows = pageRows();
    const int top = TopRow();
    const int row = Row() > 0 ? Row() : top;
    const int wantedTop = top + direction * rows;
    const int wantedRow = row + direction * rows;
    // Read far enough to know whether a whole page follows the new top row.
    control_->ensureFetched(qMax(wantedTop + rows - 1, wantedRow) - 1);
    updateGeometries();
    const int last = control_->rowCount();
    // The current row stays where it was on the screen, unless the view is at
    // an end and the row can still move.
    verticalScrollBar()->setValue(qBound(1, wantedTop, qMax(1, last - rows + 1)) - 1);
    moveCurrent(qBound(1, wantedRow, last), Col());
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    // Qt's own Page keys move the current row to the far edge of the view and
    // scroll only when it would leave it, so the first press moves the list
    // hardly at all; here every press moves it a page.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp)) {
        page(event->key() == Qt::Key_PageDown ? 1 : -1);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Grid::wheelEvent(QWheelEvent* event)
{
    // The grid never scrolls with the wheel by itself; while it has the focus
    // the window's wheel filter turns single notches into page keys.
    event->ignore();
}
