// The main window's and the dialogs' keyboard shortcuts, pressed as a user presses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/results_grid.h"
#include "measure/ui/save_as_dialog.h"
#include "measure/ui/csv_export_dialog.h"
#include "measure/ui/criteria_dialog.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// Local work: the start-up delay over, no known VQ, the supervisor's message answered.
void ReachLocalWork(StartedWindow& w) {
    MainWindow& f = *w.form;
    RunFirstSupervisorTick(f);
    ASSERT_TRUE(f.pcMenu->menuAction()->isEnabled());
    w.prompts.shown.clear();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
}

TEST(Shortcuts, CtrlOOpensASetOnlyWhereTheMenuCould) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("two.meas"), GoodRecords(2));
    MainWindow& f = *w.form;

    // While starting the PC menu is closed: the key does nothing.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("two.meas")));
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.prompts.fileDialogs, 0);
    EXPECT_EQ(f.set.count, 0);

    ReachLocalWork(w);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.prompts.fileDialogs, 1);
    EXPECT_EQ(f.set.count, 2);
    EXPECT_TRUE(f.resultsPanel->isVisible());
    // The menu item keeps its caption.
    EXPECT_EQ(f.openSetAction->text(), ToQString(English("Form1_Open_Caption")));
}

TEST(Shortcuts, SpaceCtrlACtrlPAndF1) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("three.meas"), GoodRecords(3));
    ReachLocalWork(w);
    w.open("three.meas");
    MainWindow& f = *w.form;
    ASSERT_TRUE(f.resultsGrid->hasFocus());

    // Space flips the selected row's mark, as a click on its box does.
    f.resultsGrid->setCurrentRow(3);
    QTest::keyClick(f.resultsGrid, Qt::Key_Space);
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  1/  3"));
    QTest::keyClick(f.resultsGrid, Qt::Key_Space);
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 0, 0}));
    // On a check box Space stays that box's key (below); "+" and "-" in the grid enlarge the
    // table as its top-left cell does, here with nothing to enlarge (3 results).
    QTest::keyClick(f.resultsGrid, Qt::Key_Plus);
    EXPECT_EQ(f.expandState(), ExpandState::NotExpandable);
    f.ratingSwitchBox->setFocus();
    QTest::keyClick(f.ratingSwitchBox, Qt::Key_Space);
    EXPECT_TRUE(f.ratingSwitchBox->isChecked());
    EXPECT_EQ(Marks(f), (std::vector<int>{0, 0, 0}));

    // Ctrl+A marks every row, as "All" does, and shows the box checked.
    f.markGoodBox->setChecked(true);
    QTest::keyClick(&f, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Marks(f), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(f.markAllBox->isChecked());
    EXPECT_FALSE(f.markGoodBox->isChecked());
    EXPECT_EQ(f.markCounterLabel->text(), QStringLiteral("  3/  3"));

    // Ctrl+P clicks the print button while it can be clicked: the print options open.
    QSignalSpy printed(f.printButton, &QPushButton::clicked);
    QStringList opened;
    auto closeWhatOpens = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
    };
    closeWhatOpens();
    QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed.count(), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("vq::PrintOptionsDialog")});
    f.printButton->setEnabled(false);
    closeWhatOpens();
    QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed.count(), 1);
    EXPECT_EQ(opened.size(), 1);
    f.printButton->setEnabled(true);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    // F1 triggers the help item while the help menu is open to the user; no desktop viewer here.
    struct NoViewer : HelpViewer {
        bool open(const QUrl&) override { return false; }
    } noViewer;
    f.helpViewer = &noViewer;
    QSignalSpy help(f.helpIndexAction, &QAction::triggered);
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);
    f.helpMenu->menuAction()->setEnabled(false);
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);
}

TEST(Shortcuts, CtrlAAndCtrlPWaitForTheResultsPanel) {
    StartedWindow w;
    w.start();
    ReachLocalWork(w);
    MainWindow& f = *w.form;
    QSignalSpy printed(f.printButton, &QPushButton::clicked);
    QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(printed.count(), 0);
    EXPECT_FALSE(f.markAllBox->isChecked());
}

// Escape closes each dialog that has a cancel button, and changes nothing on its way out.
TEST(Shortcuts, EscapeClosesTheDialogsWithACancelButton) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    CaptionTable captions;
    ScriptedPrompts prompts;
    MeasurementSet set;
    WorkingValues wv;
    LoadCriteria(wv);
    const WorkingValues before = wv;

    CsvExportDialog exportDialog(set, false, wv, captions, prompts);
    CriteriaDialog criteria(wv, set, captions, prompts, {});
    SaveAsDialog saveAs(set, captions, prompts);
    QDialog* dialogs[] = {&exportDialog, &criteria, &saveAs};
    for (QDialog* dialog : dialogs) {
        QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        // A dialog that ignored the key would hang here; the watchdog closes it and fails.
        bool watchdog = false;
        QTimer::singleShot(5000, dialog, [dialog, &watchdog] {
            watchdog = true;
            dialog->done(QDialog::Accepted);
        });
        EXPECT_EQ(dialog->exec(), QDialog::Rejected) << dialog->metaObject()->className();
        EXPECT_FALSE(watchdog) << dialog->metaObject()->className();
        EXPECT_FALSE(dialog->isVisible());
    }
    // The criteria dialog closes without saving or re-rating anything, as from its frame.
    EXPECT_EQ(wv.V_work, before.V_work);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(prompts.fileDialogs, 0);
    EXPECT_FALSE(std::filesystem::exists(set.sourcePath + ".csv"));
}

}  // namespace
}  // namespace vq::test::mw
