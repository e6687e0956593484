// Reading and writing the report's key = value files.
#include "print/report_info.h"

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lang/caption_table.h"
#include "base/regular_file.h"
#include "base/replace_file.h"

namespace vq {

namespace {

// Turns report fields into "key = value" lines and back. The table kFields drives both directions,
// and Keeps() picks the entries a call deals with, so the technician's fields and the set's fields
// can live in two files and be read one after the other into the same ReportInfo. Writing escapes
// each value onto one line, and parsing undoes that.
struct Field {
    const char* key;
    std::u16string ReportInfo::*member;
    bool technician;  // kept in the working folder, not beside the set
};

// An entry here is all a field needs to be both read and written. The order is that of the written
// lines.
constexpr Field kFields[] = {
    {"customer", &ReportInfo::customer, false},   {"address", &ReportInfo::address, false},
    {"installation", &ReportInfo::installation, false}, {"instrument", &ReportInfo::instrument, false},
    {"remarks", &ReportInfo::remarks, false},     {"technician", &ReportInfo::technician, true},
    {"company", &ReportInfo::company, true},      {"place", &ReportInfo::place, true},
};

// Anything but All splits the table by the flag: `company` is kept for Technician and left out for
// the set's fields.
bool Keeps(const Field& f, ReportFields which) {
    return which == ReportFields::All || f.technician == (which == ReportFields::Technician);
}

// A carriage return is dropped at the end only, which lets files with CR LF line ends parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "\n" is a line break and "\\" a backslash; control characters become blanks.
std::u16string Unescape(const std::u16string& raw) {
    std::u16string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char16_t c = raw[i];
        // A backslash before any other character, or at the very end, stays as it is.
        if (c == u'\\' && i + 1 < raw.size() && (raw[i + 1] == u'n' || raw[i + 1] == u'\\')) {
            out.push_back(raw[++i] == u'n' ? u'\n' : u'\\');
            continue;
        }
        out.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
    }
    return out;
}

std::string Escape(std::u16string_view value) {
    std::u16string out;
    for (char16_t c : value) {
        // Without doubling, the text C:\new would come back with a line break in it.
        if (c == u'\\') out += u"\\\\";
        else if (c == u'\n') out += u"\\n";
        else if (c == u'\r') continue;
        else out.push_back(c < 0x20 ? u' ' : c);
    }
    return ToUtf8(out);
}

}  // namespace

std::string ReportInfoPath(const std::string& setPath) { return setPath + ".report"; }

bool ParseReportInfo(std::string_view text, ReportInfo& info, ReportFields which) {
    std::u16string check;
    if (!DecodeUtf8(text, check)) return false;
    // Works on a copy, so undecodable text leaves `info` untouched. The selected fields are
    // emptied first: a key absent from the text ends up blank, while fields outside `which` keep
    // their values.
    ReportInfo parsed = info;
    for (const Field& f : kFields)
        if (Keeps(f, which)) parsed.*f.member = {};
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        // Only the first equals sign splits, so a value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        // Unknown keys are ignored, and of a repeated key the last line counts.
        for (const Field& f : kFields)
            if (Keeps(f, which) && key == f.key) parsed.*f.member = Unescape(ToU16(Trim(line.substr(eq + 1))));
    }
    info = std::move(parsed);
    return true;
}

ReportInfoRead ReadReportInfo(const std::string& path, ReportInfo& info, ReportFields which) {
    std::FILE* f = OpenRegularFile(path);
    // errno must be read before any other call can change it. This opening only tells a missing
    // file from an unreadable one; the bytes are read below, with a size limit.
    if (!f) return errno == ENOENT ? ReportInfoRead::Missing : ReportInfoRead::Unreadable;
    std::fclose(f);
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, kReportInfoLimit)) return ReportInfoRead::TooLarge;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark some editors write
    return ParseReportInfo(text, info, which) ? ReportInfoRead::Read : ReportInfoRead::NotText;
}

std::string ReportInfoText(const ReportInfo& info, ReportFields which) {
    std::string text;
    for (const Field& f : kFields)
        if (Keeps(f, which)) text += std::string(f.key) + " = " + Escape(info.*f.member) + "\n";
    return text;
}

bool WriteReportInfo(const std::string& path, const ReportInfo& info, ReportFields which) {
    const std::string text = ReportInfoText(info, which);
    FileReplacement file(path);
    // Each step runs only if the one before succeeded, so a failed write is not committed.
    return file.isOpen() && file.write(text.data(), text.size()) && file.commit();
}

const char* ReportInfoMessageKey(ReportInfoRead result) {
    switch (result) {
    case ReportInfoRead::TooLarge: return "Report_Info_Too_Large_Caption";
    case ReportInfoRead::NotText: return "Report_Info_Not_Text_Caption";
    case ReportInfoRead::Unreadable: return "Report_Info_Unreadable_Caption";
    // A missing file is no error to report, so it gives an empty key just as a successful read
    // does.
    case ReportInfoRead::Read:
    case ReportInfoRead::Missing: break;
    }
    return "";
}

}  // namespace vq
