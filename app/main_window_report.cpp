// MainWindow's test report button: the report window over the shown set.
#include <QPushButton>

#include <filesystem>

#include "app/main_window.h"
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

}  // namespace

void MainWindow::onReport() {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    const std::u16string instrument = CameFromThisRunsVq(set.sourcePath, link.deviceName())
                                          ? vq::InstrumentText(captions, link.deviceName(), device.version)
                                          : std::u16string();
    // The report is of the set as it is now: the live preview may replace the shown one while
    // the window is open, and its PDF is written on a worker thread.
    const vq::MeasurementSet shown = vq::CopySet(set);
    vq::TestReportWindow window(vq::ReportSources{shown, wv, captions, prompts_, print, folder, instrument, font(), chartImage.size()},
                       this);
    window.exec();
}
