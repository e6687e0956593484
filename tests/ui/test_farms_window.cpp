// The Farms window on real archive files: two visits of one farm imported through the window,
// the units x visits table with its failing cell marked, one unit's trend, the comparison that
// finds the unit gone from Good to Wrong, opening a visit, a missing set file; a locked archive
// tried again, a damaged one rebuilt without overwriting it; the PC menu's archive items.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/database.h"
#include "archive/ui/farms_window.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

CaptionTable Table(const char* language) {
    CaptionTable table;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + language + ".lang", table);
    table.languageName = language;
    return table;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::u16string U(const QString& text) { return text.toStdU16String(); }

// Farm A in spring, all good, and in autumn with Stall 3's B fallen to 25 %.
struct TwoVisits {
    ScratchDir dir;
    std::string spring = dir.file("farm a spring.meas"), autumn = dir.file("farm a autumn.meas");
    TwoVisits() {
        const std::string units = "unit.1 = Stall 1\nunit.2 = Stall 2\nunit.3 = Stall 3\nunit.4 = Stall 4\n";
        std::vector<MeasurementRecord> records = GoodRecords(4);
        for (MeasurementRecord& r : records) Stamp(r, 14, 3, 25, 9, 30);
        WriteSetFile(spring, records);
        WriteText(spring + ".report", "customer = Farm A\nnext_test = 2025-09-14\n" + units);
        for (MeasurementRecord& r : records) Stamp(r, 2, 10, 25, 10, 0);
        records[2].channel2.phaseB = 250;
        WriteSetFile(autumn, records);
        WriteText(autumn + ".report", "customer = Farm A\nreport_number = 2025-17\nnext_test = 2026-04-02\n" + units);
    }
};

// Imports `set` through the window's button and waits for the worker to end.
void ImportThroughWindow(FarmsWindow& window, ScriptedPrompts& prompts, const std::string& set) {
    prompts.fileAnswers.push_back(QString::fromStdString(set));
    window.onImport();
    ASSERT_TRUE(WaitUntil([&] { return !window.busy(); }));
}

void Grab(QWidget& window, const char* name) {
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) window.grab().save(QString(grabs) + "/" + name);
}

TEST(FarmsWindow, TwoVisitsGiveTheTableTheTrendAndTheComparison) {
    TwoVisits farm;
    const CaptionTable captions = Table("english");
    ScriptedPrompts prompts;
    std::vector<std::string> opened;
    FarmsWindow window(farm.dir.path(), captions, prompts, WorkingValues{},
                       [&](const std::string& set) { opened.push_back(set); });
    window.today = "2026-05-01";
    window.show();
    ASSERT_TRUE(window.archiveReady());
    EXPECT_EQ(window.customerList->topLevelItemCount(), 0);

    ImportThroughWindow(window, prompts, farm.autumn);
    ImportThroughWindow(window, prompts, farm.spring);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, U("Added to the archive as a new visit:\r\n" + QString::fromStdString(farm.spring)));
    EXPECT_TRUE(prompts.textQuestions.empty());  // the report files name the customer

    // The customer, overdue since its next test date has passed.
    ASSERT_EQ(window.customerList->topLevelItemCount(), 1);
    const QTreeWidgetItem* customer = window.customerList->topLevelItem(0);
    EXPECT_EQ(customer->text(0), "Farm A");
    EXPECT_EQ(customer->text(1), "2025-10-02");
    EXPECT_EQ(customer->text(2), "2026-04-02 (overdue)");
    window.searchEdit->setText(QStringLiteral("nobody"));
    EXPECT_EQ(window.customerList->topLevelItemCount(), 0);
    window.searchEdit->setText(QStringLiteral("FARM a"));
    ASSERT_EQ(window.customerList->topLevelItemCount(), 1);

    // The visits, oldest first, both files in place.
    ASSERT_EQ(window.visitList->topLevelItemCount(), 2);
    EXPECT_EQ(window.visitList->topLevelItem(0)->text(0), "2025-03-14 09:30");
    EXPECT_EQ(window.visitList->topLevelItem(1)->text(1), "2025-17");
    EXPECT_EQ(window.visitList->topLevelItem(1)->text(4), "1");
    EXPECT_EQ(window.visitList->topLevelItem(1)->text(5), "in place");

    // The units x visits table of B: Stall 3 fails in autumn, marked in its text, not by colour alone.
    EXPECT_EQ(window.figureBox->currentText(), "B %");
    ASSERT_EQ(window.unitTable->rowCount(), 4);
    ASSERT_EQ(window.unitTable->columnCount(), 2);
    EXPECT_EQ(window.unitTable->verticalHeaderItem(2)->text(), "Stall 3");
    EXPECT_EQ(window.unitTable->horizontalHeaderItem(1)->text(), "2025-10-02");
    EXPECT_EQ(window.unitTable->item(2, 0)->text(), "50.0");
    EXPECT_EQ(window.unitTable->item(2, 1)->text(), "25.0 !");
    EXPECT_EQ(window.unitTable->item(2, 1)->toolTip(), "fails");
    EXPECT_EQ(window.unitTable->item(1, 1)->text(), "50.0");
    // Another figure: D in milliseconds, nothing failing.
    window.figureBox->setCurrentIndex(1);
    EXPECT_EQ(window.unitTable->item(2, 1)->text(), "200");
    window.figureBox->setCurrentIndex(0);

    // Stall 3's trend across the two visits, with the limit, also as text.
    window.unitTable->setCurrentCell(2, 0);
    ASSERT_EQ(window.trendChart->trend().points.size(), 2u);
    EXPECT_EQ(window.trendChart->trend().unit, "Stall 3");
    EXPECT_EQ(*window.trendChart->trend().limit.low, 300);
    EXPECT_EQ(window.trendLabel->text(),
              "Trend of Stall 3 (B %): 2025-03-14 50.0; 2025-10-02 25.0 ! (fails); limit: at least 30.0");
    EXPECT_EQ(window.trendChart->accessibleDescription(), window.trendLabel->text());
    Grab(window, "farms_window_english.png");

    // Compare: the autumn visit against the spring one.
    window.visitList->setCurrentItem(window.visitList->topLevelItem(1));
    window.compareButton->click();
    EXPECT_EQ(window.comparisonText->toPlainText(),
              "Worse since the previous visit (Good, now Wrong):\n  Stall 3\n"
              "Mended since the previous visit (Wrong, now Good):\n  none");
    window.visitList->setCurrentItem(window.visitList->topLevelItem(0));
    window.compareButton->click();
    EXPECT_EQ(window.comparisonText->toPlainText(),
              "This is the customer's first visit: there is nothing to compare it with.");

    // Opening a visit gives its set to the main window and closes the Farms window.
    window.visitList->setCurrentItem(window.visitList->topLevelItem(1));
    window.openVisitButton->click();
    EXPECT_EQ(opened, std::vector<std::string>{farm.autumn});
    EXPECT_FALSE(window.isVisible());

    // A set file gone: the visit stays, marked, and is not opened; a changed one is shown as changed.
    std::filesystem::remove(farm.spring);
    std::vector<MeasurementRecord> other = GoodRecords(5);
    WriteSetFile(farm.autumn, other);
    FarmsWindow again(farm.dir.path(), captions, prompts, WorkingValues{},
                      [&](const std::string& set) { opened.push_back(set); });
    again.show();
    ASSERT_EQ(again.visitList->topLevelItemCount(), 2);
    EXPECT_EQ(again.visitList->topLevelItem(0)->text(5), "set file missing");
    EXPECT_EQ(again.visitList->topLevelItem(1)->text(5), "changed since archived");
    again.visitList->setCurrentItem(again.visitList->topLevelItem(0));
    prompts.shown.clear();
    again.openVisitButton->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              U("The set file of this visit is missing; the visit stays in the archive:\r\n" +
                QString::fromStdString(farm.spring)));
    EXPECT_EQ(opened.size(), 1u);
    // Importing the changed file again asks first; No keeps the archived visit.
    prompts.shown.clear();
    ImportThroughWindow(again, prompts, farm.autumn);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_EQ(again.visitList->topLevelItem(1)->text(3), "4");
}

TEST(FarmsWindow, PolishTextsAndACustomerAskedFor) {
    TwoVisits farm;
    WriteText(farm.spring + ".report", "unit.3 = Stall 3\n");  // no customer named
    const CaptionTable captions = Table("polski");
    ScriptedPrompts prompts;
    FarmsWindow window(farm.dir.path(), captions, prompts, WorkingValues{}, {});
    window.today = "2026-05-01";
    window.show();
    EXPECT_EQ(window.windowTitle(), "Gospodarstwa");
    prompts.textAnswers.push_back(QStringLiteral("Gospodarstwo Łąka"));
    ImportThroughWindow(window, prompts, farm.spring);
    ASSERT_EQ(prompts.textQuestions.size(), 1u);
    EXPECT_EQ(prompts.textQuestions[0].label, "Klient lub gospodarstwo tego zestawu (jego plik protokołu go nie podaje):");
    ImportThroughWindow(window, prompts, farm.autumn);
    ASSERT_EQ(window.customerList->topLevelItemCount(), 2);
    window.searchEdit->setText(QStringLiteral("łąka"));  // any case, Polish letters too
    ASSERT_EQ(window.customerList->topLevelItemCount(), 1);
    EXPECT_EQ(window.customerList->topLevelItem(0)->text(0), "Gospodarstwo Łąka");
    window.searchEdit->setText(QStringLiteral("Farm"));  // Farm A: the autumn visit alone
    ASSERT_EQ(window.unitTable->columnCount(), 1);
    ASSERT_EQ(window.unitTable->rowCount(), 4);
    window.unitTable->setCurrentCell(2, 0);
    EXPECT_EQ(window.unitTable->item(2, 0)->toolTip(), "poza normą");
    EXPECT_TRUE(window.trendLabel->text().startsWith("Przebieg: Stall 3 (B %): 2025-10-02 25.0 !"));
    EXPECT_EQ(window.customerList->topLevelItem(0)->text(2), "2026-04-02 (zaległe)");
    Grab(window, "farms_window_polski.png");
}

TEST(FarmsWindow, ALockedArchiveIsTriedAgainAndThenSaidSo) {
    ScratchDir dir;
    const CaptionTable captions = Table("english");
    // Another program holds a write on an archive that still needs its tables.
    Database other;
    ASSERT_EQ(other.open(dir.file(kArchiveFile), true, 0), ArchiveStatus::Ok);
    ASSERT_EQ(other.begin(), ArchiveStatus::Ok);
    {
        ScriptedPrompts prompts;
        FarmsWindow window(dir.path(), captions, prompts, WorkingValues{}, {});
        window.retryIntervalMilliseconds = 50;
        window.show();
        EXPECT_FALSE(window.archiveReady());
        EXPECT_EQ(window.stateLabel->text(), "The archive is in use by another program. Trying again...");
        EXPECT_FALSE(window.importButton->isEnabled());
        other.rollback();  // the other program lets go: the next try opens it
        ASSERT_TRUE(WaitUntil([&] { return window.archiveReady(); }));
        EXPECT_TRUE(window.stateLabel->text().isEmpty());
        EXPECT_TRUE(window.importButton->isEnabled());
        EXPECT_TRUE(prompts.shown.empty());
    }
    ScratchDir second;
    Database holder;
    ASSERT_EQ(holder.open(second.file(kArchiveFile), true, 0), ArchiveStatus::Ok);
    ASSERT_EQ(holder.begin(), ArchiveStatus::Ok);
    ScriptedPrompts prompts;
    FarmsWindow window(second.path(), captions, prompts, WorkingValues{}, {});
    window.lockedRetryMilliseconds = 300;
    window.retryIntervalMilliseconds = 50;
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return !prompts.shown.empty(); }));
    EXPECT_EQ(prompts.shown[0].text, U("The archive is in use by another program. Close that program (another "
                                       "VQ-SERVICE or vqtool) and try again."));
    EXPECT_FALSE(window.archiveReady());
    holder.rollback();
}

TEST(FarmsWindow, ADamagedArchiveIsRebuiltAndKept) {
    TwoVisits farm;
    const std::vector<uint8_t> damaged(8192, 0x37);
    WriteBytes(farm.dir.file(kArchiveFile), damaged);
    const CaptionTable captions = Table("english");
    for (bool rebuild : {false, true}) {
        ScriptedPrompts prompts;
        prompts.yesNoAnswers.push_back(rebuild);
        FarmsWindow window(farm.dir.path(), captions, prompts, WorkingValues{}, {});
        window.show();
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_EQ(prompts.shown[0].text,
                  U("The archive is damaged, so nothing in it was changed. Rebuild it now from the set files and their "
                    "report files? The damaged file is kept beside it."));
        if (!rebuild) {
            EXPECT_EQ(ReadBytes(farm.dir.file(kArchiveFile)), damaged);
            EXPECT_FALSE(window.archiveReady());
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return !window.busy() && window.archiveReady(); }));
        EXPECT_EQ(ReadBytes(farm.dir.file(std::string(kArchiveFile) + ".damaged")), damaged);
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_EQ(prompts.shown[1].text, U("The archive was made anew from the set files: 2 visits.\r\nThe damaged archive "
                                           "was kept as: " +
                                           QString::fromStdString(farm.dir.file(std::string(kArchiveFile) + ".damaged"))));
        ASSERT_EQ(window.customerList->topLevelItemCount(), 1);
        EXPECT_EQ(window.visitList->topLevelItemCount(), 2);
    }
}

// The PC menu: "Farms..." also with a VQ connected, "Add to Archive..." for the shown set.
TEST(FarmsWindow, ThePcMenuAddsTheShownSetToTheArchive) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    PassStartupDelay(f);
    TickSupervisor(f);  // no VQ: local work
    ASSERT_TRUE(f.pcMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.farmsAction->isEnabled());
    EXPECT_EQ(f.farmsAction->text(), "&Farms...");
    EXPECT_FALSE(f.addToArchiveAction->isEnabled());  // no set shown
    WriteSetFile(w.dir.file("obora.meas"), GoodRecords(3));
    w.prompts.shown.clear();
    w.open("obora.meas");
    emit f.pcMenu->aboutToShow();
    ASSERT_TRUE(f.addToArchiveAction->isEnabled());
    w.prompts.textAnswers.push_back(QStringLiteral("Farm B"));
    f.addToArchiveAction->trigger();
    ASSERT_EQ(w.prompts.textQuestions.size(), 1u);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, U("Added to the archive as a new visit:\r\n" + QString::fromStdString(w.dir.file("obora.meas"))));
    Archive archive;
    ASSERT_EQ(archive.open(w.dir.file(kArchiveFile)), ArchiveStatus::Ok);
    const std::optional<CustomerSummary> farm = archive.findCustomer("Farm B");
    ASSERT_TRUE(farm);
    EXPECT_EQ(archive.visits(farm->id).size(), 1u);
}

}  // namespace
}  // namespace vq::test::mw
