// The download of 62 results from the in-process simulated VQ with its bandwidth capped: measured
// time against the time the bytes need at that bandwidth plus the pauses the protocol mandates.
//
// Prints one line a bandwidth with the ratio; a ratio of 1.00 means no time is lost beyond the
// link's capacity and the fixed pauses. A download counts only when the set file holds the
// simulator's 62 slots byte for byte. A plain program: the run is too long to repeat.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "admin/download.h"
#include "measure/set_file.h"
#include "link/device_link.h"
#include "link/encodings.h"
#include "sim/simulator.h"

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kResults = 62;
// Pauses of the download itself: after the count query, and before the length check.
constexpr double kMandatedPausesS = 0.100 + 1.000;

bool RunOnce(int bandwidth, double& ratio, double& measured, double& ideal) {
    vq::sim::SimConfig config;
    config.storedCount = kResults;
    config.bandwidthBytesPerSecond = bandwidth;
    vq::sim::InProcessSim sim(config);
    vq::DeviceLink link;
    link.adopt(sim.takeClientFd(), "VQ BENCH");

    char pattern[] = "/tmp/bench_download_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return false;

    int stored = 0;
    auto start = std::chrono::steady_clock::now();
    vq::DownloadOutcome out = vq::RunDownload(link, link.deviceName(), dir, stored);
    auto end = std::chrono::steady_clock::now();
    // The file must hold the VQ's slots byte for byte, in the VQ's order.
    int differing = 0;
    if (out.errorCode == vq::DownloadError::None) {
        std::ifstream file(std::string(dir) + "/" + out.fileName, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (int i = 0; i < kResults; ++i) {
            const vq::RecordSlot expected = sim.device().slot(i);
            const std::size_t at = static_cast<std::size_t>(i) * expected.size();
            if (bytes.size() < at + expected.size() ||
                std::memcmp(bytes.data() + at, expected.data(), expected.size()) != 0)
                ++differing;
        }
        if (bytes.size() != kResults * vq::kSlotSize) ++differing;
    }
    std::filesystem::remove_all(dir);
    if (out.errorCode != vq::DownloadError::None || !out.lengthOk || out.count != kResults || differing != 0) {
        std::fprintf(stderr, "download failed: %s, count %d, %d slots not as the VQ holds them\n",
                     vq::DownloadErrorText(out.errorCode), out.count, differing);
        return false;
    }
    const double bytes = 5.0 + kResults * static_cast<double>(vq::kMemoryBlockSize);
    measured = std::chrono::duration<double>(end - start).count();
    ideal = bytes / bandwidth + kMandatedPausesS;
    ratio = measured / ideal;
    return true;
}

}  // namespace

int main() {
    bool ok = true;
    double worst = 0;
    for (int bandwidth : {20000, 80000}) {
        double ratio = 0, measured = 0, ideal = 0;
        if (!RunOnce(bandwidth, ratio, measured, ideal)) {
            ok = false;
            continue;
        }
        std::printf("download 62 results at %5d B/s: measured %.3f s, baseline %.3f s, ratio %.3f\n",
                    bandwidth, measured, ideal, ratio);
        if (ratio > worst) worst = ratio;
    }
    std::printf("worst ratio %.3f (goal <= 1.05)\n", worst);
    return ok && worst <= 1.05 ? 0 : 1;
}
