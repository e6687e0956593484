// MainWindow's test report button: the report window over a copy of the shown set, and what
// follows a report written.
#include <QPushButton>

#include <cstring>
#include <filesystem>

#include "app/main_window.h"
#include "archive/ui/report_visit_archiver.h"
#include "print/ui/test_report_window.h"

namespace {

// When the program started: a set file written since then by a download came from this run's VQ.
const std::filesystem::file_time_type kStarted = std::filesystem::file_time_type::clock::now();

// The set is a live result of the connected VQ, or a file the download of this run wrote from it
// ("NAME (  n).meas").
bool CameFromThisRunsVq(const std::string& setPath, const std::string& deviceName) {
    if (deviceName.empty()) return false;
    if (setPath.empty()) return true;
    const std::string name = std::filesystem::path(setPath).filename().string();
    if (name.rfind(deviceName + " (", 0) != 0) return false;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(setPath, ec);
    return !ec && written >= kStarted;
}

// The same results: the same file, or the same records byte for byte (a live result replaced
// by the next measurement is not).
bool SameResults(const vq::MeasurementSet& a, const vq::MeasurementSet& b) {
    if (a.sourcePath != b.sourcePath || a.records.size() != b.records.size()) return false;
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        uint8_t left[vq::kRecordSize], right[vq::kRecordSize];
        vq::PackRecord(a.records[i], left);
        vq::PackRecord(b.records[i], right);
        if (std::memcmp(left, right, sizeof left) != 0) return false;
    }
    return true;
}

}  // namespace

void MainWindow::onReport() {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    const std::u16string instrument = CameFromThisRunsVq(set.sourcePath, link.deviceName())
                                          ? vq::InstrumentText(captions, link.deviceName(), device.version)
                                          : std::u16string();
    // The window reports the results as they are now: the live preview may replace the shown
    // ones while it is open, and the window then says so. A live result's chart is the image
    // that holds its curve.
    const vq::MeasurementSet shown = vq::CopySet(set);
    vq::ReportSources sources{shown, wv, captions, prompts_, print, folder, instrument, font(), chartImage.size()};
    if (!shown.sourceFile.isOpen()) sources.shownChart = chartImage.copy();
    sources.newerResults = [this, &shown] { return !SameResults(set, shown); };
    vq::TestReportWindow window(std::move(sources), this);
    connect(&window, &vq::TestReportWindow::reportWritten, this, [this, &shown] { afterReportWritten(shown.sourcePath); });
    window.exec();
}

void MainWindow::afterReportWritten(const std::string& setPath) {
    if (reportWrittenWatch) reportWrittenWatch(setPath);
    // The farms' archive takes the visit of a written report, on a worker: the report is
    // written whatever comes of it (a live result has no set file, so no visit). The outcome
    // is said in the report window while it is open.
    if (setPath.empty()) return;
    auto* archiver = findChild<vq::ReportVisitArchiver*>(QString(), Qt::FindDirectChildrenOnly);
    if (!archiver) {
        archiver = new vq::ReportVisitArchiver(captions, prompts_, this);
        archiver->showLine = [this](const QString& line) {
            auto* window = findChild<vq::TestReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
            if (!window) return false;
            window->showAfterWrite(line);
            return true;
        };
    }
    std::error_code ec;
    archiver->archiveVisit(std::filesystem::current_path(ec).string(), setPath, wv);
}
