// The live preview on the main window: "podgląd pulsometru" against the simulated VQ's live mode,
// the strip's pixels, the result row, "Wyjście", and the strip drawn around each new sample
// against a whole redraw at two pixel densities; what the screen shows after the strip and its
// scroll bar scrolled a sample at a time, against both painted afresh; samples within one display
// frame shown together, and the last ones shown when the drawing stops.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/live_canvas.h"
#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/strip_scroll_bar.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "live/live_preview.h"
#include "measure/ui/csv_export_dialog.h"
#include "print/ui/print_options_dialog.h"
#include "print/ui/print_preview.h"
#include "print/ui/test_report_window.h"
#include "sim/replies.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

void ConnectTo(StartedWindow& w, const std::string& endpoint) {
    w.dir.write("vq_devices", "VQ-DEMO = " + endpoint + "\n");
    w.start();
    RunFirstSupervisorTick(*w.form);
}

// A started window connected to a simulated VQ on TCP loopback.
struct SimWindow {
    TcpSim vq;
    StartedWindow w;
    explicit SimWindow(const sim::SimConfig& config) : vq(config) { ConnectTo(w, vq.endpoint()); }
};

// A started window whose link is a socketpair the test writes the VQ's bytes into.
struct PairWindow {
    StartedWindow w;
    int vqFd = -1;
    PairWindow() {
        w.start();
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        w.form->link.adopt(fds[0], "VQ-TEST");
        w.form->device.connected = 1;
        w.form->startupDelayTimer->stop();
        UseAdoptedLink(*w.form);
        vqFd = fds[1];
    }
    ~PairWindow() { ::close(vqFd); }
    MainWindow& form() { return *w.form; }
    void send(const std::string& bytes) const { (void)!::write(vqFd, bytes.data(), bytes.size()); }
    // The preview started with its timers held, so the test ticks them. Its start command is
    // awaited for a bounded time: a preview that sends none fails the test instead of hanging it.
    void start() {
        form().onLivePreview();
        pollfd ready{vqFd, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the preview sent no start command";
        char command[4];
        (void)!::read(vqFd, command, sizeof command);
    }
    void sample(uint8_t flags, uint16_t c1, uint16_t c2) {
        send(sim::EncodeSample(flags, c1, c2));
        ReaderTick(form());
        form().onPreviewDrawerTick();
    }
};

int NonWhite(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

TEST(LivePreviewWindow, MeasurementGrowsScrollsAndEndsAsARatedRow) {
    sim::SimConfig config;
    config.storedCount = 7;
    config.samplesPerMeasurement = 270;
    config.liveStartDelayMs = 300;
    // One measurement: the row is looked at before any next one could replace it.
    config.liveMeasurements = 1;
    TcpSim vq(config);
    StartedWindow w;
    ConnectTo(w, vq.endpoint());
    MainWindow& f = *w.form;
    ASSERT_EQ(f.device.connected, 1);
    f.device.storedCount = 7;
    const int fileRowsBefore = static_cast<int>(w.prompts.shown.size());

    bool readerRanDuringTheBox = false;
    w.prompts.whileOpen = [&](const ShownMessage&) { readerRanDuringTheBox = f.previewReaderTimer->isActive(); };
    f.livePreviewAction->trigger();
    w.prompts.whileOpen = nullptr;
    ASSERT_EQ(static_cast<int>(w.prompts.shown.size()), fileRowsBefore + 1);
    const ShownMessage& box = w.prompts.shown.back();
    EXPECT_EQ(box.text, English("Form1_Work_with_VQ_Caption"));
    EXPECT_EQ(box.title, English("Form1_Attention_Local_Caption"));
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_TRUE(readerRanDuringTheBox);
    EXPECT_EQ(f.previewReaderTimer->interval(), 10);
    EXPECT_TRUE(WaitUntil([&] { return vq.device.liveRunning(); }));

    // The panel as the preview lays it out.
    EXPECT_EQ(f.resultsPanel->y(), 10);
    EXPECT_TRUE(f.resultsPanel->isVisible());
    EXPECT_EQ(f.chartTitleLabel->text(), Plain("Form1_VQ_PREVIEW_Caption"));
    EXPECT_TRUE(f.chartTitleLabel->isVisible());
    EXPECT_EQ(f.exitButton->text(), Q("Form1_Exit_Caption"));
    EXPECT_EQ(f.exitButton->x(), (f.resultsPanel->width() - f.exitButton->width()) / 2);
    EXPECT_EQ(f.exitButton->y(), f.resultsGrid->y() + f.resultsGrid->height() + 10);
    EXPECT_EQ(f.resultsGrid->height(), f.resultsGrid->rowHeight(0) * 3 + 5);
    EXPECT_TRUE(f.previewHintLabel->isVisible());
    EXPECT_EQ(f.previewHintLabel->text(), Q("Form1_Press_START_Caption"));
    EXPECT_EQ(f.previewHintLabel->y(), f.exitButton->y() + f.exitButton->height() + 5);
    for (QWidget* hidden : {static_cast<QWidget*>(f.resultsGrid), static_cast<QWidget*>(f.saveAsButton),
                            static_cast<QWidget*>(f.exportButton), static_cast<QWidget*>(f.printButton),
                            static_cast<QWidget*>(f.markGoodBox), static_cast<QWidget*>(f.ratingSwitchBox)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_FALSE(f.livePreviewAction->isEnabled());
    EXPECT_FALSE(f.deviceSettingsAction->isEnabled());
    EXPECT_FALSE(f.switchOffAction->isEnabled());
    EXPECT_FALSE(f.vqResultsMenu->menuAction()->isEnabled());
    // The supervisor's tick leaves every item that would exchange disabled (and the link to the
    // preview's reader).
    TickSupervisor(f);
    for (QAction* item : {f.livePreviewAction, f.downloadAction, f.deleteMemoryAction, f.deviceSettingsAction,
                          f.switchOffAction, f.connectAction})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    // No stored set opens over the preview: its menu is closed, its command does nothing.
    EXPECT_FALSE(f.pcMenu->menuAction()->isEnabled());
    const int dialogs = w.prompts.fileDialogs;
    f.onOpenSet();
    EXPECT_EQ(w.prompts.fileDialogs, dialogs);

    // Growing: the curves appear, the strip stays at its left end.
    ASSERT_TRUE(WaitUntil([&] { return f.livePreview()->samplesDrawn() >= 100; }));
    EXPECT_EQ(f.device.pollingState, kPollingMeasuring);
    EXPECT_EQ(f.previewReaderTimer->interval(), 10);
    EXPECT_TRUE(f.previewDrawerTimer->isActive());
    EXPECT_EQ(f.chartStrip->horizontalScrollBar()->value(), 0);
    EXPECT_GT(NonWhite(f.chartImage), 300);

    // The result: one marked, rated row; the VQ's stored count as it was.
    ASSERT_TRUE(WaitUntil([&] { return f.set.count == 1; }));
    ASSERT_EQ(static_cast<int>(w.prompts.shown.size()), fileRowsBefore + 1) << "no read error";
    EXPECT_EQ(f.livePreview()->samplesDrawn(), 270);
    EXPECT_EQ(f.chartStrip->horizontalScrollBar()->value(), 4 * (270 - 255));
    EXPECT_EQ(f.set.records[0].number, 1001);
    EXPECT_EQ(f.set.records[0].good, RateRecord(f.set.records[0], f.wv) ? 1 : 0);
    EXPECT_TRUE(f.set.isMarked(0));
    EXPECT_EQ(f.resultsGrid->rowCount(), 3);
    EXPECT_TRUE(f.resultsGrid->isVisible());
    EXPECT_TRUE(f.printButton->isVisible());
    EXPECT_TRUE(f.ratingSwitchBox->isVisible());
    EXPECT_FALSE(f.saveAsButton->isVisible());
    EXPECT_EQ(f.selectedRow(), 2);
    EXPECT_EQ(f.rowItems(2).front().text, u"1001");
    EXPECT_EQ(f.device.storedCount, 7);
    EXPECT_EQ(f.device.pollingState, kPollingIdle);
    EXPECT_EQ(f.supervisorTimer->interval(), 1000);
    EXPECT_TRUE(f.previewReaderTimer->isActive());
    EXPECT_FALSE(f.previewDrawerTimer->isActive());

    // The CSV export of the live result: the set's empty path and ".csv".
    CsvExportDialog exportWindow(f.set, false, f.wv, f.captions, w.prompts);
    exportWindow.setReopenDelay(1);
    exportWindow.onExport();
    std::ifstream csv(w.dir.file(".csv"), std::ios::binary);
    std::stringstream lines;
    lines << csv.rdbuf();
    EXPECT_NE(lines.str().find("\r\n1001;;"), std::string::npos) << lines.str();
    f.close();
}

TEST(LivePreviewWindow, TheNextMeasurementReplacesTheRow) {
    sim::SimConfig config;
    config.samplesPerMeasurement = 60;
    config.liveStartDelayMs = 100;
    config.livePauseMs = 200;
    TcpSim vq(config);
    StartedWindow w;
    ConnectTo(w, vq.endpoint());
    MainWindow& f = *w.form;
    ASSERT_EQ(f.device.connected, 1);
    f.livePreviewAction->trigger();
    ASSERT_TRUE(WaitUntil([&] { return f.set.count == 1 && f.set.records[0].number == 1001; }));
    // The keyboard stays where the user put it, and the result's controls stay on screen, while
    // the next measurement is drawn and when its result replaces the row.
    f.printButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(f.focusWidget(), f.printButton);
    std::vector<QWidget*> controls{f.resultsGrid, f.printButton, f.reportButton, f.ratingSwitchBox};
    bool alwaysShown = true;
    bool focusKept = true;
    bool drewTheNext = false;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* control : controls) alwaysShown = alwaysShown && control->isVisible();
        focusKept = focusKept && f.focusWidget() == f.printButton;
        drewTheNext = drewTheNext || (f.device.pollingState == kPollingMeasuring && f.livePreview()->samplesDrawn() > 0);
        return f.set.count == 1 && f.set.records[0].number == 1002;
    }));
    EXPECT_TRUE(drewTheNext);
    EXPECT_TRUE(alwaysShown);
    EXPECT_TRUE(focusKept);
    EXPECT_EQ(f.resultsGrid->rowCount(), 3);
    EXPECT_EQ(f.rowItems(2).front().text, u"1002");
    f.close();
}

TEST(LivePreviewWindow, FiftyMeasurementsBackToBackGiveFiftyRowsOneAMeasurement) {
    sim::SimConfig config;
    config.sampleIntervalMs = 5;
    config.samplesPerMeasurement = 40;
    config.liveStartDelayMs = 100;
    config.livePauseMs = 20;
    config.liveMeasurements = 50;
    TcpSim vq(config);
    StartedWindow w;
    ConnectTo(w, vq.endpoint());
    MainWindow& f = *w.form;
    f.supervisorTimer->start();  // the supervisor at its own pace beside the preview
    f.livePreviewAction->trigger();
    std::vector<int> rows;  // the number of each result row as it appears
    WaitUntil([&] {
        if (f.set.count == 1 && f.resultsGrid->rowCount() == 3 && (rows.empty() || rows.back() != f.set.records[0].number))
            rows.push_back(f.set.records[0].number);
        return rows.size() == 50 || w.prompts.shown.size() > 1;
    }, 60000);
    std::vector<int> expected;
    for (int n = 1001; n <= 1050; ++n) expected.push_back(n);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(w.prompts.shown.size(), 1u) << "no read error, no lost link";
    EXPECT_EQ(f.device.connected, 1);
    f.close();
}

TEST(LivePreviewWindow, EscapeOrTheCloseEndsAStartOnASlowVqAndTheVqAnswersAgain) {
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the window's close" : "Escape");
        // START is a minute away, and the link carries 3000 bytes a second.
        sim::SimConfig slow;
        slow.liveStartDelayMs = 60000;
        slow.bandwidthBytesPerSecond = 3000;
        SimWindow s(slow);
        TcpSim& vq = s.vq;
        StartedWindow& w = s.w;
        MainWindow& f = *w.form;
        ASSERT_EQ(f.device.connected, 1);
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.livePreviewAction->trigger();
        ASSERT_TRUE(WaitUntil([&] { return vq.device.liveRunning(); }));
        ASSERT_TRUE(f.livePreview()->reading());
        const std::size_t boxes = w.prompts.shown.size();

        if (byClose) {
            f.close();
            EXPECT_FALSE(f.isVisible());
        } else {
            QTest::keyClick(&f, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !f.livePreview()->reading(); }, 2000));
            Settle(f);
            // Off the screen as after "Wyjście", ready to start again.
            EXPECT_FALSE(f.resultsPanel->isVisible());
            EXPECT_FALSE(f.chartTitleLabel->isVisible());
            EXPECT_TRUE(f.livePreviewAction->isEnabled());
            EXPECT_TRUE(f.deviceSettingsAction->isEnabled());
        }
        EXPECT_EQ(f.livePreview()->outcome(), LiveOutcome::Cancelled);
        EXPECT_FALSE(f.previewReaderTimer->isActive());
        EXPECT_FALSE(f.previewDrawerTimer->isActive());
        EXPECT_EQ(w.prompts.shown.size(), boxes) << "a cancel says nothing";
        // The VQ was told to leave its live mode (before the link closed).
        EXPECT_TRUE(WaitUntil([&] { return !vq.device.liveRunning(); }, 2000));
        if (!byClose) {
            EXPECT_EQ(f.device.pollingState, kPollingIdle);
            EXPECT_EQ(QueryDevice(f.link, "#MQ\r", 5, IsCountReply), 0) << "the VQ answers again";
            f.close();
        }
    }
}

TEST(LivePreviewWindow, NoLinkCheckTakesTheBytesOfAWaitingPreview) {
    PairWindow p;
    MainWindow& f = p.form();
    f.supervisorTimer->stop();  // the window took the test's link as its connection
    p.start();
    ASSERT_EQ(f.device.pollingState, kPollingIdle);
    // A measurement starts while the supervisor ticks: its first records are the preview's.
    p.send(sim::EncodeSample(0x01, 800, 400) + sim::EncodeSample(0x01, 808, 400));
    f.onSupervisorTick();
    f.session().waitUntilIdle(5000);
    char byte;
    EXPECT_EQ(::recv(p.vqFd, &byte, 1, MSG_DONTWAIT), -1) << "no \"?\" while the preview reads";
    ReaderTick(f);
    f.onPreviewDrawerTick();
    EXPECT_EQ(f.livePreview()->samplesDrawn(), 2);
    // Once the preview has stopped reading (here: "Wyjście", which tells the VQ to stop
    // streaming), the supervisor checks again.
    f.exitButton->click();
    f.session().waitUntilIdle(5000);
    char stop[4] = {};
    ASSERT_EQ(::recv(p.vqFd, stop, sizeof stop, MSG_DONTWAIT), 4);
    EXPECT_EQ(std::string(stop, 4), "#PV\r");
    f.device.pollingState = kPollingIdle;
    f.onSupervisorTick();
    ASSERT_TRUE(Readable(p.vqFd));
    EXPECT_EQ(::recv(p.vqFd, &byte, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(byte, '?');
}

TEST(LivePreviewWindow, TheFirstSampleDrawsNothingTheSecondOneSegment) {
    PairWindow p;
    MainWindow& f = p.form();
    p.start();
    const int h = f.chartImage.height();
    p.sample(0x01, 800, 400);
    EXPECT_EQ(NonWhite(f.chartImage), 0);
    p.sample(0x01, 800, 400);
    // A level segment of each channel from x 0 to 4: green at H - 200 - 40, blue at H - 100 - 60.
    EXPECT_EQ(NonWhite(f.chartImage), 10);
    for (int x = 0; x <= 4; ++x) {
        EXPECT_EQ(f.chartImage.pixel(x, h - 240), qRgb(0, 128, 0)) << x;
        EXPECT_EQ(f.chartImage.pixel(x, h - 160), qRgb(0, 0, 255)) << x;
    }
    EXPECT_EQ(f.lastLiveSampleFlags, 0x01);
}

TEST(LivePreviewWindow, ExitDuringAMeasurementLeavesThePollingStateMeasuring) {
    PairWindow p;
    MainWindow& f = p.form();
    const QPoint exitPlace = f.exitButton->pos();
    p.start();
    p.sample(0x01, 800, 400);
    p.sample(0x01, 808, 400);
    ASSERT_EQ(f.device.pollingState, kPollingMeasuring);
    f.exitButton->click();
    Settle(f);
    EXPECT_EQ(f.device.pollingState, kPollingMeasuring);
    EXPECT_FALSE(f.previewReaderTimer->isActive());
    EXPECT_FALSE(f.previewDrawerTimer->isActive());
    EXPECT_FALSE(f.resultsPanel->isVisible());
    EXPECT_FALSE(f.chartTitleLabel->isVisible());
    EXPECT_TRUE(f.livePreviewAction->isEnabled());
    EXPECT_TRUE(f.deviceSettingsAction->isEnabled());
    EXPECT_TRUE(f.switchOffAction->isEnabled());
    EXPECT_TRUE(f.vqResultsMenu->menuAction()->isEnabled());
    EXPECT_EQ(f.exitButton->x(), exitPlace.x());
    EXPECT_EQ(f.set.count, 0);
    char stop[4] = {};
    ASSERT_EQ(::recv(p.vqFd, stop, sizeof stop, MSG_DONTWAIT), 4);
    EXPECT_EQ(std::string(stop, 4), "#PV\r") << "the VQ is told to leave its live mode";

    // No link check while the state stays measuring: nothing more goes to the VQ.
    TickSupervisor(f);
    char byte;
    EXPECT_EQ(::recv(p.vqFd, &byte, 1, MSG_DONTWAIT), -1);
}

TEST(LivePreviewWindow, APrintWindowKeepsTheSetItWasOpenedOn) {
    PairWindow p;
    MainWindow& f = p.form();
    p.start();
    // One whole measurement through the reader and the drawer, ending with result `number`.
    auto measure = [&](uint16_t number) {
        p.sample(0x01, 800, 400);
        p.sample(0x01, 808, 400);
        MeasurementRecord r = test::GoldenRecord();
        r.number = number;
        p.send(sim::EncodeSample(0x02, 0, 0) + sim::EncodeResultRecord(r));
        ReaderTick(f);
        f.onPreviewDrawerTick();
    };
    measure(1011);
    ASSERT_EQ(f.set.count, 1);
    ASSERT_EQ(f.set.records[0].number, 1011);

    f.print.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    f.print.printer->setOutputFormat(QPrinter::PdfFormat);
    f.print.options.results = true;
    const std::string pdf = p.w.dir.file("live.pdf");
    p.w.prompts.fileAnswers.push_back(QString::fromStdString(pdf));
    bool printed = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<PrintOptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        // The next measurement ends behind the open window and replaces the shown set.
        measure(1014);
        EXPECT_EQ(f.set.records[0].number, 1014);
        window->onPrint();
        printed = true;
        if (window->isVisible()) window->reject();
    });
    f.onPrint();
    ASSERT_TRUE(printed);
    const std::string text = test::RunCommand("pdftotext -layout '" + pdf + "' -").out;
    EXPECT_NE(text.find("1011"), std::string::npos) << text;
    EXPECT_EQ(text.find("1014"), std::string::npos) << text;
}

TEST(LivePreviewWindow, AResultThatDoesNotConvertLeavesNoRow) {
    PairWindow p;
    MainWindow& f = p.form();
    p.start();
    p.sample(0x01, 800, 400);
    p.send(sim::EncodeSample(0x02, 0, 0) + "#" + std::string(96, 'Z'));
    ReaderTick(f);
    f.onPreviewDrawerTick();
    ASSERT_EQ(p.w.prompts.shown.size(), 2u);
    EXPECT_EQ(p.w.prompts.shown[1].text, u"Błąd odczytu 2");
    EXPECT_EQ(f.resultsGrid->rowCount(), 2);
    EXPECT_TRUE(f.supervisorTimer->isActive());
    EXPECT_FALSE(f.previewReaderTimer->isActive());
    EXPECT_TRUE(f.previewDrawerTimer->isActive());
    f.onPreviewDrawerTick();
    EXPECT_EQ(p.w.prompts.shown.back().text, u"Błąd odczytu 1");
    EXPECT_FALSE(f.previewDrawerTimer->isActive());
}

// Coloured (neither white nor grey) pixels of `image` inside `box`: the curves, not a frame or text.
int CurvePixels(const QImage& image, const QRect& box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.saturation() > 100 ? 1 : 0;
        }
    return n;
}

// The report window against the simulated VQ measuring on: the PDF holds the result the window
// was opened on, the window says newer ones arrived, the live chart is included, and the written
// report reaches afterReportWritten.
TEST(LivePreviewWindow, TheReportWindowKeepsTheResultItWasOpenedOnAndSaysNewerOnesArrived) {
    sim::SimConfig config;
    config.samplesPerMeasurement = 60;
    config.liveStartDelayMs = 100;
    config.livePauseMs = 300;
    SimWindow sim(config);
    MainWindow& f = *sim.w.form;
    ASSERT_EQ(f.device.connected, 1);
    std::vector<std::string> written;
    f.reportWrittenWatch = [&](const std::string& setPath) { written.push_back(setPath); };
    f.livePreviewAction->trigger();
    ASSERT_TRUE(WaitUntil([&] { return f.set.count == 1 && f.set.records[0].number == 1001 && f.reportButton->isVisible(); }));

    const std::string pdf = sim.w.dir.file("live-report.pdf");
    sim.w.prompts.fileAnswers.push_back(QString::fromStdString(pdf));
    bool checked = false;
    int newer = 0;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TestReportWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->notice().isEmpty());
        ASSERT_EQ(window->unitsTable->rowCount(), 1);
        EXPECT_EQ(window->unitsTable->item(0, 0)->text(), "1001");
        // A live result's chart: the image that holds its curve, on a page of its own.
        ASSERT_TRUE(window->chartsBox->isEnabled());
        window->chartsBox->click();
        EXPECT_EQ(window->pageCount(), 2);
        // The next measurement ends behind the open window and replaces the shown result.
        EXPECT_TRUE(WaitUntil([&] { return f.set.count == 1 && f.set.records[0].number > 1001; }, 20000));
        newer = f.set.records[0].number;
        EXPECT_TRUE(WaitUntil([&] { return !window->notice().isEmpty(); }, 5000));
        EXPECT_EQ(window->notice(), Q("Report_Newer_Results"));
        EXPECT_EQ(window->unitsTable->item(0, 0)->text(), "1001");
        window->onWritePdf();
        checked = true;
        window->reject();
    });
    f.onReport();
    ASSERT_TRUE(checked);
    ASSERT_GT(newer, 1001);
    const std::string text = test::RunCommand("pdftotext -layout '" + pdf + "' -").out;
    EXPECT_TRUE(std::regex_search(text, std::regex("\\b1001\\b"))) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("\\b" + std::to_string(newer) + "\\b"))) << text;
    EXPECT_NE(test::RunCommand("pdfinfo '" + pdf + "'").out.find("Pages:           2"), std::string::npos);
    EXPECT_EQ(written, std::vector<std::string>{""});  // once, for a live result without a set file
    // The chart page holds the live curve: coloured pixels inside the chart box (its scales'
    // coloured figures stand outside it).
    const std::string png = sim.w.dir.file("live-report-2");
    ASSERT_EQ(RunCommand("pdftoppm -r 150 -f 2 -l 2 -png -singlefile '" + pdf + "' '" + png + "'").status, 0);
    const QImage page(QString::fromStdString(png + ".png"));
    const QRect chartBox(page.width() * 12 / 100, page.height() * 15 / 100, page.width() * 75 / 100, page.height() * 7 / 100);
    EXPECT_GT(CurvePixels(page, chartBox), 50);  // none without the live chart
    if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
        std::filesystem::copy_file(pdf, std::string(grabs) + "/report-live.pdf", std::filesystem::copy_options::overwrite_existing);
    f.close();
}

TEST(LivePreviewWindow, ALiveResultPrintsItsCurveOnPaperAndInThePreview) {
    PairWindow p;
    MainWindow& f = p.form();
    p.start();
    for (int i = 0; i < 120; ++i)
        p.sample(0x01, static_cast<uint16_t>(400 + (i % 50) * 16), static_cast<uint16_t>(300 + (i % 25) * 8));
    p.send(sim::EncodeSample(0x02, 0, 0) + sim::EncodeResultRecord(GoodRecord(7)));
    ReaderTick(f);
    f.onPreviewDrawerTick();
    ASSERT_EQ(f.set.count, 1);
    ASSERT_GT(CurvePixels(f.chartImage, QRect(0, 0, 480, 260)), 400);

    f.print.options = {false, true, true};  // charts and results
    f.print.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    f.print.printer->setOutputFormat(QPrinter::PdfFormat);
    for (const char* language : {"english", "polski"}) {
        SCOPED_TRACE(language);
        p.w.dir.write("lang_choosed", std::string(language) + "\r\n");
        ASSERT_EQ(LoadLanguage(f.captions, p.w.prompts), LoadLanguageResult::Loaded);
        f.applyCaptions();
        const std::string pdf = p.w.dir.file(std::string("live-") + language + ".pdf");
        p.w.prompts.fileAnswers.push_back(QString::fromStdString(pdf));
        int previewCurve = -1;
        QTimer::singleShot(0, [&] {
            auto* options = qobject_cast<PrintOptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(options);
            QTimer::singleShot(0, [&] {
                auto* preview = qobject_cast<PrintPreview*>(QApplication::activeModalWidget());
                ASSERT_TRUE(preview);
                // The chart box of the first record: x 56 .. 944, y 146 .. 346; the curve's first
                // 120 samples fill the left 480 of the chart's 1000 columns.
                previewCurve = CurvePixels(preview->pageImage(), QRect(56, 146, 888, 200));
                if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
                    preview->pageImage().save(QString(grabs) + "/live-preview-" + language + ".png");
                preview->reject();
            });
            options->previewButton->click();
            options->printButton->click();
        });
        f.printButton->click();

        EXPECT_GT(previewCurve, 400);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
            std::filesystem::copy_file(pdf, std::string(grabs) + "/live-" + language + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        // The chart box of page 1 at 600 dpi: (350, 730) .. (4608, 1730).
        const std::string png = p.w.dir.file(std::string("live-") + language);
        ASSERT_EQ(RunCommand("pdftoppm -r 600 -f 1 -l 1 -x 350 -y 730 -W 4258 -H 1000 -png -singlefile '" + pdf +
                             "' '" + png + "'").status, 0);
        const QImage box(QString::fromStdString(png + ".png"));
        ASSERT_EQ(box.size(), QSize(4258, 1000));
        EXPECT_GT(CurvePixels(box, QRect(0, 0, 2200, 1000)), 4000);
        EXPECT_EQ(CurvePixels(box, QRect(2200, 0, 2058, 1000)), 0) << "nothing past the curve's end";
        const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>&1").out;
        const std::string title = ToQString(WithoutMnemonic(LookupCaption(f.captions, "Form1_VQ_PREVIEW_Caption"))).toStdString();
        EXPECT_NE(text.find(title), std::string::npos) << text;
    }
}

// The whole curve as a full redraw paints it: white, every channel-1 segment, every channel-2 one.
QImage WholeRedraw(const LiveStrip& strip, qreal density) {
    QImage image((QSizeF(2000, 260) * density).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(density);
    image.fill(Qt::white);
    QPainter painter(&image);
    const auto& c1 = strip.channel1();
    const auto& c2 = strip.channel2();
    painter.setPen(QPen(QColor(0, 128, 0), 1));
    for (int k = 1; k <= 498; ++k) painter.drawLine((k - 1) * 4, 220 - c1[k - 1] / 4, k * 4, 220 - c1[k] / 4);
    painter.setPen(QPen(QColor(0, 0, 255), 1));
    for (int k = 1; k <= 498; ++k) painter.drawLine((k - 1) * 4, 200 - c2[k - 1] / 4, k * 4, 200 - c2[k] / 4);
    return image;
}

TEST(LivePreviewWindow, DrawingAroundTheNewSampleEqualsTheWholeRedraw) {
    for (const qreal density : {1.0, 1.5}) {
        SCOPED_TRACE(density);
        QImage image((QSizeF(2000, 260) * density).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(density);
        LiveCanvas canvas(image, nullptr, nullptr);
        LiveStrip strip;
        strip.startMeasurement(canvas);
        // Curves that cross each other and jump, so neighbouring segments share pixels.
        for (int i = 0; i < 620; ++i) {
            const uint16_t c1 = static_cast<uint16_t>(200 + (i * 37) % 640);
            const uint16_t c2 = static_cast<uint16_t>(260 + (i * 53) % 600);
            strip.addSample(canvas, c1, c2);
            canvas.show();
            if (i < 255) continue;
            ASSERT_TRUE(image == WholeRedraw(strip, density)) << "sample " << i + 1;
        }
    }
}

// What the window's backing store holds over a widget: the pixels on the screen, not a repaint.
QImage OnScreen(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage PaintedAfresh(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The strip built as the main window builds it, in a window wide enough for all of it.
struct StripWindow {
    QImage image = MakeChartImage(1.0);
    QWidget window;
    QScrollArea* area = new QScrollArea(&window);
    ChartImage* chart = nullptr;
    QScrollBar* bar = nullptr;
    StripWindow() {
        window.resize(1100, 320);
        area->setGeometry(30, 20, 1020, 260);
        area->setHorizontalScrollBar(new StripScrollBar(Qt::Horizontal));
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        chart = new ChartImage(image, content);
        chart->move(12, 6);
        content->setFixedSize(12 + 2000, 6 + 260);
        area->setWidget(content);
        bar = area->horizontalScrollBar();
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget* strip() const { return area->viewport(); }
    // Whether the screen shows what painting the strip and its scroll bar whole shows.
    bool screenIsCurrent() const {
        return OnScreen(strip()) == PaintedAfresh(strip()) && OnScreen(bar) == PaintedAfresh(bar);
    }
};

// Events processed until the canvas has shown what it drew and the repaint that asks for is done.
void UntilShown(const LiveCanvas& canvas) {
    while (canvas.presentPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

uint16_t Channel1(int i) { return static_cast<uint16_t>(200 + (i * 37) % 640); }
uint16_t Channel2(int i) { return static_cast<uint16_t>(260 + (i * 53) % 600); }

TEST(LivePreviewWindow, TheScrolledStripOnScreenEqualsTheStripPaintedAfresh) {
    // The strip moves by moving the pixels already shown and paints only what it uncovers and
    // the band around the new sample; its scroll bar repaints only around its slider's ends.
    // After every sample, once it is shown, the screen must show what painting both whole
    // shows, up to and past the end of the scroll range.
    StripWindow w;
    LiveCanvas canvas(w.image, w.chart, w.bar);
    LiveStrip curve;
    curve.startMeasurement(canvas);
    for (int i = 0; i < 520; ++i) {
        curve.addSample(canvas, Channel1(i), Channel2(i));
        canvas.show();
        if (i < 250) continue;
        UntilShown(canvas);
        ASSERT_TRUE(OnScreen(w.strip()) == PaintedAfresh(w.strip())) << "strip, sample " << i + 1;
        ASSERT_TRUE(OnScreen(w.bar) == PaintedAfresh(w.bar))
            << "scroll bar, sample " << i + 1 << ", value " << w.bar->value();
    }
    EXPECT_EQ(w.bar->value(), w.bar->maximum());
    EXPECT_GT(NonWhite(PaintedAfresh(w.strip())), 1000);
}

TEST(LivePreviewWindow, SamplesWithinOneFrameAreShownTogetherAndTheLastOnesAreNotLost) {
    StripWindow w;
    int moves = 0;
    QObject::connect(w.bar, &QScrollBar::valueChanged, [&] { ++moves; });
    auto canvas = std::make_unique<LiveCanvas>(w.image, w.chart, w.bar);
    LiveStrip curve;
    curve.startMeasurement(*canvas);
    int i = 0;
    auto sample = [&] {
        curve.addSample(*canvas, Channel1(i), Channel2(i));
        ++i;
        canvas->show();
    };
    // Samples until one waits for the frame: a sample shown at once is painted and starts a
    // frame, and the next one falls within it (unless a loaded machine took the whole frame for
    // that, so a few tries).
    auto waitingSample = [&] {
        for (int tries = 0; tries < 50 && !canvas->presentPending(); ++tries) {
            QCoreApplication::processEvents();
            sample();
        }
        ASSERT_TRUE(canvas->presentPending());
    };
    while (i < 300) sample();
    UntilShown(*canvas);
    ASSERT_EQ(w.bar->value(), 4 * (300 - 255));

    // A sample while a showing waits joins it: the strip moves once, by both.
    waitingSample();
    const int shownBefore = w.bar->value();
    moves = 0;
    sample();
    EXPECT_TRUE(canvas->presentPending());
    EXPECT_EQ(w.bar->value(), shownBefore) << "the frame is not over";
    UntilShown(*canvas);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(w.bar->value(), shownBefore + 8);
    EXPECT_EQ(w.bar->value(), 4 * (i - 255));
    EXPECT_TRUE(w.screenIsCurrent());

    // The drawing stops with a sample waiting: it is shown at once.
    waitingSample();
    canvas->presentNow();
    EXPECT_FALSE(canvas->presentPending());
    EXPECT_EQ(w.bar->value(), 4 * (i - 255));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.screenIsCurrent());

    // A new measurement while a sample waits: the strip cleared and back at its left end, both
    // shown with the frame, nothing of the old curve left.
    waitingSample();
    curve.startMeasurement(*canvas);
    i = 0;
    sample();
    sample();
    UntilShown(*canvas);
    EXPECT_EQ(w.bar->value(), 0);
    EXPECT_TRUE(w.screenIsCurrent());
    const QImage restarted = OnScreen(w.strip());
    EXPECT_LE(CurvePixels(restarted, restarted.rect()), 30) << "the first segment of each channel only";

    // A canvas that goes with a sample waiting leaves the strip as it was.
    waitingSample();
    const QImage shown = OnScreen(w.strip());
    canvas.reset();
    QTest::qWait(40);
    EXPECT_TRUE(OnScreen(w.strip()) == shown);
}

// What the main window's strip shows once a measurement's samples, sent faster than the screen
// shows them, end with the result, with a sample that does not convert, or with "Wyjście" (which
// hides the panel and the strip with it).
TEST(LivePreviewWindow, TheStripShowsTheLastSampleWhenTheDrawingStops) {
    enum class Ending { Result, ReadError, Exit };
    for (const Ending ending : {Ending::Result, Ending::ReadError, Ending::Exit}) {
        SCOPED_TRACE(static_cast<int>(ending));
        PairWindow p;
        MainWindow& f = p.form();
        f.resize(1150, f.height());  // the whole strip on the screen
        p.start();
        for (int i = 0; i < 300; ++i) p.sample(0x01, Channel1(i), Channel2(i));
        ASSERT_TRUE(f.liveCanvas()->presentPending());
        if (ending == Ending::Exit) {
            f.exitButton->click();
        } else {
            p.send(ending == Ending::Result ? sim::EncodeSample(0x02, 0, 0) + sim::EncodeResultRecord(GoodRecord(7))
                                            : std::string("#zz00000000"));
            ReaderTick(f);
            f.onPreviewDrawerTick();
        }
        EXPECT_FALSE(f.liveCanvas()->presentPending());
        EXPECT_EQ(f.chartStrip->horizontalScrollBar()->value(), 4 * (300 - 255));
        QCoreApplication::processEvents();
        QWidget* strip = f.chartStrip->viewport();
        EXPECT_EQ(strip->isVisible(), ending != Ending::Exit);
        if (strip->isVisible()) {
            EXPECT_TRUE(OnScreen(strip) == PaintedAfresh(strip));
        }
    }
}

}  // namespace
}  // namespace vq::test::mw
