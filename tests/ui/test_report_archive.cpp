// A test report written from the report window adds its visit to the farms' archive on a
// worker: the window goes on meanwhile, a locked archive is said and waited for, the customer
// and the unit labels come from the set's report file, and a set whose file changed since it was
// archived is said and offered "Add to Archive...", never re-imported on its own.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "archive/archive.h"
#include "archive/database.h"
#include "archive/set_digest.h"
#include "archive/ui/report_visit_archiver.h"
#include "print/ui/test_report_window.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

QString Line(const TestReportWindow& window) {
    return window.afterWriteLabel->isVisible() ? window.afterWriteLabel->text() : QString();
}

QMessageBox* ChangedMessage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "reportArchiveChangedMessage" && w->isVisible()) return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

TEST(ReportArchive, AWrittenReportAddsItsVisitOffTheWindowThreadAndAChangedSetIsOffered) {
    StartedWindow w;
    // VQ_GRAB_LANGUAGE: pictures in another language (with VQ_GRAB_DIR); the texts checked are English.
    if (const char* language = std::getenv("VQ_GRAB_LANGUAGE")) w.dir.write("lang_choosed", std::string(language) + "\r\n");
    w.start();
    std::vector<MeasurementRecord> records = GoodRecords(3);
    records[1].rate = 700;  // wrong
    WriteSetFile(w.dir.file("obora.meas"), records);
    w.dir.write("obora.meas.report", "customer = Farm Nowak\nunit.1 = Stall 1\n");
    const std::string archivePath = w.dir.file(kArchiveFile);
    // Another program holds the archive for writing while the first report is written.
    {
        Archive made;
        ASSERT_EQ(made.open(archivePath), ArchiveStatus::Ok);
    }
    Database holder;
    ASSERT_EQ(holder.open(archivePath, false, 1000), ArchiveStatus::Ok);
    ASSERT_EQ(holder.begin(), ArchiveStatus::Ok);
    w.open("obora.meas");

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TestReportWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        seen = true;
        window->unitsTable->item(1, 3)->setText("Stall 2");
        w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("first.pdf")));
        window->onWritePdf();
        // The report is written and the window back while the archive still waits for its lock.
        EXPECT_TRUE(std::filesystem::exists(w.dir.file("first.pdf")));
        auto* archiver = w.form->findChild<ReportVisitArchiver*>();
        ASSERT_TRUE(archiver);
        EXPECT_EQ(archiver->running(), 1);
        EXPECT_TRUE(Line(*window).isEmpty());
        // Held past the archive's wait: said in the window, nothing archived, nothing asked.
        EXPECT_TRUE(WaitUntil([&] { return !Line(*window).isEmpty(); }, 30000));
        EXPECT_TRUE(Line(*window).startsWith("The visit was not archived. The archive is in use by another program."))
            << Line(*window).toStdString();
        for (const auto& m : w.prompts.shown)
            EXPECT_EQ(ToUtf8(m.text).find("rchive"), std::string::npos) << ToUtf8(m.text);
        holder.rollback();
        holder.close();

        // Written again, the archive free: the visit with the labels of the report file.
        w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("second.pdf")));
        window->onWritePdf();
        EXPECT_TRUE(WaitUntil([&] { return archiver->running() == 0; }, 30000));
        EXPECT_EQ(Line(*window), "Added to the archive as a visit of Farm Nowak.");
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) window->grab().save(QString(grabs) + "/report_archive_added.png");

        // The set file changed on the disk behind the window (a result's byte): said and
        // offered, the archived results as they were.
        std::vector<uint8_t> bytes = ReadBytes(w.dir.file("obora.meas"));
        bytes[kSlotSize + 40] ^= 1;
        WriteBytes(w.dir.file("obora.meas"), bytes);
        w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("third.pdf")));
        window->onWritePdf();
        EXPECT_TRUE(std::filesystem::exists(w.dir.file("third.pdf")));
        EXPECT_TRUE(WaitUntil([&] { return ChangedMessage() != nullptr; }, 30000));
        EXPECT_TRUE(Line(*window).startsWith("The set file changed since it was archived (another SHA-256)"));
        QMessageBox* box = ChangedMessage();
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isModal());
        EXPECT_NE(box->text().toStdString().find(w.dir.file("obora.meas")), std::string::npos);
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) box->grab().save(QString(grabs) + "/report_archive_changed.png");
        {
            Archive archive;
            ASSERT_EQ(archive.open(archivePath), ArchiveStatus::Ok);
            const std::optional<CustomerSummary> farm = archive.findCustomer("Farm Nowak");
            ASSERT_TRUE(farm);
            const std::vector<VisitSummary> visits = archive.visits(farm->id);
            ASSERT_EQ(visits.size(), 1u);
            EXPECT_EQ(visits[0].results, 3);
            EXPECT_EQ(visits[0].wrong, 1);
            EXPECT_EQ(archive.units(farm->id), (std::vector<std::string>{"Stall 1", "Stall 2"}));
            std::vector<uint8_t> before = bytes;
            before[kSlotSize + 40] ^= 1;
            EXPECT_EQ(visits[0].sha256, Sha256Hex(before.data(), before.size()));  // the bytes archived first
        }
        // "Add to Archive..." asks, then replaces the visit with what the file holds now.
        w.prompts.yesNoAnswers.push_back(true);
        box->findChild<QPushButton*>("addToArchiveButton")->click();
        ASSERT_FALSE(w.prompts.shown.empty());
        EXPECT_EQ(w.prompts.shown.back().text,
                  u"The archived visit was brought up to date:\r\n" + ToU16(w.dir.file("obora.meas")));
        window->reject();
    });
    std::vector<std::string> written;
    w.form->reportWrittenWatch = [&](const std::string& setPath) { written.push_back(setPath); };
    w.form->reportButton->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(written.size(), 3u);
}

}  // namespace
}  // namespace vq::test::mw
