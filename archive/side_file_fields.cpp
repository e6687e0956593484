// The archive's reading of a report file's unit labels, report number and next test date.
#include "archive/side_file_fields.h"

#include <cstdio>
#include <cstdlib>

#include "print/report_info.h"

namespace vq {

namespace {

// Reads the report file's "key = value" lines into the fields the archive keeps. Each line is
// trimmed, split at its first '=', its key brought to one spelling and its value unescaped before
// the key decides where it goes; unknown keys are passed over. When a key comes twice, the later
// non-empty value replaces the earlier. Trimming also drops a trailing '\r', so files with Windows
// line ends read the same.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The key with '-' and ' ' read as '_', lower case: "Next-Test" and "next_test" are one key.
std::string KeyOf(std::string_view raw) {
    std::string key;
    for (char c : raw) {
        if (c == '-' || c == ' ') c = '_';
        // Only A to Z are changed, whatever the locale, so the bytes of UTF-8 letters pass through
        // untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key.push_back(c);
    }
    return key;
}

// "\n" and "\\" as the report file writes them; a label is one line, so a line break is a blank.
std::string Unescape(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Pairs are taken from left to right, so an escaped backslash followed by 'n' stays a
        // backslash and an 'n'. A backslash before any other character, or at the end, is kept as
        // it is.
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
            out.push_back(raw[++i] == 'n' ? ' ' : '\\');
            continue;
        }
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and count as a control
        // character.
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : raw[i]);
    }
    return std::string(Trim(out));
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// atoi needs a terminated string, which a view does not promise; the caller lets through at most
// six digits, which fit an int.
int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }


}  // namespace

std::optional<std::string> IsoDate(std::string_view text) {
    const std::optional<ReportDate> date = ParseReportDate(text);
    if (!date) return std::nullopt;
    char iso[32];
    // Zero padding makes text order equal date order: 5 March 2031 becomes "2031-03-05".
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date->year, date->month, date->day);
    return std::string(iso);
}

SideFileFields ParseSideFileFields(std::string_view text) {
    SideFileFields fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = KeyOf(Trim(line.substr(0, eq)));
        const std::string value = Unescape(Trim(line.substr(eq + 1)));
        // An empty value counts as not given, so it does not wipe one read earlier.
        if (value.empty()) continue;
        if (key.rfind("unit.", 0) == 0) {
            const std::string_view n = std::string_view(key).substr(5);
            // "Unit.007" and "unit.7" both name unit 7, while "unit.0" and "unit.-1" are passed
            // over.
            if (AllDigits(n) && n.size() <= 6 && Number(n) >= 1) fields.units[Number(n)] = value;
        } else if (key == "report_number" || key == "report_no") {
            fields.reportNumber = value;
        } else if (key == "next_test" || key == "next_test_date") {
            fields.nextTest = IsoDate(value);
        } else if (key == "customer_number" || key == "customer_no") {
            fields.customerNumber = value;
        }
    }
    return fields;
}

}  // namespace vq
