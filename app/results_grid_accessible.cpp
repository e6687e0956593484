// The results table's interface for assistive tools.
#include "app/results_grid_accessible.h"

#include <QAccessibleTableCellInterface>

#include "app/results_grid.h"

#include <iterator>

namespace {

// Where each column's items stand in a result's lines (the table's 8-pixel layout).
const std::vector<int>& ColumnOffsets() {
    // Built on the first call and then kept. Columns(), cellText and cellRect all index this one
    // list, so a column number means the same in each.
    static const std::vector<int> offsets = [] {
        const vq::RowLayout layout = vq::GridRowLayout();
        return std::vector<int>(std::begin(layout.x), std::end(layout.x));
    }();
    return offsets;
}

// One cell or column header as a child of the table. It stores only its place and asks the table
// for text, rectangle and selection on each call, so it holds no copy that could go stale. row_
// counts results from 0, not grid rows, and -1 marks a header. The table pointer is not owned; the
// table deletes its cells.
class CellInterface : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellInterface(ResultsGridAccessible* table, int row, int column) : table_(table), row_(row), column_(column) {}

    // A header's row of -1 is below any row count, so it stays valid as long as the table does,
    // even with no results.
    bool isValid() const override { return table_->isValid() && row_ < table_->rowCount(); }
    // No QObject stands behind a cell, so Qt cannot find its interface through one; item()
    // registers it and keeps the id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_->window(); }
    QAccessibleInterface* parent() const override { return table_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name && t != QAccessible::Value) return {};
        return row_ < 0 ? table_->headerText(column_) : table_->cellText(row_, column_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return table_->cellRect(row_, column_); }
    QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (row_ >= 0) {
            s.selectable = true;
            s.selected = table_->rowSelected(row_);
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only result cells offer the cell interface. The cast matters because the result is a
        // void pointer: it must point at this base, which is not where the object's first base
        // lies.
        return type == QAccessible::TableCellInterface && row_ >= 0 ? static_cast<QAccessibleTableCellInterface*>(this)
                                                                    : nullptr;
    }

    bool isSelected() const override { return table_->rowSelected(row_); }
    // The table's first Columns() children are the headers, so the column number is also the child
    // index.
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {table_->child(column_)}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return table_; }

private:
    ResultsGridAccessible* table_;
    int row_;
    int column_;
};

QString Trimmed(const std::u16string& text) { return QString::fromStdU16String(text).trimmed(); }

}  // namespace

ResultsGridAccessible::ResultsGridAccessible(ResultsGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

ResultsGridAccessible::~ResultsGridAccessible() {
    // The table owns its cells through their registered ids. Deleting by id also takes them out of
    // Qt's registry.
    for (const auto& [place, id] : items_) QAccessible::deleteAccessibleInterface(id);
}

ResultsGrid* ResultsGridAccessible::grid() const { return static_cast<ResultsGrid*>(widget()); }

int ResultsGridAccessible::Columns() { return static_cast<int>(ColumnOffsets().size()); }

int ResultsGridAccessible::rowCount() const {
    const ResultsTableSource& s = grid()->tableSource;
    // The source's functions may be unset; the table then reads as having no results.
    return s.resultCount ? s.resultCount() : 0;
}

QString ResultsGridAccessible::headerText(int column) const {
    const ResultsTableSource& s = grid()->tableSource;
    const QStringList titles = s.columnTitles ? s.columnTitles() : QStringList();
    return column >= 0 && column < titles.size() ? titles[column] : QString();
}

QString ResultsGridAccessible::cellText(int row, int column) const {
    const ResultsTableSource& s = grid()->tableSource;
    if (row < 0 || row >= rowCount() || column < 0 || column >= Columns() || !s.items) return {};
    const int x = ColumnOffsets()[static_cast<std::size_t>(column)];
    QStringList parts;
    for (const vq::RowItem& item : s.items(row)) {
        // The exact offset ties an item to its column, so an item standing anywhere else is read
        // in no cell. Several items at one offset are joined: "12" and a red "15" become "12 / 15
        // !".
        if (item.x != x) continue;
        QString part = Trimmed(item.text);
        if (part.isEmpty()) continue;
        if (item.red) part += QStringLiteral(" !");  // fails its limit (red and underlined on screen)
        parts << part;
    }
    QString text = parts.join(QStringLiteral(" / "));
    if (column == 0 && s.marked && s.marked(row)) text += QStringLiteral(" [x]");
    return text;
}

QRect ResultsGridAccessible::cellRect(int row, int column) const {
    ResultsGrid* g = grid();
    // The headers use the grid's top row, and result 0 is grid row 2, after the fixed rows.
    const int gridRow = row < 0 ? 0 : row + g->fixedRows();
    // All accessible columns are slices of the grid's second column. A row scrolled out of view
    // gives an empty rectangle.
    const QRect cell = g->cellRect(1, gridRow);
    if (cell.isEmpty()) return {};
    const std::vector<int>& at = ColumnOffsets();
    const int left = at[static_cast<std::size_t>(column)];
    // A column reaches to the start of the next one, the last to the cell's right edge. The column
    // must be within 0 to Columns() - 1, as it is for cells made by item(), because it is not
    // checked here.
    const int right = column + 1 < Columns() ? at[static_cast<std::size_t>(column) + 1] : cell.width();
    const QRect local(cell.left() + left, cell.top(), right - left, cell.height());
    // Qt expects accessible rectangles in screen coordinates, while the grid answers in viewport
    // ones.
    return QRect(g->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// Only the current row counts as selected; a range dragged with the mouse is not reported.
bool ResultsGridAccessible::rowSelected(int row) const { return row >= 0 && grid()->currentRow() == row + grid()->fixedRows(); }

QString ResultsGridAccessible::rowDescription(int row) const { return cellText(row, 0); }

QAccessibleInterface* ResultsGridAccessible::item(int row, int column) const {
    if (column < 0 || column >= Columns() || row < -1 || row >= rowCount()) return nullptr;
    const auto key = std::make_pair(row, column);
    const auto found = items_.find(key);
    // Asking again for the same place gives the same object, on which indexOfChild relies when it
    // compares pointers.
    if (found != items_.end()) return QAccessible::accessibleInterface(found->second);
    auto* made = new CellInterface(const_cast<ResultsGridAccessible*>(this), row, column);
    // Registering hands out the id by which the cell is later found and deleted.
    items_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* ResultsGridAccessible::cellAt(int row, int column) const {
    return row >= 0 ? item(row, column) : nullptr;
}

int ResultsGridAccessible::childCount() const { return Columns() * (1 + rowCount()); }

QAccessibleInterface* ResultsGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // Children run row by row, the headers first. If there were 10 columns, child 23 would be
    // result 1, column 3, and indexOfChild would reverse it: (1 + 1) * 10 + 3 = 23.
    return item(index / Columns() - 1, index % Columns());
}

int ResultsGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Searches just the cells made so far; any other interface gives -1.
    for (const auto& [place, id] : items_)
        if (QAccessible::accessibleInterface(id) == child) return (place.first + 1) * Columns() + place.second;
    return -1;
}

QAccessibleInterface* ResultsGridAccessible::childAt(int x, int y) const {
    // Takes a screen point, as cellRect returns screen rectangles. Rows out of view have empty
    // ones and cannot match.
    for (int row = -1; row < rowCount(); ++row)
        for (int column = 0; column < Columns(); ++column)
            if (cellRect(row, column).contains(x, y)) return item(row, column);
    return nullptr;
}

int ResultsGridAccessible::selectedCellCount() const { return selectedRowCount() * Columns(); }

QList<QAccessibleInterface*> ResultsGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
        for (int column = 0; column < Columns(); ++column) cells << item(row, column);
    return cells;
}

int ResultsGridAccessible::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

QList<int> ResultsGridAccessible::selectedRows() const {
    // With no current row this is -1 - 2 = -3, and a current row beyond the results also fails the
    // check, so both give an empty list.
    const int row = grid()->currentRow() - grid()->fixedRows();
    if (row >= 0 && row < rowCount()) return {row};
    return {};
}

bool ResultsGridAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return false;
    // Takes the same path as a mouse press: the row scrolls into view and cellSelected is emitted.
    grid()->setCurrentRow(row + grid()->fixedRows());
    return true;
}

void ResultsGridAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // The rows are made anew from the set: the cells made for the old ones go.
    for (const auto& [place, id] : items_) QAccessible::deleteAccessibleInterface(id);
    // Without this, item() would still find the old ids and look up interfaces that are gone.
    items_.clear();
}

void* ResultsGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Qt asks here for the table side of the object; the cast picks the right base before the type
    // is lost in the void pointer.
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

namespace {
QAccessibleInterface* MakeResultsGridAccessible(const QString& className, QObject* object) {
    // Qt offers each factory the object's class name and then those of its base classes. Returning
    // null lets it go on to the other factories.
    if (className == QLatin1String("ResultsGrid") && object && object->isWidgetType())
        return new ResultsGridAccessible(static_cast<ResultsGrid*>(object));
    return nullptr;
}
}  // namespace

void InstallResultsGridAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(MakeResultsGridAccessible);
}
