// The results table as assistive tools see it: a table with a column header for each value
// (the table head's titles), one row a result and its cells as the table shows them (both
// channels' values, "!" after a failing one, "[x]" after the number of a marked result). The
// grid is drawn by hand, so it says this itself.
#pragma once

#include <QAccessibleWidget>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include "measure/result_rows.h"

class ResultsGrid;

// What the window tells the table about its results.
struct ResultsTableSource {
    std::function<int()> resultCount;
    std::function<std::vector<vq::RowItem>(int result)> items;
    std::function<bool(int result)> marked;
    std::function<QStringList()> columnTitles;
};

class ResultsGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ResultsGridAccessible(ResultsGrid* grid);
    ~ResultsGridAccessible() override;

    // The columns: number, rating, channel, V, R, L, A, B, C, D, A+B, C+D, date and time.
    static int Columns();
    QString cellText(int row, int column) const;
    QString headerText(int column) const;
    QRect cellRect(int row, int column) const;
    bool rowSelected(int row) const;

    // QAccessibleInterface
    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override { return headerText(column); }
    QString rowDescription(int row) const override;
    int columnCount() const override { return Columns(); }
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return rowSelected(row); }
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    ResultsGrid* grid() const;

private:
    // A cell (row >= 0) or a column header (row -1), made once and kept while the table lives.
    QAccessibleInterface* item(int row, int column) const;
    mutable std::map<std::pair<int, int>, QAccessible::Id> items_;
};

// Installs the factory that gives every ResultsGrid its table interface.
void InstallResultsGridAccessibility();
