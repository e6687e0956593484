// MainWindow's results table and chart strip: cell drawing, selection, marks, the check boxes,
// expanding the table and the panel's buttons.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>

#include "app/grid_text.h"
#include "lang/mnemonic.h"
#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"
#include "measure/ui/save_as_dialog.h"
#include "measure/ui/csv_export_dialog.h"
#include "measure/ui/criteria_dialog.h"

using vq::ToQString;

// The check box itself holds the state. rowItems reads it afresh for each row it builds, so
// switching it needs a repaint but no recalculation of the set.
bool MainWindow::ratingSwitch() const { return ratingSwitchBox->isChecked(); }

// Takes a grid row with the fixed rows counted in, so record 0 sits at row kGridFixedRows. A fixed
// row, or one past the count or the records held, gives an empty list, which callers must expect.
// Drawing and the screen reader's words both come from here, so they agree.
std::vector<vq::RowItem> MainWindow::rowItems(int row) const {
    const int i = row - vq::kGridFixedRows;
    if (i < 0 || i >= set.count || i >= static_cast<int>(set.records.size())) return {};
    return vq::ResultRowItems(set.records[static_cast<std::size_t>(i)], wv, ratingSwitch(),
                              text("Form1_Good_Caption"), text("Form1_Wrong_Caption"));
}

// Cuts the titles out of the single heading string by position: a column's left edge divided by
// the character width is its first character, and the next column's edge ends it. With edges at 80
// and 160 and a width of 8, the title would be characters 10 to 19. The last column runs to the
// end of the string.
QStringList MainWindow::columnTitles() const {
    const std::u16string head = vq::FormatWithoutArguments(text("Form1_Table_Head_Caption"));
    const vq::RowLayout layout = vq::GridRowLayout();
    const int columns = static_cast<int>(std::size(layout.x));
    QStringList titles;
    for (int k = 0; k < columns; ++k) {
        const std::size_t from = static_cast<std::size_t>(layout.x[k] / vq::kGridCharWidth);
        const std::size_t to = k + 1 < columns ? static_cast<std::size_t>(layout.x[k + 1] / vq::kGridCharWidth) : head.size();
        // A translated heading may be shorter than the layout, and substr throws when its start
        // lies past the end, so such a column gets an empty title.
        QString title = from < head.size() ? ToQString(head.substr(from, to - from)).trimmed() : QString();
        if (title.isEmpty() && k == 1) title = ToQString(vq::WithoutMnemonic(text("Form1_Rate_It_Caption")));
        titles << title;
    }
    return titles;
}

// The chart's words for a screen reader: the result's phases on both channels and its rating.
void MainWindow::describeChart(int row) {
    QString words;
    const QStringList titles = columnTitles();
    const std::vector<vq::RowItem> items = rowItems(row);
    const vq::RowLayout layout = vq::GridRowLayout();
    for (int line = 1; line <= 2 && !items.empty(); ++line) {
        QStringList phases;
        // Items carry no column number; they are matched by their exact x in the layout. A phase
        // placed at any other x would be left out of the words.
        for (int k = 6; k <= 9; ++k)  // A, B, C, D
            for (const vq::RowItem& item : items)
                if (item.line == line && item.x == layout.x[k])
                    phases << titles[k] + QLatin1Char(' ') + ToQString(item.text).trimmed() +
                                  (item.red ? QStringLiteral(" !") : QString());
        if (!words.isEmpty()) words += QStringLiteral("; ");
        words += titles[2] + QLatin1Char(' ') + QString::number(line) + QStringLiteral(": ") + phases.join(QStringLiteral(", "));
    }
    for (const vq::RowItem& item : items)
        if (item.ratingWord && !ToQString(item.text).trimmed().isEmpty()) words += QStringLiteral("; ") + ToQString(item.text).trimmed();
    // Put in front last because it relies on the first item being the record's number; an empty
    // row has no first item to read.
    if (!items.empty()) words.prepend(ToQString(vq::WithoutMnemonic(text("Form1_No_Caption"))) + QLatin1Char(' ') +
                                      ToQString(items.front().text).trimmed() + QStringLiteral(": "));
    if (chartView->accessibleDescription() != words) chartView->setAccessibleDescription(words);
}

// Call this after changing the selection, the marks or the rating: it schedules the repaint and
// brings the spoken description in line. With no row selected the table's description becomes
// empty.
void MainWindow::redrawGrid() {
    resultsGrid->viewport()->update();
    // A screen reader hears the selected row as the table shows it, with its mark.
    QString spoken;
    if (selectedRow_ >= vq::kGridFixedRows && selectedRow_ - vq::kGridFixedRows < set.count) {
        const std::size_t i = static_cast<std::size_t>(selectedRow_ - vq::kGridFixedRows);
        spoken = ToQString(vq::SpokenRowText(rowItems(selectedRow_)));
        describeChart(selectedRow_);
        if (i < set.marked.size() && set.marked[i]) spoken += QStringLiteral(" [x]");
    }
    // Many handlers end in a redraw, so the comparison keeps an unchanged row from being announced
    // again.
    if (spoken != resultsGrid->accessibleDescription()) {
        resultsGrid->setAccessibleDescription(spoken);
        QAccessibleEvent changed(resultsGrid, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void MainWindow::drawGridCell(QPainter& painter, int col, int row, const QRect& rect) {
    const int L = rect.left();
    const int T = rect.top();
    const vq::GridColours colours = vq::GridColoursOf(resultsGrid->palette());
    if (row == 0 && col == 1) {
        vq::DrawGridText(painter, L, T + 10, vq::FormatWithoutArguments(text("Form1_Table_Head_Caption")),
                         colours.headText);
    } else if (row == 1 && col == 1) {
        vq::DrawGridText(painter, L, T + 10, vq::CriteriaRowText(text("Form1_Criteria_Caption"), wv), colours.criteria);
    } else if (row == 0 && col == 0) {
        const int icon = expandState_ == vq::ExpandState::Collapsed  ? vq::kBitmapCollapsed
                         : expandState_ == vq::ExpandState::Expanded ? vq::kBitmapExpanded
                                                                     : vq::kBitmapNotExpandable;
        // Without loaded bitmaps the cell stays blank, but clicks on it still work, as they depend
        // on the cell's position alone.
        if (bitmaps_.loaded()) painter.drawPixmap(L, T + 8, bitmaps_[icon]);
    } else if (row >= vq::kGridFixedRows) {
        const std::size_t i = static_cast<std::size_t>(row - vq::kGridFixedRows);
        if (col == 0) {
            // A mark list shorter than the set counts as unmarked for the remaining rows.
            const bool marked = i < set.marked.size() && set.marked[i];
            if (bitmaps_.loaded()) painter.drawPixmap(L, T + 8, bitmaps_[marked ? vq::kBitmapTicked : vq::kBitmapEmpty]);
        } else {
            const bool selected = row == selectedRow_;
            // The background goes first, or it would cover the text. Column 0 keeps its normal
            // look in a selected row.
            if (selected) painter.fillRect(rect, colours.selectedBackground);
            vq::DrawRowItems(painter, L, T, rowItems(row), selected ? colours.selectedText : colours.text,
                             selected ? colours.selectedFailing : colours.failing);
        }
    }
}

// Takes a record index counted from 0, not a grid row. The drawing goes into chartImage, and the
// view is then asked to repaint.
void MainWindow::drawRecordChart(int index) {
    vq::DrawRecordChart(chartImage, set, index, text("Form1_No_Caption"), font());
    chartView->update();
}

void MainWindow::updateMarkCounter() { markCounterLabel->setText(QString::fromStdString(vq::MarkCounterText(set))); }

// Fixed rows and rows past the set leave the selection as it was.
void MainWindow::onRowSelected(int /*col*/, int row) {
    if (row < vq::kGridFixedRows || row - vq::kGridFixedRows >= set.count) return;
    selectedRow_ = row;
    // While this flag bit is set the chart image is left alone, though the selection still moves.
    if (!(lastLiveSampleFlags & 0x80)) drawRecordChart(row - vq::kGridFixedRows);
    redrawGrid();
}

void MainWindow::onFixedCellClicked(int col, int row) {
    if (col == 0 && row == 0) {
        // When every record fits within the current limit there is nothing to expand, so the click
        // is ignored.
        if (set.count <= fittedRowLimit()) return;
        const bool expand = expandState_ == vq::ExpandState::Collapsed;
        const vq::GridGeometry g = vq::FittedGridGeometry(resultsGrid->rowHeight(0), set.count, visibleRowLimit_,
                                                          rowChange_, expand, chartStrip->y(), chartStrip->height());
        expandState_ = expand ? vq::ExpandState::Expanded : vq::ExpandState::Collapsed;
        resultsGrid->setGeometry(resultsGrid->x(), g.top, resultsGrid->width(), g.height);
        // The panel keeps its collapsed layout, so the expanded table can overlap other controls
        // and has to be in front of them.
        resultsGrid->raise();
        redrawGrid();
        return;
    }
    if (col == 0 && row >= vq::kGridFixedRows) {
        // The range includes both ends, so the same index twice flips one record.
        vq::FlipMarks(set, row - vq::kGridFixedRows, row - vq::kGridFixedRows);
        redrawGrid();
    }
    updateMarkCounter();
}

// The geometry depends on set.count, so showSetFile calls this before it releases the old set.
void MainWindow::collapseGrid() {
    if (expandState_ != vq::ExpandState::Expanded) return;
    const vq::GridGeometry g = vq::FittedGridGeometry(resultsGrid->rowHeight(0), set.count, visibleRowLimit_,
                                                      rowChange_, false, chartStrip->y(), chartStrip->height());
    resultsGrid->setGeometry(resultsGrid->x(), g.top, resultsGrid->width(), g.height);
    expandState_ = vq::ExpandState::Collapsed;
    redrawGrid();
}

// A range of one row is ignored, as is one that starts in the fixed rows. A range from
// kGridFixedRows + 2 to kGridFixedRows + 5 flips records 2 to 5, four marks.
void MainWindow::onRowRangeSelected(int top, int bottom) {
    if (top >= vq::kGridFixedRows && bottom > top) {
        vq::FlipMarks(set, top - vq::kGridFixedRows, bottom - vq::kGridFixedRows);
        updateMarkCounter();
        redrawGrid();
    }
}

void MainWindow::onMarkAll() {
    vq::SetAllMarks(set, markAllBox->isChecked());
    {
        // With signals blocked, clearing these boxes cannot run their handlers, which would take
        // marks off again. The inner braces end the blocking before the redraw.
        const QSignalBlocker good(markGoodBox);
        const QSignalBlocker wrong(markWrongBox);
        markGoodBox->setChecked(false);
        markWrongBox->setChecked(false);
    }
    updateMarkCounter();
    redrawGrid();
}

// Only the "all" box is cleared, so good and wrong can be ticked together, each governing the
// marks of its own rating.
void MainWindow::onMarkGood() {
    vq::SetMarksOfRating(set, true, markGoodBox->isChecked());
    {
        const QSignalBlocker all(markAllBox);
        markAllBox->setChecked(false);
    }
    updateMarkCounter();
    redrawGrid();
}

void MainWindow::onMarkWrong() {
    vq::SetMarksOfRating(set, false, markWrongBox->isChecked());
    {
        const QSignalBlocker all(markAllBox);
        markAllBox->setChecked(false);
    }
    updateMarkCounter();
    redrawGrid();
}

// Changes only whether the two boxes can be used; their ticks and the marks already set stay.
void MainWindow::onRatingSwitched() {
    markGoodBox->setEnabled(ratingSwitchBox->isChecked());
    markWrongBox->setEnabled(ratingSwitchBox->isChecked());
    redrawGrid();
}

void MainWindow::onSaveAs() {
    vq::SaveAsDialog window(set, captions, prompts_, this);
    showModalAtOffset(window);
}

// The rating switch is passed as its value at opening.
void MainWindow::onExport() {
    vq::CsvExportDialog window(set, ratingSwitch(), wv, captions, prompts_, this);
    showModalAtOffset(window);
}

void MainWindow::onCriteria() {
    // The callback lets the dialog refresh the table behind it while still open; the redraw reads
    // wv again for the criteria row and the ratings.
    vq::CriteriaDialog window(wv, set, captions, prompts_, [this] { redrawGrid(); }, this);
    showModalAtOffset(window);
}
