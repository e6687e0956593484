// Writing the test report's PDF of many results: the pages are written on a worker while the
// progress window counts them, the window thread answers all the while, and Cancel part way
// leaves no file under the chosen name.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "print/ui/page_progress_window.h"
#include "print/ui/test_report_window.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

using Clock = std::chrono::steady_clock;

PageProgressWindow* ShownProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PageProgressWindow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

TEST(ReportProgress, AThousandResultsCancelledHalfwayLeaveNoFileAndTheWindowAnswers) {
    ScratchDir dir;
    WriteSetFile(dir.file("obora.meas"), GoodRecords(1000));
    MeasurementSet set = std::move(*ReadSetFile(dir.file("obora.meas")));
    WorkingValues wv;
    CaptionTable captions;
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", captions));
    ScriptedPrompts prompts;
    PrintState state;
    TestReportWindow window(ReportSources{set, wv, captions, prompts, state, dir.path(), u"", QFont(QStringLiteral("Tahoma"), 8)});
    window.chartsBox->click();
    const int pages = window.pageCount();
    ASSERT_GT(pages, 100);

    // How long the window thread's event loop went without running a zero-interval timer.
    Clock::time_point last = Clock::now();
    double longestMs = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    // Cancel once the window shows half the pages written.
    int shownPage = 0, shownCount = 0, updates = 0;
    bool pressed = false;
    QString labelAtCancel;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PageProgressWindow* progress = ShownProgressWindow();
        if (!progress || pressed || progress->progressBar->maximum() == 0) return;
        if (progress->progressBar->value() != shownPage) ++updates;
        shownPage = progress->progressBar->value();
        shownCount = progress->progressBar->maximum();
        if (shownPage * 2 >= shownCount) {
            labelAtCancel = progress->pageLabel->text();
            if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
                progress->grab().save(QString(grabs) + "/report_pdf_progress.png");
            progress->cancelButton->click();
            pressed = true;
        }
    });
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("raport.pdf")));
    last = Clock::now();
    beat.start();
    watch.start();
    window.onWritePdf();
    beat.stop();
    watch.stop();

    ASSERT_TRUE(pressed);
    EXPECT_EQ(shownCount, pages);
    EXPECT_LT(shownPage, pages);
    EXPECT_GT(updates, 2);  // the count moved while the pages were written
    std::smatch m;
    const std::string label = labelAtCancel.toStdString();
    ASSERT_TRUE(std::regex_match(label, m, std::regex(R"(Page (\d+) of (\d+))"))) << label;
    EXPECT_EQ(std::stoi(m[2].str()), pages);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_TRUE(prompts.shown.empty());  // a Cancel is no error
    // Nothing under the final name, and no temporary left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("raport"), std::string::npos) << entry.path();
    // The window thread answered throughout; drawing a page of charts on it would take far more.
    EXPECT_LT(longestMs, 1000.0);
}

}  // namespace
}  // namespace vq::test::mw
