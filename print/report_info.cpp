// Reading and writing the report's key = value files.
#include "print/report_info.h"

#include <mbedtls/sha256.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/regular_file.h"
#include "base/replace_file.h"
#include "lang/caption_table.h"
#include "measure/set_file.h"

namespace vq {

namespace {

// Ties each key to one group, and a ReportFields value picks whole groups through Keeps. Parsing,
// merging and comparing then touch only the picked groups, so files that hold different parts of a
// ReportInfo can share one format and one set of functions.
enum class Group { Customer, Report, Technician, Calibration };

// One row links a key in the file to its ReportInfo member, so the reading and writing loops need
// no code per field.
struct Field {
    const char* key;
    std::u16string ReportInfo::*member;
    Group group;
};

// The order here is the order in which MergeReportInfo appends keys a file lacks. The "unit.N"
// labels and the "set" stamp are not in the table, as they are handled apart. A new text field
// needs its ReportInfo member and a row here.
constexpr Field kFields[] = {
    {"customer", &ReportInfo::customer, Group::Customer},
    {"address", &ReportInfo::address, Group::Customer},
    {"installation", &ReportInfo::installation, Group::Customer},
    {"instrument", &ReportInfo::instrument, Group::Customer},
    {"remarks", &ReportInfo::remarks, Group::Customer},
    {"report_number", &ReportInfo::reportNumber, Group::Report},
    {"method", &ReportInfo::method, Group::Report},
    {"conditions", &ReportInfo::conditions, Group::Report},
    {"recommendations", &ReportInfo::recommendations, Group::Report},
    {"next_test", &ReportInfo::nextTest, Group::Report},
    {"technician", &ReportInfo::technician, Group::Technician},
    {"company", &ReportInfo::company, Group::Technician},
    {"place", &ReportInfo::place, Group::Technician},
    {"calibration", &ReportInfo::calibration, Group::Calibration},
};
constexpr std::string_view kUnitPrefix = "unit.";
constexpr std::string_view kSetKey = "set";
constexpr int kMaxUnit = 100000;

// SetFile joins the customer and report groups, Workshop the technician and calibration ones. A
// value outside the enum keeps nothing.
bool Keeps(Group g, ReportFields which) {
    switch (which) {
    case ReportFields::All: return true;
    case ReportFields::Customer: return g == Group::Customer;
    case ReportFields::Technician: return g == Group::Technician;
    case ReportFields::Report: return g == Group::Report;
    case ReportFields::SetFile: return g == Group::Customer || g == Group::Report;
    case ReportFields::Calibration: return g == Group::Calibration;
    case ReportFields::Workshop: return g == Group::Technician || g == Group::Calibration;
    }
    return false;
}
// Unit labels go with the Report group, so they are read and written for All, Report and SetFile.
bool KeepsUnits(ReportFields which) { return Keeps(Group::Report, which); }
// True for selections that include fields describing one particular set (All, Customer, Report,
// SetFile). Only for these does reading or saving compare the file's stamp with the set.
bool HasSetFields(ReportFields which) { return Keeps(Group::Customer, which) || Keeps(Group::Report, which); }

// Returns a view into the same text. "\r" is cut only at the end, which makes lines ending in
// "\r\n" read like those ending in "\n".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "unit.12" gives 12; anything else none.
std::optional<int> UnitNumber(std::string_view key) {
    if (key.substr(0, kUnitPrefix.size()) != kUnitPrefix) return std::nullopt;
    key.remove_prefix(kUnitPrefix.size());
    // Six digits at most keep n below 1000000, so the sum below cannot overflow an int.
    if (key.empty() || key.size() > 6) return std::nullopt;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // "unit.007" gives 7, while "unit.0" and "unit.100001" give none. A refused key is not a
    // label: parsing skips it and merging copies its line unchanged.
    return n >= 1 && n <= kMaxUnit ? std::optional<int>(n) : std::nullopt;
}

// "\n" is a line break and "\\" a backslash; control characters become blanks.
std::u16string Unescape(const std::u16string& raw) {
    std::u16string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char16_t c = raw[i];
        // A backslash before any other character, or at the very end, stays as it is. Taking both
        // characters at once matters: an escaped backslash followed by "n" gives a backslash and
        // the letter n, not a line break.
        if (c == u'\\' && i + 1 < raw.size() && (raw[i + 1] == u'n' || raw[i + 1] == u'\\')) {
            out.push_back(raw[++i] == u'n' ? u'\n' : u'\\');
            continue;
        }
        out.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
    }
    // Blanks at either end cannot be written back (a line's ends are trimmed): none are kept.
    while (!out.empty() && out.back() == u' ') out.pop_back();
    // Looking for spaces alone is enough, since tabs were turned into blanks above. Line breaks at
    // either end are kept.
    const std::size_t lead = out.find_first_not_of(u' ');
    return lead == std::u16string::npos ? std::u16string() : out.substr(lead);
}

// The counterpart of Unescape: the result holds no real line break, so a value always fits on its
// key's one line. "\r" is dropped rather than blanked, so text with "\r\n" breaks gets a single
// escaped break for each.
std::string Escape(std::u16string_view value) {
    std::u16string out;
    for (char16_t c : value) {
        if (c == u'\\') out += u"\\\\";
        else if (c == u'\n') out += u"\\n";
        else if (c == u'\r') continue;
        else out.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
    }
    // Blanks at either end would be trimmed on reading.
    while (!out.empty() && (out.back() == u' ' || out.back() == u'\t')) out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && (out[lead] == u' ' || out[lead] == u'\t')) ++lead;
    return ToUtf8(out.substr(lead));
}

// The three views point into the text given to SplitLines, which must outlive them and stay
// unmodified while they are used.
struct Line {
    std::string_view raw;  // without its "\n"
    std::string_view key;  // empty for a comment, a blank line or a line without "="
    std::string_view value;
};

// Each line is returned, keyed or not, so that a file can be rebuilt from the raw views. A final
// "\n" does not start another line: "a\nb\n" and "a\nb" both give two.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        Line line{text.substr(0, end), {}, {}};
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string_view trimmed = Trim(line.raw);
        if (!trimmed.empty() && trimmed.front() != '#') {
            // Only the first "=" separates, so "place = a=b" has the value "a=b".
            if (const std::size_t eq = trimmed.find('='); eq != std::string_view::npos) {
                line.key = Trim(trimmed.substr(0, eq));
                line.value = Trim(trimmed.substr(eq + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // a byte order mark some editors write

bool StartsWithBom(std::string_view text) { return text.substr(0, kBom.size()) == kBom; }

// The text after its byte order mark. Only the first one is: a second is the first line's own.
std::string_view WithoutBom(std::string_view text) {
    if (StartsWithBom(text)) text.remove_prefix(kBom.size());
    return text;
}

// The set a NAME.meas.report belongs to: NAME.meas, when that is a file.
std::optional<std::string> SetOfSideFile(const std::string& path) {
    constexpr std::string_view kSuffix = ".report";
    // The size test also refuses a path that is nothing but the suffix, which would leave an empty
    // set name.
    if (path.size() <= kSuffix.size() || path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    const std::string set = path.substr(0, path.size() - kSuffix.size());
    struct stat st {};
    if (::stat(set.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return set;
}

// The first "set" line counts if there are several, and SaveReportInfo likewise keeps only the
// first one's place.
std::optional<std::string> StampIn(std::string_view text) {
    for (const Line& l : SplitLines(WithoutBom(text)))
        if (l.key == kSetKey) return std::string(l.value);
    return std::nullopt;
}

// A file that holds a stamp of another set than the one beside it. A file without a stamp
// (written before side files named their set) is taken as the set's own.
bool OfOtherSet(const std::string& path, std::string_view text) {
    const std::optional<std::string> stamp = StampIn(text);
    if (!stamp) return false;
    const std::optional<std::string> set = SetOfSideFile(path);
    if (!set) return false;
    const std::optional<std::string> own = SetStamp(*set);
    // The file counts as another set's only when both stamps are known and differ. With no set
    // beside it, or one that cannot be read, it is taken as belonging here.
    return own && *own != *stamp;
}

// Missing is kept apart from the failures because a save may create a missing file, whereas it
// refuses to replace one it could not load.
enum class Load { Read, Missing, TooLarge, NotText, Unreadable };
Load LoadText(const std::string& path, std::string& text) {
    std::FILE* f = OpenRegularFile(path);
    // This first open serves only to tell a missing file from one that cannot be opened, by errno;
    // the content is read separately below.
    if (!f) return errno == ENOENT ? Load::Missing : Load::Unreadable;
    std::fclose(f);
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, kReportInfoLimit)) return Load::TooLarge;
    text.assign(bytes.begin(), bytes.end());
    std::u16string check;
    // The decoded text is thrown away, as only its validity matters here. `text` keeps the bytes
    // as they were, byte order mark included, which SaveReportInfo needs to write the mark back.
    if (!DecodeUtf8(WithoutBom(text), check)) return Load::NotText;
    return Load::Read;
}

// High half of each byte first, in lower case: the byte 0xA5 gives "a5". Stamps are compared as
// strings, so another digit case here would make existing stamps differ.
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(digits[bytes[k] >> 4]);
        out.push_back(digits[bytes[k] & 15]);
    }
    return out;
}

std::string Sha256Hex(const void* data, std::size_t size) {
    unsigned char digest[32];
    // The last argument, 0, selects SHA-256; 1 would select SHA-224.
    mbedtls_sha256_ret(static_cast<const unsigned char*>(data), size, digest, 0);
    return Hex(digest, sizeof digest);
}

}  // namespace

// SetOfSideFile strips this same suffix to get back to the set, so the two must change together.
std::string ReportInfoPath(const std::string& setPath) { return setPath + ".report"; }

bool ParseReportInfo(std::string_view text, ReportInfo& info, ReportFields which) {
    std::u16string check;
    if (!DecodeUtf8(text, check)) return false;
    // Works on a copy, so `info` is left as it was if the text is not valid UTF-8. The picked
    // groups are emptied first: a key the text lacks ends up empty instead of keeping an old
    // value, while the other groups keep theirs.
    ReportInfo parsed = info;
    for (const Field& f : kFields)
        if (Keeps(f.group, which)) parsed.*f.member = {};
    if (KeepsUnits(which)) parsed.units.clear();
    for (const Line& line : SplitLines(text)) {
        if (line.key.empty()) continue;
        const std::u16string value = Unescape(ToU16(line.value));
        // Unit keys are consumed even when labels are not wanted, as no table key has that form.
        if (const std::optional<int> unit = UnitNumber(line.key)) {
            if (KeepsUnits(which)) {
                // The last line for a unit wins, and an empty one removes the label: "unit.3 =
                // Pump" followed by "unit.3 =" leaves unit 3 without one.
                if (value.empty()) parsed.units.erase(*unit);
                else parsed.units[*unit] = value;
            }
            continue;
        }
        for (const Field& f : kFields)
            if (Keeps(f.group, which) && line.key == f.key) parsed.*f.member = value;
    }
    info = std::move(parsed);
    return true;
}

// The stamp is checked before anything is parsed, so `info` changes only when the result is Read.
ReportInfoRead ReadReportInfo(const std::string& path, ReportInfo& info, ReportFields which) {
    std::string text;
    switch (LoadText(path, text)) {
    case Load::Missing: return ReportInfoRead::Missing;
    case Load::Unreadable: return ReportInfoRead::Unreadable;
    case Load::TooLarge: return ReportInfoRead::TooLarge;
    case Load::NotText: return ReportInfoRead::NotText;
    case Load::Read: break;
    }
    const std::string_view body = WithoutBom(text);
    if (HasSetFields(which) && OfOtherSet(path, body)) return ReportInfoRead::OtherSet;
    return ParseReportInfo(body, info, which) ? ReportInfoRead::Read : ReportInfoRead::NotText;
}

// For a set already in memory: the file's stamp is compared with one computed from setBytes, not
// with the set file on disk. `info` and `text` are changed only on Read, and `text` then holds the
// file without its byte order mark.
ReportInfoRead ReadSetReportInfo(const std::string& path, const uint8_t* setBytes, std::size_t setSize,
                                 ReportInfo& info, ReportFields which, std::string& text) {
    std::string file;
    switch (LoadText(path, file)) {
    case Load::Missing: return ReportInfoRead::Missing;
    case Load::Unreadable: return ReportInfoRead::Unreadable;
    case Load::TooLarge: return ReportInfoRead::TooLarge;
    case Load::NotText: return ReportInfoRead::NotText;
    case Load::Read: break;
    }
    const std::string_view body = WithoutBom(file);
    if (HasSetFields(which)) {
        // As SetStamp has it: the set's size and the digest of its first slot.
        const std::optional<std::string> stamp = StampIn(body);
        // Must build exactly the string SetStamp builds, or the set's own file would be refused. A
        // set shorter than kSlotSize is hashed whole, just as SetStamp hashes what it could read.
        if (stamp && *stamp != std::to_string(setSize) + " " + Sha256Hex(setBytes, std::min(setSize, std::size_t{kSlotSize})))
            return ReportInfoRead::OtherSet;
    }
    if (!ParseReportInfo(body, info, which)) return ReportInfoRead::NotText;
    text.assign(body);
    return ReportInfoRead::Read;
}

// Merging into an empty text writes each picked key in table order, empty values included, then
// the unit labels that are not blank.
std::string ReportInfoText(const ReportInfo& info, ReportFields which) { return MergeReportInfo({}, info, which); }

// Rewrites `text` line by line so that comments, unknown keys, keys of other groups and the order
// of lines survive. A picked key gets its new value where it first appears, its repeats are
// dropped, and those never met are appended at the end.
std::string MergeReportInfo(std::string_view text, const ReportInfo& info, ReportFields which) {
    std::string out;
    std::vector<bool> written(std::size(kFields), false);
    std::map<int, bool> unitsWritten;
    for (const Line& line : SplitLines(text)) {
        if (!line.key.empty()) {
            bool ours = false, skip = false;
            std::string replacement;
            if (const std::optional<int> unit = UnitNumber(line.key); unit && KeepsUnits(which)) {
                ours = true;
                const auto it = info.units.find(*unit);
                if (it == info.units.end() || unitsWritten[*unit]) skip = true;  // removed, or said twice
                else replacement = "unit." + std::to_string(*unit) + " = " + Escape(it->second);
                unitsWritten[*unit] = true;
            }
            for (std::size_t k = 0; k < std::size(kFields) && !ours; ++k) {
                if (!Keeps(kFields[k].group, which) || line.key != kFields[k].key) continue;
                ours = true;
                if (written[k]) skip = true;
                else replacement = std::string(kFields[k].key) + " = " + Escape(info.*kFields[k].member);
                written[k] = true;
            }
            if (ours) {
                if (!skip) out += replacement + "\n";
                continue;
            }
        }
        // Copied from the raw view, with its spacing and any "\r". The "set" line passes through
        // here too, and SaveReportInfo replaces it afterwards.
        out += std::string(line.raw) + "\n";
    }
    // Missing keys are added even when their value is empty, which leaves a file that shows each
    // key it can hold.
    for (std::size_t k = 0; k < std::size(kFields); ++k)
        if (Keeps(kFields[k].group, which) && !written[k])
            out += std::string(kFields[k].key) + " = " + Escape(info.*kFields[k].member) + "\n";
    // Blank labels are not appended, since reading would drop them again.
    if (KeepsUnits(which))
        for (const auto& [n, label] : info.units)
            if (!unitsWritten[n] && !Escape(label).empty()) out += "unit." + std::to_string(n) + " = " + Escape(label) + "\n";
    return out;
}

// Compares what would be written, not the members themselves. Differences that do not survive
// writing, such as trailing blanks or a "\r", do not count as a change.
bool ReportInfoChanged(const ReportInfo& a, const ReportInfo& b, ReportFields which) {
    return ReportInfoText(a, which) != ReportInfoText(b, which);
}

// The stamp is the file's size in bytes, a space and 64 hex digits, the SHA-256 of its first
// kSlotSize bytes or of the whole file if it is shorter.
std::optional<std::string> SetStamp(const std::string& setPath) {
    std::FILE* f = OpenRegularFile(setPath);
    if (!f) return std::nullopt;
    struct stat st {};
    std::vector<unsigned char> first(kSlotSize);
    // Size and bytes come from the same open file, so a set replaced under this name meanwhile
    // cannot mix the two.
    const bool ok = ::fstat(fileno(f), &st) == 0;
    const std::size_t got = ok ? std::fread(first.data(), 1, first.size(), f) : 0;
    std::fclose(f);
    if (!ok) return std::nullopt;
    return std::to_string(static_cast<long long>(st.st_size)) + " " + Sha256Hex(first.data(), got);
}

std::string SetAsidePath(const std::string& path) {
    std::string candidate = path + ".other-set";
    for (int k = 1; k < 1000; ++k) {
        struct stat st {};
        // lstat does not follow links, so a link whose target is gone still counts as a taken
        // name. Errors other than ENOENT count as taken too.
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
        candidate = path + ".other-set." + std::to_string(k);
    }
    return candidate;
}

// Goes from checks to changes: refuse what cannot be read or written, move another set's file
// aside, stop if nothing would change, then merge, stamp and replace. A missing file passes
// through the same steps with an empty body.
ReportInfoWrite SaveReportInfo(const std::string& path, const ReportInfo& info, ReportFields which) {
    std::string old;
    const Load load = LoadText(path, old);
    // Merging needs the complete old text. Replacing a file that could not be loaded would lose
    // its comments and other keys.
    if (load == Load::TooLarge || load == Load::NotText || load == Load::Unreadable) return ReportInfoWrite::NotReplaced;
    // Tested before the rename and the replacement below, so a file without write permission is
    // neither moved aside nor replaced.
    if (load == Load::Read && ::access(path.c_str(), W_OK) != 0 && errno == EACCES) return ReportInfoWrite::ReadOnly;
    std::string_view body = WithoutBom(old);
    // The file's byte order mark is written back with it: without it, a second one (or anything
    // that starts the first line) would be read as the mark next time.
    bool bom = StartsWithBom(old);
    // Without set fields, or without a set beside the file, there is no stamp, and any "set" line
    // already present is left alone.
    const std::optional<std::string> set = HasSetFields(which) ? SetOfSideFile(path) : std::nullopt;
    const std::optional<std::string> stamp = set ? SetStamp(*set) : std::nullopt;
    if (load == Load::Read && HasSetFields(which) && OfOtherSet(path, body)) {
        // Another set's fields are never mixed with this one's: they are kept under another name.
        if (std::rename(path.c_str(), SetAsidePath(path).c_str()) != 0) return ReportInfoWrite::Failed;
        // `body` is a view into `old`, so both are reset together. The merge then starts from
        // nothing, and the mark of the file moved away is not carried over.
        old.clear();
        body = {};
        bom = false;
    }
    if (load == Load::Read) {
        // Fields that are already as given: nothing is written (not even the missing keys).
        ReportInfo current;
        ParseReportInfo(body, current, which);
        // A file without a stamp is rewritten to gain one even if its fields are unchanged. After
        // a file was moved aside, `body` is empty and so never matches the stamp, which makes sure
        // the new file gets written.
        const bool stampKept = !stamp || StampIn(body) == stamp;
        if (!ReportInfoChanged(current, info, which) && stampKept) return ReportInfoWrite::Unchanged;
    }
    std::string text = MergeReportInfo(body, info, which);
    if (stamp) {
        ReportInfo none;
        bool stamped = false;
        std::string withStamp;
        // The first "set" line is renewed in place and further ones are dropped; with none, the
        // stamp becomes the first line.
        for (const Line& line : SplitLines(text)) {
            if (line.key == kSetKey) {
                if (!stamped) withStamp += std::string(kSetKey) + " = " + *stamp + "\n";
                stamped = true;
                continue;
            }
            withStamp += std::string(line.raw) + "\n";
        }
        if (!stamped) withStamp = std::string(kSetKey) + " = " + *stamp + "\n" + withStamp;
        text = std::move(withStamp);
    }
    // Comes after the stamp, which may have been put at the front: the mark has to be the file's
    // first bytes.
    if (bom) text.insert(0, kBom);
    if (load == Load::Read && text == old) return ReportInfoWrite::Unchanged;
    FileReplacement file(path);
    // The chain stops at the first failure, so commit is reached only once the whole text has been
    // written.
    return file.isOpen() && file.write(text.data(), text.size()) && file.commit() ? ReportInfoWrite::Written
                                                                                  : ReportInfoWrite::Failed;
}

bool WriteReportInfo(const std::string& path, const ReportInfo& info, ReportFields which) {
    const ReportInfoWrite result = SaveReportInfo(path, info, which);
    // Unchanged is a success: the file already holds the given fields.
    return result == ReportInfoWrite::Written || result == ReportInfoWrite::Unchanged;
}

// Unlike ReadReportInfo, this acts on another set's file by renaming it at once, which frees the
// path for this set's own. `info` is filled only when the result is Read, and `replaceable` tells
// the caller whether the path may be written to.
SetReportFile OpenSetReport(const std::string& setPath) {
    SetReportFile file;
    file.path = ReportInfoPath(setPath);
    std::string text;
    const Load load = LoadText(file.path, text);
    switch (load) {
    case Load::Missing: file.read = ReportInfoRead::Missing; return file;
    case Load::Unreadable: file.read = ReportInfoRead::Unreadable; file.replaceable = false; return file;
    case Load::TooLarge: file.read = ReportInfoRead::TooLarge; file.replaceable = false; return file;
    case Load::NotText: file.read = ReportInfoRead::NotText; file.replaceable = false; return file;
    case Load::Read: break;
    }
    const std::string_view body = WithoutBom(text);
    if (OfOtherSet(file.path, body)) {
        file.read = ReportInfoRead::OtherSet;
        const std::string aside = SetAsidePath(file.path);
        if (std::rename(file.path.c_str(), aside.c_str()) == 0) file.setAsidePath = aside;
        else file.replaceable = false;  // it stays, and is not written over
        return file;
    }
    // The result needs no test, as LoadText has already checked the encoding, the only thing
    // parsing can fail on. Technician and calibration keys in the file are not taken over.
    ParseReportInfo(body, file.info, ReportFields::SetFile);
    file.read = ReportInfoRead::Read;
    return file;
}

// Reads year-month-day with "-", or day-month-year with "-", "." or "/": "2024-03-05" and
// "05.03.2024" are both 5 March 2024. The month never comes first.
std::optional<ReportDate> ParseReportDate(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    // The fixed length makes the indexes below valid, and it refuses days or months written with
    // one digit, as in "5.3.2024".
    if (text.size() != 10) return std::nullopt;
    // Gives -1 when a character is not a digit; the range check below then refuses the date, so no
    // separate test is needed.
    const auto digits = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    ReportDate d;
    if (text[4] == '-' && text[7] == '-') {
        d = {digits(0, 4), digits(5, 2), digits(8, 2)};
    } else if ((text[2] == '-' || text[2] == '.' || text[2] == '/') && text[5] == text[2]) {
        d = {digits(6, 4), digits(3, 2), digits(0, 2)};
    } else {
        return std::nullopt;
    }
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays. February has 29 there, and the leap year rule
    // follows: 29 February passes for 2000 and 2024 but not for 1900 or 2023.
    if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) return std::nullopt;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month == 2 && d.day == 29 && !leap) return std::nullopt;
    return d;
}

// The date and the first six hex digits of a digest: for 5 March 2024 and a digest starting
// "3fa9c1" this is "20240305-3FA9C1". The digest is of the set file's stamp, or of the packed
// records if the set has no path or its file cannot be read. The same content and date repeat the
// number.
std::u16string ReportNumber(const MeasurementSet& set, const ReportDate& date) {
    std::string digest;
    if (const std::optional<std::string> stamp = set.sourcePath.empty() ? std::nullopt : SetStamp(set.sourcePath)) {
        digest = Sha256Hex(stamp->data(), stamp->size());
    } else {
        std::vector<uint8_t> bytes;
        for (const MeasurementRecord& r : set.records) {
            uint8_t packed[kRecordSize];
            PackRecord(r, packed);
            bytes.insert(bytes.end(), packed, packed + kRecordSize);
        }
        digest = Sha256Hex(bytes.data(), bytes.size());
    }
    char prefix[32];
    // The remainders bound the width of each part, so a parsed date always gives eight digits and
    // "-", the nine characters EnsureReportNumber compares.
    std::snprintf(prefix, sizeof prefix, "%04d%02d%02d-", date.year % 10000, date.month % 100, date.day % 100);
    std::string upper = digest.substr(0, 6);
    for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return ToU16(std::string(prefix) + upper);
}

bool EnsureReportNumber(ReportInfo& info, const MeasurementSet& set, const ReportDate& date) {
    const std::u16string fresh = ReportNumber(set, date);
    // Only the date part, such as "20240305-", is compared. A number made earlier that day
    // therefore stays even if the set has changed since, while a blank one or one that starts
    // differently is replaced. The return value tells whether `info` was changed.
    if (info.reportNumber.substr(0, 9) == fresh.substr(0, 9)) return false;  // made on that date
    info.reportNumber = fresh;
    return true;
}

const char* ReportInfoMessageKey(ReportInfoRead result) {
    switch (result) {
    case ReportInfoRead::TooLarge: return "Report_Info_Too_Large_Caption";
    case ReportInfoRead::NotText: return "Report_Info_Not_Text_Caption";
    case ReportInfoRead::Unreadable: return "Report_Info_Unreadable_Caption";
    case ReportInfoRead::OtherSet: return "Report_Info_Other_Set_Caption";
    case ReportInfoRead::Read:
    // A missing file is grouped with a successful read, not with the four failures: a set need not
    // have a report file yet.
    case ReportInfoRead::Missing: break;
    }
    return "";
}

const char* ReportInfoWriteMessageKey(ReportInfoWrite result) {
    switch (result) {
    case ReportInfoWrite::NotReplaced: return "Report_Info_Not_Replaced_Caption";
    case ReportInfoWrite::ReadOnly: return "Report_Info_Read_Only_Caption";
    case ReportInfoWrite::Failed: return "Report_Info_Not_Saved";
    case ReportInfoWrite::Written:
    // Unchanged is treated like Written, as in WriteReportInfo.
    case ReportInfoWrite::Unchanged: break;
    }
    return "";
}

}  // namespace vq
