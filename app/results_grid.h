// The main window's results table: a two-column owner-drawn table with fixed rows and column, whole-row scrolling,
// mouse range selection over rows and clicks on fixed cells reported to the window.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>

#include <algorithm>
#include <functional>

#include "app/results_grid_accessible.h"

class QPainter;

class ResultsGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    void setRowCount(int rows);
    int rowCount() const { return rowCount_; }
    int fixedRows() const { return 2; }
    // The second column takes what the table is wider than its default 1020 pixels.
    int colWidth(int col) const { return col == 0 ? 23 : 993 + std::max(0, width() - 1020); }
    int rowHeight(int /*row*/) const { return 30; }
    // The first scrolled row shown below the fixed rows.
    int topRow() const;

    // The cell's rectangle in viewport coordinates; empty when it is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point: false outside every cell.
    bool cellAt(const QPoint& pos, int& col, int& row) const;

    int currentRow() const { return currentRow_; }
    // Makes a scrolled row current (scrolled into view) and reports it; -1 clears it quietly.
    void setCurrentRow(int row);
    int selectionTop() const { return selTop_; }
    int selectionBottom() const { return selBottom_; }

    // The window paints every cell; the background is already filled.
    std::function<void(QPainter&, int col, int row, const QRect&)> drawCell;

    // What assistive tools read as the table's rows, columns and cells (results_grid_accessible).
    ResultsTableSource tableSource;

    // The cells' backgrounds are the palette's (Button for fixed cells, Base for the others),
    // read at every paint so a change of the desktop's palette shows at once.
    QColor lineColor;

signals:
    // A cell of a scrolled row became current by mouse or keyboard.
    void cellSelected(int col, int row);
    // Pressed and released on the same fixed cell.
    void fixedCellClicked(int col, int row);
    // A mouse button went up; top/bottom are the rows this press selected (-1 when it began on
    // a fixed cell).
    void mouseReleased(int top, int bottom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int visibleScrolledRows() const;
    void updateScrollRange();
    void scrollToShow(int row);
    int rowTop(int row) const;  // -1 when not shown
    void moveCurrent(int row);

    int rowCount_ = 2;
    int currentRow_ = -1;
    int selTop_ = -1;
    int selBottom_ = -1;
    int anchor_ = -1;
    bool dragging_ = false;
    int pressCol_ = -1;
    int pressRow_ = -1;
    bool pressFixed_ = false;
};
