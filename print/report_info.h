// The header fields of a test report and the small key = value file that keeps them: the
// customer's fields, the remarks, the report's own fields and the unit labels beside each set
// (NAME.meas.report), the technician's in the working folder. UTF-8 text, one "key = value" a
// line; a line break inside a value is "\n". Written back, a file keeps its comments, blank lines
// and keys the program does not know, in their places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "measure/record.h"
#include "measure/set_file.h"

namespace vq {

struct ReportDate {
    int year = 2000, month = 1, day = 1;
};

// A date as a user types it into the report's fields ("2025-03-14", "14-03-2025", "14.03.2025",
// "14/03/2025"); none when it is none of these or no real day.
std::optional<ReportDate> ParseReportDate(std::string_view text);

struct ReportInfo {
    // The customer's, beside the set ("customer", "address", ...).
    std::u16string customer;      // customer or farm name
    std::u16string address;
    std::u16string installation;  // free text, e.g. "parlour 2x8"
    std::u16string instrument;    // the VQ's name and firmware version
    std::u16string remarks;       // may hold line breaks
    // The report's own, beside the set too.
    std::u16string reportNumber;     // "report_number": "YYYYMMDD-XXXXXX", see EnsureReportNumber
    std::u16string method;           // "method": the test method; blank prints kDefaultTestMethod
    std::u16string conditions;       // "conditions", e.g. "dry test, at the claw"
    std::u16string recommendations;  // "recommendations", may hold line breaks
    std::u16string nextTest;         // "next_test": the date of the next test, as typed
    std::map<int, std::u16string> units;  // "unit.N": the label of result N (from 1, as the table numbers them)
    // The technician's, in the working folder.
    std::u16string technician;
    std::u16string company;
    std::u16string place;         // where the report is signed
    std::u16string calibration;   // "calibration": the date the VQ was last calibrated
};

inline constexpr const char16_t* kDefaultTestMethod = u"ISO 6690";

// Which fields a file keeps. Customer and Technician are the fields the report window has edited
// from the start; Report the report's own (number, method, conditions, recommendations, next
// test, unit labels); Calibration the instrument's calibration date. A write touches only the keys
// it is given and keeps every other line of the file.
enum class ReportFields { Customer, Technician, All, Report, SetFile /* Customer + Report */,
                          Calibration, Workshop /* Technician + Calibration */ };

// The set's own file: the set's path with ".report" appended.
std::string ReportInfoPath(const std::string& setPath);
// The technician's fields, kept between runs in the working folder.
inline constexpr const char* kTechnicianFile = "technician.report";

// Larger files are refused whole (a field is never that long).
inline constexpr std::size_t kReportInfoLimit = 64 * 1024;

// OtherSet: the file says it was written for another set than the one beside it (its fields are
// not used).
enum class ReportInfoRead { Read, Missing, TooLarge, NotText, Unreadable, OtherSet };

// Reads the fields `which` from `path` into `info`, leaving the others as they are. Missing keys
// stay blank; unknown keys and lines without "=" are passed over. A file that is not UTF-8 text,
// too large, not a regular file, or (NAME.meas.report) written for another set than NAME.meas
// leaves every field as it was and says why.
ReportInfoRead ReadReportInfo(const std::string& path, ReportInfo& info, ReportFields which = ReportFields::All);

// The file text of the fields `which`, as a new file holds them.
std::string ReportInfoText(const ReportInfo& info, ReportFields which);
// Parses file text; false (nothing changed) when it is not UTF-8.
bool ParseReportInfo(std::string_view text, ReportInfo& info, ReportFields which);
// `text` with the fields `which` set to `info`'s: their lines replaced in place, missing ones
// added at the end, every other line (comments, blank lines, unknown keys) as it was.
std::string MergeReportInfo(std::string_view text, const ReportInfo& info, ReportFields which);
// Whether the fields `which` differ: a window that edited nothing writes nothing.
bool ReportInfoChanged(const ReportInfo& a, const ReportInfo& b, ReportFields which);

// Unchanged: the file already held these fields (nothing written). NotReplaced: the file there
// could not be read (too large, not UTF-8, not a regular file) and is left as it is. ReadOnly:
// the file may not be written. Failed: writing failed (folder missing, disk full, ...).
enum class ReportInfoWrite { Written, Unchanged, NotReplaced, ReadOnly, Failed };
// Sets the fields `which` in `path`, keeping the rest of the file; replaced whole through a
// temporary. A NAME.meas.report is stamped with the set NAME.meas; one stamped for another set
// is first set aside (SetAsidePath) and a fresh file written.
ReportInfoWrite SaveReportInfo(const std::string& path, const ReportInfo& info, ReportFields which);
// SaveReportInfo was Written or Unchanged.
bool WriteReportInfo(const std::string& path, const ReportInfo& info, ReportFields which);

// The caption key of a read that went wrong (empty for Read and Missing).
const char* ReportInfoMessageKey(ReportInfoRead result);
// The caption key of a write that went wrong (empty for Written and Unchanged).
const char* ReportInfoWriteMessageKey(ReportInfoWrite result);

// Which set a side file belongs to: the set file's size and the SHA-256 of its first slot, as
// the side file's "set" line holds them ("2048 3fa9..."). None when the set cannot be read.
std::optional<std::string> SetStamp(const std::string& setPath);

// ReadReportInfo of a set's file NAME.meas.report for a caller that holds the set's bytes and
// reads more of the file than these fields (the archive): the file is read once, judged against
// `setBytes` instead of reading the set again, and its text (without a byte order mark) is left
// in `text` when Read.
ReportInfoRead ReadSetReportInfo(const std::string& path, const uint8_t* setBytes, std::size_t setSize,
                                 ReportInfo& info, ReportFields which, std::string& text);

// The set's side file, opened for the report: its customer and report fields. A file written for
// another set is renamed to setAsidePath and the fields start blank; a file that could not be
// read keeps its place and `replaceable` is false (SaveReportInfo would refuse it too).
struct SetReportFile {
    std::string path;
    ReportInfoRead read = ReportInfoRead::Missing;
    ReportInfo info;
    std::string setAsidePath;  // non-empty: the old file now lies there
    bool replaceable = true;
};
SetReportFile OpenSetReport(const std::string& setPath);
// The name a side file of another set is kept under: "NAME.meas.report.other-set", then ".1", ".2", ...
std::string SetAsidePath(const std::string& path);
// The caption key that says old fields were set aside, followed by the path they lie at.
inline constexpr const char* kSetAsideMessageKey = "Report_Info_Set_Aside_Caption";

// The report number of a set on a date: "YYYYMMDD-" and six hexadecimal digits of the set's
// stamp (for a set without a file, of its records), so it is unique per set and date.
std::u16string ReportNumber(const MeasurementSet& set, const ReportDate& date);
// Keeps `info.reportNumber` when it was made on `date`, else gives it the number of that date.
// True when it changed (the caller keeps it in the set's file).
bool EnsureReportNumber(ReportInfo& info, const MeasurementSet& set, const ReportDate& date);

}  // namespace vq
