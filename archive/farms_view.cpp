// The Farms window's plain logic: figure texts, the trend chart's scale, the state of a visit's
// set file.
#include "archive/farms_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "archive/set_digest.h"
#include "base/regular_file.h"
#include "measure/set_file.h"

namespace vq {

std::string FigureText(Figure figure, std::optional<int> value) {
    if (!value) return "-";
    if (!FigureInTenths(figure)) return std::to_string(*value);
    const int whole = *value / 10, tenth = *value % 10;
    std::string text = (*value < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + ".";
    text += static_cast<char>('0' + (tenth < 0 ? -tenth : tenth));
    return text;
}

TrendScale ScaleOf(const UnitTrend& trend) {
    std::optional<int> low, high;
    auto take = [&](std::optional<int> v) {
        if (!v) return;
        low = low ? std::min(*low, *v) : *v;
        high = high ? std::max(*high, *v) : *v;
    };
    for (const TrendPoint& p : trend.points) take(p.value);
    take(trend.limit.low);
    take(trend.limit.high);
    if (!low) return {};
    const int room = std::max(1, (*high - *low) / 10);
    return {*low - room, *high + room};
}

VisitFileState StateOfVisitFile(const Archive& archive, const VisitSummary& visit) {
    const std::string path = archive.setFileOf(visit);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return VisitFileState::Missing;
    // A whole result is one slot: a file of another size than the archived results holds other bytes.
    if (static_cast<uint64_t>(info.st_size) / kSlotSize != static_cast<uint64_t>(visit.results))
        return VisitFileState::Changed;
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes)) return VisitFileState::Missing;
    return Sha256Hex(bytes.data(), bytes.size()) == visit.sha256 ? VisitFileState::Archived : VisitFileState::Changed;
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

}  // namespace vq
