// The owner-drawn results table widget.
#include "app/results_grid.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Draws a two-column table whose scroll bar counts whole rows, and turns mouse and keyboard input
// into a current row and a selected range. rowTop decides which rows are shown and where;
// cellRect, hit testing and painting build on it, so they agree on the layout. Presses on scrolled
// rows and navigation keys go through moveCurrent, which collapses the selection to one row,
// scrolls to it and emits cellSelected. A drag then stretches the range between the anchor and the
// pointer, and the release reports it.
constexpr int kLine = 1;  // grid line after every cell
}

ResultsGrid::ResultsGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    lineColor = QColor(160, 160, 160);
}

void ResultsGrid::setRowCount(int rows) {
    // The fixed rows remain even when fewer rows are asked for, so rowCount_ never drops below
    // fixedRows().
    rowCount_ = std::max(rows, fixedRows());
    // Assistive tools read the rows anew.
    QAccessibleTableModelChangeEvent changed(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&changed);
    // A current row past the new end is cleared without cellSelected, so the caller hears nothing
    // of it. The range shrinks to the current row and a running drag ends, since its anchor may no
    // longer exist.
    if (currentRow_ >= rowCount_) currentRow_ = -1;
    selTop_ = selBottom_ = anchor_ = currentRow_;
    dragging_ = false;
    updateScrollRange();
    viewport()->update();
}

int ResultsGrid::topRow() const { return fixedRows() + verticalScrollBar()->value(); }

int ResultsGrid::visibleScrolledRows() const {
    const int pitch = rowHeight(0) + kLine;
    // Counts only rows that fit whole, at least one so that paging still moves in a tiny window.
    // With a pitch of 31, a viewport 400 high gives (400 - 62) / 31 = 10.
    return std::max(1, (viewport()->height() - fixedRows() * pitch) / pitch);
}

void ResultsGrid::updateScrollRange() {
    const int scrolled = rowCount_ - fixedRows();
    // The bar's value is the number of scrolled rows hidden above. 50 rows with 10 visible give 48
    // - 10 = 38, which puts the last row at the bottom.
    verticalScrollBar()->setRange(0, std::max(0, scrolled - visibleScrolledRows()));
    verticalScrollBar()->setPageStep(visibleScrolledRows());
}

int ResultsGrid::rowTop(int row) const {
    const int pitch = rowHeight(0) + kLine;
    if (row < 0 || row >= rowCount_) return -1;
    if (row < fixedRows()) return row * pitch;
    if (row < topRow()) return -1;
    const int y = (fixedRows() + row - topRow()) * pitch;
    // A row cut off by the lower edge still counts as shown, so it is painted and can be clicked.
    return y < viewport()->height() ? y : -1;
}

QRect ResultsGrid::cellRect(int col, int row) const {
    const int y = rowTop(row);
    if (y < 0 || col < 0 || col > 1) return {};
    const int x = col == 0 ? 0 : colWidth(0) + kLine;
    return QRect(x, y, colWidth(col), rowHeight(row));
}

bool ResultsGrid::cellAt(const QPoint& pos, int& col, int& row) const {
    // Hidden rows have an empty rectangle and never match. A point on a grid line belongs to no
    // cell, and col and row are then left as the caller set them.
    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < 2; ++c) {
            if (cellRect(c, r).contains(pos)) {
                col = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

void ResultsGrid::scrollToShow(int row) {
    if (row < fixedRows()) return;
    // This is the bar value that would put the row directly under the fixed rows. With 10 visible
    // rows and the bar at 0, row 14 gives 12, so the bar moves to 12 - 10 + 1 = 3 and rows 5 to 14
    // show.
    const int first = row - fixedRows();
    QScrollBar* bar = verticalScrollBar();
    if (first < bar->value()) bar->setValue(first);
    else if (first >= bar->value() + visibleScrolledRows()) bar->setValue(first - visibleScrolledRows() + 1);
}

void ResultsGrid::setCurrentRow(int row) {
    if (row < fixedRows() || row >= rowCount_) {
        currentRow_ = selTop_ = selBottom_ = anchor_ = -1;
        viewport()->update();
        return;
    }
    moveCurrent(row);
}

void ResultsGrid::moveCurrent(int row) {
    currentRow_ = selTop_ = selBottom_ = anchor_ = row;
    scrollToShow(row);
    emit cellSelected(1, row);
    viewport()->update();
}

void ResultsGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QColor normalColor = palette().color(QPalette::Base);
    const QColor fixedColor = palette().color(QPalette::Button);
    painter.fillRect(viewport()->rect(), normalColor);
    const int pitch = rowHeight(0) + kLine;
    const int width = colWidth(0) + colWidth(1) + 2 * kLine;
    for (int row = 0; row < rowCount_; ++row) {
        const int y = rowTop(row);
        if (y < 0) continue;
        // The whole pitch is filled with the line colour first; the cells painted over it leave
        // one pixel free at their right and bottom, and those pixels are the grid lines.
        painter.fillRect(QRect(0, y, width, pitch), lineColor);
        for (int col = 0; col < 2; ++col) {
            const QRect cell = cellRect(col, row);
            const bool fixed = col == 0 || row < fixedRows();
            painter.fillRect(cell, fixed ? fixedColor : normalColor);
            if (drawCell) {
                // The clip and any painter settings changed by drawCell end with this cell.
                painter.save();
                painter.setClipRect(cell);
                drawCell(painter, col, row, cell);
                painter.restore();
            }
        }
    }
}

void ResultsGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// The bar moves in rows, not pixels, and the fixed rows stay in place, so everything is repainted
// instead of shifted.
void ResultsGrid::scrollContentsBy(int, int) { viewport()->update(); }

void ResultsGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    int col = -1, row = -1;
    dragging_ = false;
    pressFixed_ = false;
    pressCol_ = pressRow_ = -1;
    if (event->button() != Qt::LeftButton || !cellAt(event->position().toPoint(), col, row)) return;
    pressCol_ = col;
    pressRow_ = row;
    // A fixed cell neither becomes current nor starts a drag. It is only remembered, for the
    // release to compare with.
    if (col == 0 || row < fixedRows()) {
        pressFixed_ = true;
        return;
    }
    moveCurrent(row);
    dragging_ = true;
}

void ResultsGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint pos = event->position().toPoint();
    const int pitch = rowHeight(0) + kLine;
    int row;
    if (pos.y() < fixedRows() * pitch) {
        // Above the scrolled rows, each move event scrolls back by one row; below them, the other
        // branch scrolls forward by one. topRow() is read again after the bar has moved.
        if (topRow() > fixedRows()) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        row = topRow();
    } else {
        row = topRow() + (pos.y() - fixedRows() * pitch) / pitch;
        if (row >= topRow() + visibleScrolledRows()) {
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
            row = topRow() + visibleScrolledRows() - 1;
        }
    }
    // The pointer may be below the last row of a short table. The bounds are in order because a
    // drag starts only on a scrolled row and setRowCount ends it. currentRow_ stays where the
    // press put it.
    row = std::clamp(row, fixedRows(), rowCount_ - 1);
    selTop_ = std::min(anchor_, row);
    selBottom_ = std::max(anchor_, row);
    viewport()->update();
}

void ResultsGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    int col = -1, row = -1;
    if (pressFixed_) {
        pressFixed_ = false;
        if (cellAt(event->position().toPoint(), col, row) && col == pressCol_ && row == pressRow_)
            emit fixedCellClicked(col, row);
        emit mouseReleased(-1, -1);
        return;
    }
    // The flag is cleared before the signal, so a slot already finds the drag finished.
    const bool wasDragging = dragging_;
    dragging_ = false;
    emit mouseReleased(wasDragging ? selTop_ : -1, wasDragging ? selBottom_ : -1);
}

void ResultsGrid::keyPressEvent(QKeyEvent* event) {
    // Without scrolled rows, first would exceed last and the clamp below would have no valid
    // range.
    if (rowCount_ <= fixedRows()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int first = fixedRows();
    const int last = rowCount_ - 1;
    const int current = currentRow_ < 0 ? first : currentRow_;
    int target;
    switch (event->key()) {
    case Qt::Key_Up: target = current - 1; break;
    case Qt::Key_Down: target = current + 1; break;
    case Qt::Key_PageUp: target = current - visibleScrolledRows(); break;
    case Qt::Key_PageDown: target = current + visibleScrolledRows(); break;
    case Qt::Key_Home: target = first; break;
    case Qt::Key_End: target = last; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    target = std::clamp(target, first, last);
    // At either end of the table the clamped target equals the current row, so repeated keys do
    // not emit cellSelected again.
    if (target != currentRow_) moveCurrent(target);
}
