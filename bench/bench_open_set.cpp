// Opening and rating a large set file against the least any opening can do: reading its bytes.
//
// A 100 000-slot set file is written once to a temporary folder and read once to warm the page
// cache. Then, alternating, ReadSetFile + RateSet (the work behind "open set") and a bulk pread of
// the same bytes (1 MiB pieces, the 48 header bytes of each slot copied out) are timed several
// times each. Prints the median of each and the ratio; a ratio of 1.0 means opening a set costs
// no more than reading it. The goal is at most 1.5; the exit code only says whether the run
// itself worked.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "measure/record.h"
#include "measure/set_file.h"

namespace {

constexpr std::size_t kSlots = 100000;
constexpr int kRepetitions = 5;
constexpr double kGoal = 1.5;

// Small deterministic generator, so every run rates the same file.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // A value in [centre - spread, centre + spread].
    int16_t around(int centre, int spread) {
        return static_cast<int16_t>(centre - spread + static_cast<int>(next() % static_cast<uint32_t>(2 * spread + 1)));
    }
};

vq::ChannelValues PlausibleChannel(Lcg& rng) {
    vq::ChannelValues c;
    c.phaseA = rng.around(150, 40);
    c.phaseB = rng.around(330, 50);  // now and then below 300
    c.phaseC = rng.around(120, 40);
    c.phaseD = rng.around(180, 40);  // now and then below 150
    c.phaseAB = static_cast<int16_t>(c.phaseA + c.phaseB + rng.around(170, 20));
    c.phaseCD = static_cast<int16_t>(c.phaseC + c.phaseD);
    c.vacuum = rng.around(500, 25);
    return c;
}

bool WriteSetFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    Lcg rng;
    vq::RecordSlot slot{};
    bool ok = true;
    for (std::size_t i = 0; i < kSlots && ok; ++i) {
        vq::MeasurementRecord r;
        r.number = static_cast<uint16_t>(i + 1);
        r.second = static_cast<uint8_t>(i % 60);
        r.minute = static_cast<uint8_t>((i / 60) % 60);
        r.hour = static_cast<uint8_t>((i / 3600) % 24);
        r.day = static_cast<uint8_t>(1 + (i / 86400) % 28);
        r.month = 5;
        r.year = 24;
        r.channel1 = PlausibleChannel(rng);
        r.channel2 = PlausibleChannel(rng);
        r.rate = rng.around(600, 35);
        r.limping = rng.around(30, 25);
        r.deviceWord1 = static_cast<uint16_t>(rng.next());
        r.deviceByte = static_cast<uint8_t>(rng.next());
        vq::PackRecord(r, slot.data());
        ok = std::fwrite(slot.data(), 1, slot.size(), f) == slot.size();
    }
    return std::fclose(f) == 0 && ok;
}

bool WarmPageCache(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> buf(1 << 20);
    std::size_t total = 0, n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) total += n;
    std::fclose(f);
    return total == kSlots * vq::kSlotSize;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The work of opening a set: every record read, then rated. Returns -1 on failure.
double TimeOpenAndRate(const std::string& path, long& good) {
    const auto start = Clock::now();
    std::optional<vq::MeasurementSet> set = vq::ReadSetFile(path);
    if (!set) return -1;
    const int rated = vq::RateSet(*set, vq::WorkingValues{});
    const auto end = Clock::now();
    if (rated != static_cast<int>(kSlots)) return -1;
    good = 0;
    for (const vq::MeasurementRecord& r : set->records) good += r.good;
    return Ms(start, end);
}

// The least any opening can do: the same bytes read from the page cache with pread in 1 MiB
// pieces into one reused buffer, and the 48 header bytes of each slot copied out. No unpacking,
// no rating. Returns -1 on failure.
double TimeBulkRead(const std::string& path, unsigned& checksum) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    constexpr std::size_t kPieceSlots = 512;  // 1 MiB
    std::vector<uint8_t> piece(kPieceSlots * vq::kSlotSize);
    std::vector<uint8_t> headers(kSlots * vq::kRecordSize);
    bool ok = true;
    for (std::size_t first = 0; first < kSlots && ok; first += kPieceSlots) {
        const std::size_t slots = std::min(kPieceSlots, kSlots - first);
        const ssize_t want = static_cast<ssize_t>(slots * vq::kSlotSize);
        ok = ::pread(fd, piece.data(), static_cast<std::size_t>(want), static_cast<off_t>(first * vq::kSlotSize)) == want;
        for (std::size_t i = 0; i < slots && ok; ++i)
            std::memcpy(headers.data() + (first + i) * vq::kRecordSize, piece.data() + i * vq::kSlotSize, vq::kRecordSize);
    }
    ::close(fd);
    const auto end = Clock::now();
    if (!ok) return -1;
    checksum = 0;
    for (std::size_t i = 0; i < headers.size(); i += 7) checksum += headers[i];
    return Ms(start, end);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/bench_open_set_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(dir) + "/bench.meas";

    int rc = 0;
    std::vector<double> measured, baseline;
    long good = 0;
    unsigned checksum = 0;
    if (!WriteSetFile(path) || !WarmPageCache(path)) {
        std::fprintf(stderr, "could not write the set file %s\n", path.c_str());
        rc = 1;
    }
    for (int k = 0; k < kRepetitions && rc == 0; ++k) {
        const double a = TimeOpenAndRate(path, good);
        const double b = TimeBulkRead(path, checksum);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "reading the set file failed\n");
            rc = 1;
            break;
        }
        measured.push_back(a);
        baseline.push_back(b);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (rc != 0) return rc;

    const double x = Median(measured), y = Median(baseline);
    std::printf("open+rate %zu slots: %.1f ms, bulk pread of the same bytes: %.1f ms, ratio %.2f\n", kSlots, x, y, x / y);
    std::printf("(median of %d each; %ld of %zu rated good, header checksum %u; goal ratio <= %.1f)\n",
                kRepetitions, good, kSlots, checksum, kGoal);
    return 0;
}
