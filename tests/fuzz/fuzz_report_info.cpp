// The report's side files as anyone may leave them (NAME.meas.report, technician.report, --info):
// whatever the bytes, reading ends, and a round trip holds: the fields read, written back into
// the same text and read again are the same fields, a second write changes nothing, and every
// line that is not one of the fields (comments, unknown keys) is still there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "lang/caption_table.h"
#include "print/report_info.h"
#include "tests/fuzz/fuzz_support.h"

using vq::fuzz::Check;

namespace {

void Write(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

bool Same(const vq::ReportInfo& a, const vq::ReportInfo& b) {
    return vq::ReportInfoText(a, vq::ReportFields::All) == vq::ReportInfoText(b, vq::ReportFields::All) && a.units == b.units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string folder = vq::fuzz::ScratchFolder("fuzz_report_info");
    const std::string path = folder + "/set.meas.report";
    Write(path, data, size);
    vq::ReportInfo read;
    const vq::ReportInfoRead result = vq::ReadReportInfo(path, read, vq::ReportFields::All);
    if (result != vq::ReportInfoRead::Read) {
        Check(result == vq::ReportInfoRead::NotText || result == vq::ReportInfoRead::TooLarge);
        // A file that could not be read is never replaced.
        Check(vq::SaveReportInfo(path, read, vq::ReportFields::All) == vq::ReportInfoWrite::NotReplaced);
        return 0;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Written back into its own text and read again: the same fields.
    const std::string merged = vq::MergeReportInfo(text, read, vq::ReportFields::All);
    vq::ReportInfo again;
    Check(vq::ParseReportInfo(merged, again, vq::ReportFields::All));
    Check(Same(read, again));
    Check(vq::MergeReportInfo(merged, again, vq::ReportFields::All) == merged);
    // Comments survive the write.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.front() == '#') Check(merged.find(std::string(line) + "\n") != std::string::npos);
        at = end + 1;
    }
    // And through the file: saved, read, the same; saved again: nothing to write.
    vq::ReportInfo edited = read;
    edited.customer += u"!";
    edited.units[3] = u"Stall 3";
    const vq::ReportInfoWrite saved = vq::SaveReportInfo(path, edited, vq::ReportFields::All);
    Check(saved == vq::ReportInfoWrite::Written);
    vq::ReportInfo back;
    Check(vq::ReadReportInfo(path, back, vq::ReportFields::All) == vq::ReportInfoRead::Read);
    Check(Same(back, edited) || merged.size() > vq::kReportInfoLimit - 64);
    if (Same(back, edited)) Check(vq::SaveReportInfo(path, back, vq::ReportFields::All) == vq::ReportInfoWrite::Unchanged);
    return 0;
}
