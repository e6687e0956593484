// The results panel: opening set files, the table's rows, colours and marks, expanding it, and
// the chart of the selected result.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <QImage>

#include "ui_common/record_chart.h"
#include "app/grid_text.h"
#include "app/results_grid.h"
#include "tests/ui/accessible_action.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

bool HasColour(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour) return true;
    return false;
}

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

const QRgb kGreen = qRgb(0, 128, 0);

void Mouse(ResultsGrid* grid, QEvent::Type type, int col, int row) {
    const QPoint at = grid->cellRect(col, row).center();
    ASSERT_FALSE(grid->cellRect(col, row).isEmpty()) << "row " << row << " is not shown";
    QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &event);
}

void Click(ResultsGrid* grid, int col, int row) {
    Mouse(grid, QEvent::MouseButtonPress, col, row);
    Mouse(grid, QEvent::MouseButtonRelease, col, row);
}

void Drag(ResultsGrid* grid, int fromRow, int toRow) {
    Mouse(grid, QEvent::MouseButtonPress, 1, fromRow);
    Mouse(grid, QEvent::MouseMove, 1, toRow);
    Mouse(grid, QEvent::MouseButtonRelease, 1, toRow);
}

const RowItem* ItemAt(const std::vector<RowItem>& items, int line, int x) {
    for (const RowItem& item : items)
        if (item.line == line && item.x == x) return &item;
    return nullptr;
}

TEST(OpenSet, ShowsEveryWholeSlotAndSelectsTheFirst) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("three.meas"), GoodRecords(3), 100);
    w.open("three.meas");
    MainWindow& f = *w.form;

    EXPECT_TRUE(w.prompts.shown.empty());
    ASSERT_EQ(w.prompts.openFilters.size(), 1u);
    EXPECT_EQ(w.prompts.openFilters[0], Q("Form1_Measurements_Caption") + " (*.meas)");
    // The working folder, where the sets are, not the folder of the program.
    EXPECT_EQ(w.prompts.openFolders[0], QString::fromStdString(w.dir.scratch.path()));
    EXPECT_EQ(f.set.count, 3);
    EXPECT_EQ(f.resultsGrid->rowCount(), 5);
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  0/  3"));
    EXPECT_EQ(f.chartTitleLabel->text(), Q("Form1_Opened_Caption") + " - [three.meas]");
    EXPECT_TRUE(f.resultsPanel->isVisible());
    EXPECT_TRUE(f.chartTitleLabel->isVisible());
    EXPECT_EQ(f.exitButton->text(), Q("Form1_Finish_Caption"));
    EXPECT_EQ(f.selectedRow(), 2);
    EXPECT_EQ(f.resultsGrid->height(), 30 * (2 + 3) + 15);
    EXPECT_EQ(f.exitButton->y(), f.resultsGrid->y() + f.resultsGrid->height() + 5);
    EXPECT_EQ(f.markAllBox->y(), f.exitButton->y() + 4);
    EXPECT_FALSE(f.markGoodBox->isEnabled());  // rating switch off
    // Sample 10 of the first result: channel 1 is 240 (y = 260 - 60 - 40), channel 2 is 140
    // (y = 260 - 35 - 60), drawn 4 pixels a sample.
    EXPECT_EQ(f.chartImage.pixel(40, 160), kGreen);
    EXPECT_EQ(f.chartImage.pixel(40, 165), qRgb(0, 0, 255));
    EXPECT_EQ(f.chartImage.pixel(40, 140), qRgb(255, 255, 255));
    EXPECT_EQ(f.set.records[0].good, 1);  // rated on opening

    // The selected row is yellow in the painted table.
    const QImage grid = f.resultsGrid->viewport()->grab().toImage();
    const QRect row2 = f.resultsGrid->cellRect(1, 2);
    EXPECT_EQ(grid.pixel(row2.left() + 36, row2.top() + 20), qRgb(255, 255, 0));
    const QRect row3 = f.resultsGrid->cellRect(1, 3);
    EXPECT_EQ(grid.pixel(row3.left() + 36, row3.top() + 20), qRgb(255, 255, 255));
}

// A set is read and rated on a worker: the window thread's loop runs meanwhile (here its timer
// must tick before the read may go on, so a window that waited for the read would never let it),
// the wait cursor shows, and then the set is in whole: every row, rated, the first one selected.
TEST(OpenSet, ReadOnAWorkerWhileTheWindowAnswers) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    constexpr int kResults = 3000;
    std::vector<MeasurementRecord> records = GoodRecords(kResults);
    records[kResults - 1].channel1.vacuum = 900;  // off its limit: rated wrong
    WriteSetFile(w.dir.file("big.meas"), records);

    std::atomic<bool> answered{false};
    std::atomic<bool> readOnWindowThread{true};
    const QThread* windowThread = QThread::currentThread();
    const auto readSet = f.readSetFile;
    f.readSetFile = [&](const std::string& path) {
        readOnWindowThread = QThread::currentThread() == windowThread;
        // Bounded: a window thread that never answers fails the test instead of hanging it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!answered && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return readSet(path);
    };
    bool waitCursorWhileReading = false, emptyWhileReading = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (answered) return;
        waitCursorWhileReading = QGuiApplication::overrideCursor() != nullptr &&
                                 QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        emptyWhileReading = f.set.count == 0 && f.resultsGrid->rowCount() == kGridFixedRows;
        f.repaint();  // the window paints meanwhile
        answered = true;
    });
    tick.start(0);
    w.open("big.meas");
    tick.stop();

    EXPECT_TRUE(answered);
    EXPECT_FALSE(readOnWindowThread);
    EXPECT_TRUE(waitCursorWhileReading);
    EXPECT_TRUE(emptyWhileReading);  // the old set was gone, nothing pointed at a half-read one
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(f.set.count, kResults);
    EXPECT_EQ(f.resultsGrid->rowCount(), kGridFixedRows + kResults);
    EXPECT_EQ(f.set.records[kResults - 1].number, kResults);
    EXPECT_EQ(f.set.records[0].good, 1);
    EXPECT_EQ(f.set.records[kResults - 1].good, 0);
    EXPECT_TRUE(f.set.sourceFile.isOpen());
    EXPECT_EQ(f.selectedRow(), kGridFixedRows);
    EXPECT_TRUE(HasColour(f.chartImage, f.chartImage.rect(), kGreen));
    EXPECT_TRUE(f.resultsPanel->isVisible());
}

TEST(OpenSet, CancelFailureAndEmptySet) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("a.meas"), GoodRecords(4));
    w.open("a.meas");

    // Cancelled: the shown set still draws from its file.
    w.prompts.fileAnswers.push_back(QString());
    f.onOpenSet();
    EXPECT_EQ(f.set.count, 4);
    EXPECT_TRUE(f.set.sourceFile.isOpen());
    f.chartImage.fill(Qt::white);
    f.resultsGrid->setCurrentRow(4);
    EXPECT_EQ(f.selectedRow(), 4);
    EXPECT_TRUE(HasColour(f.chartImage, f.chartImage.rect(), kGreen));
    EXPECT_TRUE(f.resultsPanel->isVisible());

    // A file that cannot be opened: the old set is gone and nothing refers to it.
    w.open("missing.meas");
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_File_Cannot_Caption") + u"\r\n" + English("File_Problem_Missing"));
    EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(f.set.count, 0);
    EXPECT_FALSE(f.set.sourceFile.isOpen());
    EXPECT_EQ(f.resultsGrid->rowCount(), 2);
    EXPECT_EQ(f.selectedRow(), -1);
    EXPECT_FALSE(f.resultsPanel->isVisible());
    EXPECT_TRUE(AllWhite(f.chartImage));

    // A folder, and a file larger than any set, in a set's place: each named as what it is.
    ASSERT_EQ(::mkdir(w.dir.file("folder.meas").c_str(), 0755), 0);
    ASSERT_EQ(::truncate((WriteSetFile(w.dir.file("huge.meas"), {}), w.dir.file("huge.meas")).c_str(),
                         static_cast<off_t>(kMaxSetFileSize + kSlotSize)), 0);
    for (const auto& [name, key] : {std::pair{"folder.meas", "File_Problem_Folder"}, std::pair{"huge.meas", "File_Problem_Too_Large"}}) {
        w.prompts.shown.clear();
        w.open(name);
        ASSERT_EQ(w.prompts.shown.size(), 1u) << name;
        EXPECT_EQ(w.prompts.shown[0].text, English("Form1_File_Cannot_Caption") + u"\r\n" + English(key)) << name;
        EXPECT_FALSE(f.resultsPanel->isVisible());
    }

    // An empty file: the head and criteria rows, no result row, a blank chart.
    WriteSetFile(w.dir.file("empty.meas"), {});
    w.open("empty.meas");
    EXPECT_TRUE(f.resultsPanel->isVisible());
    EXPECT_EQ(f.resultsGrid->rowCount(), 2);
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  0/  0"));
    EXPECT_EQ(f.selectedRow(), -1);
    EXPECT_TRUE(AllWhite(f.chartImage));
}

// Rows (of the row's 30) holding ink of the text, that is neither the background nor a grid line.
std::vector<int> InkRows(const QImage& cell) {
    std::vector<int> rows;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QColor c = cell.pixelColor(x, y);
            if (c.lightness() < 100 || (c.red() > 200 && c.green() < 100)) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

TEST(Grid, EveryRowShowsBothLinesWhole) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("two.meas"), GoodRecords(2));
    w.open("two.meas");
    MainWindow& f = *w.form;
    ResultsGrid& grid = *f.resultsGrid;
    for (const qreal density : {1.0, 1.5}) {
        SCOPED_TRACE(density);
        QImage image((QSizeF(grid.viewport()->size()) * density).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(density);
        image.fill(Qt::white);
        grid.viewport()->render(&image);
        // Row 3 (not selected, so white): both lines' ink stays off its first and last rows,
        // where the grid lines and the neighbouring rows are.
        const QRect cell = grid.cellRect(1, 3);
        const QImage row =
            image.copy(QRectF(QPointF(cell.topLeft()) * density, QSizeF(cell.size()) * density).toRect());
        const int margin = qRound(2 * density);
        const std::vector<int> ink = InkRows(row.copy(margin, 0, qRound(700 * density), row.height()));  // the values
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.front(), margin) << "line 1 starts clear of the row's top";
        EXPECT_LT(ink.back(), row.height() - margin) << "line 2 ends clear of the row's bottom";
        // Two lines: white rows between them.
        bool gap = false;
        for (std::size_t i = 1; i < ink.size(); ++i) gap = gap || ink[i] > ink[i - 1] + 1;
        EXPECT_TRUE(gap);
    }
}

TEST(Grid, DraggedRangeAndFixedCellsFlipMarks) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    f.setVisibleRowLimit(9);
    WriteSetFile(w.dir.file("eight.meas"), GoodRecords(8));
    w.open("eight.meas");

    Drag(f.resultsGrid, 3, 6);
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  4/  8"));
    // The box of one result flips that result only, not the range dragged before.
    Click(f.resultsGrid, 0, 2);
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  5/  8"));
    // A click within one row selects it and changes no mark.
    Click(f.resultsGrid, 1, 8);
    EXPECT_EQ(f.selectedRow(), 8);
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  5/  8"));
    // The ticked box is drawn in column 0.
    const QImage grid = f.resultsGrid->viewport()->grab().toImage();
    const QRect box2 = f.resultsGrid->cellRect(0, 2);
    const QRect box7 = f.resultsGrid->cellRect(0, 7);
    EXPECT_FALSE(grid.copy(box2) == grid.copy(box7));
    EXPECT_TRUE(HasColour(grid, box7, qRgb(255, 255, 255)));  // the empty box
}

TEST(Grid, AllGoodAndWrongBoxes) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::vector<MeasurementRecord> records = GoodRecords(4);
    records[1].limping = 80;  // wrong
    records[3].channel1.phaseB = 100;  // wrong
    WriteSetFile(w.dir.file("mixed.meas"), records);
    w.open("mixed.meas");
    f.ratingSwitchBox->click();
    ASSERT_TRUE(f.markGoodBox->isEnabled());

    f.markAllBox->click();
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1, 1}));
    f.markGoodBox->click();  // good while all is checked
    EXPECT_TRUE(f.markGoodBox->isChecked());
    EXPECT_FALSE(f.markAllBox->isChecked());
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1, 1}));
    f.markGoodBox->click();  // good off: the wrong ones stay marked
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 1, 0, 1}));
    f.markWrongBox->click();
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 1, 0, 1}));
    f.markGoodBox->click();  // good and wrong together mark everything
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  4/  4"));
    f.markAllBox->click();
    f.markAllBox->click();  // all off clears every mark and shows good and wrong unchecked
    EXPECT_FALSE(f.markGoodBox->isChecked());
    EXPECT_FALSE(f.markWrongBox->isChecked());
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 0, 0, 0}));

    // The rating switch off disables good and wrong and keeps their states.
    f.ratingSwitchBox->click();
    EXPECT_FALSE(f.markGoodBox->isEnabled());
    EXPECT_FALSE(f.markWrongBox->isEnabled());
}

TEST(Grid, LimpingLimitIsRedOnlyWithTheRatingSwitch) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::vector<MeasurementRecord> records = GoodRecords(2);
    records[0].limping = 50;
    records[1].limping = 51;
    WriteSetFile(w.dir.file("limp.meas"), records);
    w.open("limp.meas");

    struct Case {
        bool rating;
        int row;
        bool red;
        std::u16string word;
    } cases[] = {
        {false, 2, false, u"      "}, {false, 3, false, u"      "},
        {true, 2, false, WithoutMnemonic(English("Form1_Good_Caption"))},
        {true, 3, true, WithoutMnemonic(English("Form1_Wrong_Caption"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rating " << c.rating << " row " << c.row);
        if (f.ratingSwitchBox->isChecked() != c.rating) f.ratingSwitchBox->click();
        f.resultsGrid->setCurrentRow(c.row == 2 ? 3 : 2);  // keep the row under test white
        const std::vector<RowItem> items = f.rowItems(c.row);
        const RowItem* limping = ItemAt(items, 1, 320);
        const RowItem* word = ItemAt(items, 1, 40);
        ASSERT_TRUE(limping && word);
        EXPECT_EQ(limping->red, c.red);
        EXPECT_EQ(word->red, c.red);
        EXPECT_EQ(word->text, c.word);
        bool anyRed = false;
        for (const RowItem& item : items) anyRed = anyRed || item.red;
        EXPECT_EQ(anyRed, c.red);

        const QImage grid = f.resultsGrid->viewport()->grab().toImage();
        const QRect cell = f.resultsGrid->cellRect(1, c.row);
        const QRgb failing = GridColoursOf(f.resultsGrid->palette()).failing.rgb();
        EXPECT_EQ(HasColour(grid, QRect(cell.left() + 320, cell.top(), 72, 15), failing), c.red);
    }
}

// A screen reader's toggle sets the state without a click: the boxes act on it all the same, and
// a mouse click still acts once.
TEST(Grid, CheckBoxesActOnAnAssistiveToolsToggle) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::vector<MeasurementRecord> records = GoodRecords(3);
    records[1].limping = 80;
    WriteSetFile(w.dir.file("toggle.meas"), records);
    w.open("toggle.meas");

    ToggleAccessibly(f.ratingSwitchBox);
    ASSERT_TRUE(f.ratingSwitchBox->isChecked());
    EXPECT_TRUE(f.markGoodBox->isEnabled());
    const std::vector<RowItem> rated = f.rowItems(3);
    const RowItem* word = ItemAt(rated, 1, 40);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->text, WithoutMnemonic(English("Form1_Wrong_Caption")));
    EXPECT_TRUE(word->red);

    ToggleAccessibly(f.markWrongBox);
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 1, 0}));
    ToggleAccessibly(f.markAllBox);
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(f.markWrongBox->isChecked());
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  3/  3"));

    // One click, one action: "All" unchecked by a click clears every mark once.
    f.markAllBox->click();
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  0/  3"));
    ToggleAccessibly(f.ratingSwitchBox);
    EXPECT_FALSE(f.markGoodBox->isEnabled());
    EXPECT_EQ(ItemAt(f.rowItems(3), 1, 40)->text, u"      ");
}

// To a screen reader the table is a table: a column header a value, a row a result, its cells
// with both channels' values, "!" after a failing one and "[x]" after a marked result's number;
// the chart says the selected result's phases and rating.
TEST(Grid, AssistiveToolsReadATableAndTheChartsWords) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::vector<MeasurementRecord> records = GoodRecords(3);
    records[1].limping = 80;
    WriteSetFile(w.dir.file("table.meas"), records);
    w.open("table.meas");
    f.ratingSwitchBox->click();
    Click(f.resultsGrid, 0, 3);  // marks the second result

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(f.resultsGrid);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Table);
    QAccessibleTableInterface* table = face->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 13);
    const struct {
        int column;
        const char* title;
    } heads[] = {{0, "No"}, {2, "Ch"}, {3, "V[kPa]"}, {5, "L[%]"}, {6, "A[%]"}, {12, "Date/time"}};
    for (const auto& h : heads) EXPECT_EQ(table->columnDescription(h.column), QString::fromLatin1(h.title)) << h.column;
    EXPECT_EQ(table->columnDescription(1), Plain("Form1_Rate_It_Caption"));

    QAccessibleInterface* limping = table->cellAt(1, 5);
    ASSERT_NE(limping, nullptr);
    EXPECT_EQ(limping->role(), QAccessible::Cell);
    EXPECT_EQ(limping->text(QAccessible::Name), QStringLiteral("8.0 !"));
    EXPECT_EQ(table->cellAt(0, 5)->text(QAccessible::Name), QStringLiteral("1.0"));
    EXPECT_EQ(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("2 [x]"));
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("1"));
    EXPECT_EQ(table->cellAt(1, 1)->text(QAccessible::Name), Plain("Form1_Wrong_Caption") + QStringLiteral(" !"));
    EXPECT_EQ(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("50.0 / 50.0"));  // both channels
    QAccessibleTableCellInterface* cell = limping->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rowIndex(), 1);
    EXPECT_EQ(cell->columnIndex(), 5);
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("L[%]"));
    EXPECT_EQ(face->childCount(), 13 * 4);

    // Selecting a row through the table selects it in the grid, and the chart says its phases.
    ASSERT_TRUE(table->selectRow(1));
    EXPECT_EQ(f.selectedRow(), 3);
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_TRUE(cell->isSelected());
    const QString chart = f.chartView->accessibleDescription();
    EXPECT_TRUE(chart.contains(QStringLiteral("A[%] 15.0"))) << chart.toStdString();
    EXPECT_TRUE(chart.contains(QStringLiteral("D[%] 20.0"))) << chart.toStdString();
    EXPECT_TRUE(chart.contains(Plain("Form1_Wrong_Caption"))) << chart.toStdString();
    EXPECT_TRUE(chart.contains(QStringLiteral("Ch 2"))) << chart.toStdString();

    // Another set: the table reads the new rows.
    WriteSetFile(w.dir.file("one.meas"), GoodRecords(1));
    w.open("one.meas");
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->cellAt(1, 0), nullptr);
}

TEST(Grid, ExpandingTheTable) {
    struct Case {
        int count;
        int limit;
        int grows;
    } cases[] = {{15, 9, 190}, {30, 9, 280}, {5, 6, 0}, {9, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " results, limit " << c.limit);
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        f.setVisibleRowLimit(c.limit);
        // Tall enough for the panel with its limit of rows, not a row taller: the table keeps its
        // limit (a taller window would give it the spare rows).
        f.resize(1120, 760 - 30 * (9 - c.limit));
        QCoreApplication::processEvents();
        WriteSetFile(w.dir.file("n.meas"), GoodRecords(c.count));
        w.open("n.meas");
        const QRect normal = f.resultsGrid->geometry();
        EXPECT_EQ(normal.height(), 30 * (2 + std::min(c.count, c.limit)) + 15);
        EXPECT_EQ(f.expandState(), c.grows ? ExpandState::Collapsed : ExpandState::NotExpandable);

        Click(f.resultsGrid, 0, 0);
        const QRect expanded = f.resultsGrid->geometry();
        EXPECT_EQ(expanded.height(), normal.height() + c.grows);
        EXPECT_EQ(expanded.top(), normal.top() - c.grows);
        EXPECT_EQ(expanded.bottom(), normal.bottom());
        if (c.grows) {
            EXPECT_EQ(f.expandState(), ExpandState::Expanded);
            Click(f.resultsGrid, 0, 0);
            EXPECT_EQ(f.resultsGrid->geometry(), normal);
            EXPECT_EQ(f.expandState(), ExpandState::Collapsed);
            // From the keyboard: "+" enlarges, "-" brings it back; each only one way.
            QTest::keyClick(f.resultsGrid, Qt::Key_Minus);
            EXPECT_EQ(f.expandState(), ExpandState::Collapsed);
            QTest::keyClick(f.resultsGrid, Qt::Key_Plus);
            EXPECT_EQ(f.expandState(), ExpandState::Expanded);
            EXPECT_EQ(f.resultsGrid->geometry(), expanded);
            QTest::keyClick(f.resultsGrid, Qt::Key_Plus);
            EXPECT_EQ(f.expandState(), ExpandState::Expanded);
            QTest::keyClick(f.resultsGrid, Qt::Key_Minus);
            EXPECT_EQ(f.resultsGrid->geometry(), normal);
            // Opening a set collapses an expanded table.
            Click(f.resultsGrid, 0, 0);
            w.open("n.meas");
            EXPECT_EQ(f.resultsGrid->geometry(), normal);
        }
    }
}

TEST(Grid, NumberAboveSignedRangeAndTheChartLabel) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("big.meas"), {GoodRecord(40000)});
    w.open("big.meas");
    const std::vector<RowItem> items = f.rowItems(2);
    const RowItem* number = ItemAt(items, 1, 0);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text, u"-25536");
    EXPECT_EQ(ChartLabel(English("Form1_No_Caption"), 40000), English("Form1_No_Caption") + u": 40000");
    EXPECT_EQ(ChartLabel(u"Number", 7), u"Number:  ");  // cut to 9 characters
    // The label is drawn black at the chart's top left.
    EXPECT_TRUE(HasColour(f.chartImage, QRect(10, 0, 60, 14), qRgb(0, 0, 0)));
}

TEST(Grid, ChartKeepsOrClearsItsPicture) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("c.meas"), GoodRecords(3));
    w.open("c.meas");

    // While the last live sample has bit 7 set, selecting leaves the chart alone.
    f.chartImage.fill(Qt::white);
    f.lastLiveSampleFlags = 0x81;
    f.resultsGrid->setCurrentRow(3);
    EXPECT_EQ(f.selectedRow(), 3);
    EXPECT_TRUE(AllWhite(f.chartImage));
    f.lastLiveSampleFlags = 0x01;
    f.resultsGrid->setCurrentRow(2);
    EXPECT_TRUE(HasColour(f.chartImage, f.chartImage.rect(), kGreen));

    // The file lost its last slots after opening: that curve clears the chart.
    std::filesystem::resize_file(w.dir.file("c.meas"), 2048 + 100);
    f.resultsGrid->setCurrentRow(4);
    EXPECT_EQ(f.selectedRow(), 4);
    EXPECT_TRUE(AllWhite(f.chartImage));
}

}  // namespace
}  // namespace vq::test::mw
