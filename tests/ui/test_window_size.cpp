// The main window at other sizes than its default: the table and strip take what a larger window
// gives, a smaller one keeps the panel's check boxes and buttons in view by showing fewer rows,
// only the client area scrolls, and the size and place come back at the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/grid_rules.h"
#include "app/results_grid.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

constexpr int kPitch = 31;  // a table row and its line

TEST(FittedRows, GainWithTheExtraHeightAndGiveUpBelowThePanel) {
    struct Case {
        int count, limit, available, defaultHeight, bottom;
        int change;
    } cases[] = {
        {15, 9, 875, 875, 715, 0},        // the default size: as it always was, blank below the panel
        {15, 9, 875 + 1, 875, 715, 5},    // a pixel taller: the rows of the blank below the panel
        {15, 9, 875 + 62, 875, 715, 7},   // two rows more than that
        {15, 9, 2000, 875, 715, 41},      // maximised on a tall screen: rows to the bottom, empty ones too
        {5, 9, 2000, 875, 595, 41},       // a small set gets the same table, its empty rows below
        {5, 9, 875, 875, 595, 0},         // ... but keeps its own rows at the default size
        {5, 9, 735, 725, 595, 0},         // taller than the default, less than a row below the full panel
        {15, 9, 700, 875, 715, -1},       // 15 pixels short: one row given up
        {15, 9, 300, 875, 715, -7},       // two rows kept, the client area scrolls
        {1, 6, 300, 575, 445, -5},        // a single row is kept
        {15, 6, 720, 575, 625, 3},        // taller than both the default and the panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " results, limit " << c.limit << ", " << c.available
                                        << " pixels");
        EXPECT_EQ(FittedRowChange(c.count, c.limit, c.available, c.defaultHeight, c.bottom, kPitch), c.change);
    }
}

TEST(FittedRows, TheTableKeepsItsBottomWhenExpandedAndIsTheOldOneWithoutAChange) {
    for (int count : {0, 3, 9, 15, 40})
        for (bool expanded : {false, true}) {
            const GridGeometry old = expanded ? ExpandedGridGeometry(30, count, 9, 30, 260)
                                              : NormalGridGeometry(30, count, 9, 30, 260);
            const GridGeometry fitted = FittedGridGeometry(30, count, 9, 0, expanded, 30, 260);
            if (!expanded || count > 9) {
                EXPECT_EQ(fitted.top, old.top) << count;
                EXPECT_EQ(fitted.height, old.height) << count;
            }
        }
    const GridGeometry normal = FittedGridGeometry(30, 40, 9, 4, false, 30, 260);
    EXPECT_EQ(normal.height, 30 * 11 + 15 + 4 * kPitch);
    const GridGeometry expanded = FittedGridGeometry(30, 40, 9, 4, true, 30, 260);
    EXPECT_EQ(expanded.top + expanded.height, normal.top + normal.height);
    EXPECT_EQ(expanded.height - normal.height, 9 * 30 + 10);
    EXPECT_EQ(FittedGridGeometry(30, 3, 9, -7, false, 30, 260).height, 30 * 5 + 15 - kPitch);
    // Rows gained: the whole limit and the gained ones, whatever the set holds.
    EXPECT_EQ(FittedGridGeometry(30, 3, 9, 2, false, 30, 260).height, 30 * 11 + 15 + 2 * kPitch);
    EXPECT_EQ(FittedGridGeometry(30, 3, 9, 0, false, 30, 260).height, 30 * 5 + 15);
}

// Scrolled rows the table shows: its viewport holds the fixed rows and whole pitches below.
int ShownRows(const ResultsGrid* grid) { return (grid->viewport()->height() - 2 * kPitch) / kPitch; }

bool InView(const MainWindow& f, const QWidget* control) {
    const QRect at(control->mapTo(f.clientScroll->viewport(), QPoint(0, 0)), control->size());
    return f.clientScroll->viewport()->rect().contains(at);
}

TEST(WindowSize, TheTableAndStripFollowTheWindow) {
    struct Case {
        QSize window;
        int results;
        int rows;         // rows the table shows
        int stripWidth;   // and the table's width
        bool scrolls;     // the client area scrolls vertically
    } cases[] = {
        {{1120, 760}, 15, 9, 1020, false},    // the panel with its nine rows, the old layout
        {{1600, 1100}, 15, 20, 1500, false},  // wider and taller: every result, a wider strip, the
                                              // rest of the height in empty rows
        {{1600, 1100}, 4, 20, 1500, false},   // a short set: the same table, mostly empty
        {{1280, 690}, 15, 7, 1180, false},    // maximised on 1280 x 720 (150 % of 1920 x 1080)
        {{1120, 560}, 15, 3, 1020, false},    // shorter: fewer rows, buttons in view
        {{700, 380}, 15, 2, 1020, true},      // too small even for two rows: the client scrolls
        {{2600, 760}, 15, 9, 2002, false},    // the strip no wider than its picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << " x " << c.window.height() << ", " << c.results
                                        << " results");
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        f.setVisibleRowLimit(9);
        f.resize(c.window);
        QCoreApplication::processEvents();
        ASSERT_EQ(f.size(), c.window);
        WriteSetFile(w.dir.file("n.meas"), GoodRecords(c.results));
        w.open("n.meas");
        QCoreApplication::processEvents();

        EXPECT_EQ(ShownRows(f.resultsGrid), c.rows);
        EXPECT_EQ(f.chartStrip->width(), c.stripWidth);
        EXPECT_EQ(f.resultsGrid->width(), c.stripWidth);
        EXPECT_EQ(f.resultsGrid->colWidth(1), 993 + c.stripWidth - 1020);
        // "Wyjście" ends where the strip ends; the buttons keep their spacing.
        EXPECT_EQ(f.exitButton->geometry().right(), f.chartStrip->geometry().right());
        EXPECT_EQ(f.exitButton->x() - f.printButton->x(), 125);
        EXPECT_EQ(f.markAllBox->x(), f.chartStrip->x());
        EXPECT_EQ(f.clientScroll->verticalScrollBar()->maximum() > 0, c.scrolls);
        if (!c.scrolls) {
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     f.markAllBox, f.ratingSwitchBox, f.markCounterLabel, f.saveAsButton, f.printButton, f.exitButton})
                EXPECT_TRUE(InView(f, control)) << control->objectName().toStdString();
        }
        EXPECT_EQ(f.expandState(), c.results > c.rows ? ExpandState::Collapsed : ExpandState::NotExpandable);
    }
}

TEST(WindowSize, ResizingAnOpenSetRefitsAndExpandingUsesTheFittedRows) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    f.setVisibleRowLimit(9);
    f.resize(1120, 760);
    QCoreApplication::processEvents();
    WriteSetFile(w.dir.file("n.meas"), GoodRecords(20));
    w.open("n.meas");
    const QRect first = f.resultsGrid->geometry();
    EXPECT_EQ(ShownRows(f.resultsGrid), 9);

    f.resize(1400, 760 + 3 * kPitch);
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownRows(f.resultsGrid), 12);
    EXPECT_EQ(f.fittedRowLimit(), 12);
    EXPECT_EQ(f.resultsGrid->width(), 1300);
    EXPECT_TRUE(InView(f, f.exitButton));

    // Expanding shows the rest of the set above, the bottom staying.
    const QRect normal = f.resultsGrid->geometry();
    f.onFixedCellClicked(0, 0);
    EXPECT_EQ(f.expandState(), ExpandState::Expanded);
    EXPECT_EQ(ShownRows(f.resultsGrid), 20);
    EXPECT_EQ(f.resultsGrid->geometry().bottom(), normal.bottom());

    // Tall enough for the whole set: nothing left to expand; the rest of the height is empty rows.
    f.resize(1400, 1300);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.expandState(), ExpandState::NotExpandable);
    EXPECT_EQ(ShownRows(f.resultsGrid), 27);
    EXPECT_TRUE(InView(f, f.exitButton));

    // Back to the old size: the old table.
    f.resize(1120, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.resultsGrid->geometry(), first);
    EXPECT_EQ(f.chartStrip->width(), 1020);
    EXPECT_EQ(f.expandState(), ExpandState::Collapsed);
}

// A maximised window (or any taller than its default) has no large blank: the table reaches down
// to the panel's buttons, and they stand near the window's bottom edge, for a short set too.
TEST(WindowSize, ATallWindowGivesTheTableTheSpareHeight) {
    struct Case {
        QSize window;
        int results;
    } cases[] = {{{1920, 1061}, 12}, {{1920, 1061}, 3}, {{1920, 1061}, 60}, {{1280, 1000}, 12}, {{1600, 1300}, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << " x " << c.window.height() << ", " << c.results
                                        << " results");
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        f.setVisibleRowLimit(9);
        f.resize(c.window);
        QCoreApplication::processEvents();
        WriteSetFile(w.dir.file("n.meas"), GoodRecords(c.results));
        w.open("n.meas");
        QCoreApplication::processEvents();

        const QWidget* viewport = f.clientScroll->viewport();
        const int gridBottom = f.resultsGrid->mapTo(viewport, QPoint(0, f.resultsGrid->height())).y();
        const int buttonsTop = f.printButton->mapTo(viewport, QPoint(0, 0)).y();
        const int buttonsBottom = buttonsTop + f.printButton->height();
        EXPECT_GE(buttonsTop, gridBottom);
        EXPECT_LE(buttonsTop - gridBottom, 6);
        // Below the buttons no more than the panel's margin and less than a row.
        EXPECT_LT(viewport->height() - buttonsBottom, 10 + kPitch + 5);
        EXPECT_EQ(f.clientScroll->verticalScrollBar()->maximum(), 0);
        for (const QWidget* control : std::initializer_list<const QWidget*>{f.markAllBox, f.markCounterLabel, f.exitButton})
            EXPECT_TRUE(InView(f, control)) << control->objectName().toStdString();
        EXPECT_EQ(f.expandState(), c.results > ShownRows(f.resultsGrid) ? ExpandState::Collapsed
                                                                        : ExpandState::NotExpandable);
    }
}

TEST(WindowSize, ResizableAndMaximisable) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_LT(f.minimumWidth(), f.defaultSize().width());
    EXPECT_LT(f.minimumHeight(), f.defaultSize().height());
    EXPECT_GT(f.maximumWidth(), 4000);
    EXPECT_GT(f.maximumHeight(), 4000);
    EXPECT_EQ(f.size(), f.defaultSize());
}

TEST(WindowSize, SizeAndPlaceComeBackAtTheNextStart) {
    ProgramDir dir;
    ScriptedPrompts prompts;
    {
        MainWindow first(prompts);
        first.openDeviceSettings = nullptr;
        first.show();
        first.setGeometry(QRect(QPoint(40, 30), QSize(1300, 840)));
        QCoreApplication::processEvents();
        first.close();
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(dir.file("window_place")));
    // Written as one edit under the file's lock, a mode the user gave it kept.
    EXPECT_TRUE(std::filesystem::exists(dir.file(".window_place.lock")));
    ASSERT_EQ(::chmod(dir.file("window_place").c_str(), 0600), 0);
    {
        MainWindow again(prompts);
        again.openDeviceSettings = nullptr;
        again.show();
        QCoreApplication::processEvents();
        again.close();
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("window_place").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        MainWindow second(prompts);
        EXPECT_EQ(second.size(), QSize(1300, 840));
        EXPECT_EQ(second.geometry().topLeft(), QPoint(40, 30));
    }
    // A damaged file is ignored: the default size.
    dir.write("window_place", "not a geometry\n");
    MainWindow third(prompts);
    EXPECT_EQ(third.size(), third.defaultSize());
    // Good base64 of something that is no geometry record: the default size too.
    dir.write("window_place", QByteArray(64, 'x').toBase64().toStdString() + "\n");
    MainWindow fourth(prompts);
    EXPECT_EQ(fourth.size(), fourth.defaultSize());
}

}  // namespace
}  // namespace vq::test::mw
