// The header fields of a test report and the small key = value file that keeps them: the
// customer's fields and the remarks beside each set (NAME.meas.report), the technician's in the
// working folder. UTF-8 text, one "key = value" a line; a line break inside a value is "\n".
#pragma once

#include <cstddef>
#include <string>

namespace vq {

struct ReportInfo {
    std::u16string customer;      // customer or farm name
    std::u16string address;
    std::u16string installation;  // free text, e.g. "parlour 2x8"
    std::u16string technician;
    std::u16string company;
    std::u16string place;         // where the report is signed
    std::u16string instrument;    // the VQ's name and firmware version
    std::u16string remarks;       // may hold line breaks
};

// Which fields a file keeps: the set's file the customer's, the working folder's the technician's.
enum class ReportFields { Customer, Technician, All };

// The set's own file: the set's path with ".report" appended.
std::string ReportInfoPath(const std::string& setPath);
// The technician's fields, kept between runs in the working folder.
inline constexpr const char* kTechnicianFile = "technician.report";

// Larger files are refused whole (a field is never that long).
inline constexpr std::size_t kReportInfoLimit = 64 * 1024;

enum class ReportInfoRead { Read, Missing, TooLarge, NotText, Unreadable };

// Reads the fields `which` from `path` into `info`, leaving the others as they are. Missing keys
// stay blank; unknown keys and lines without "=" are passed over. A file that is not UTF-8 text,
// too large, or not a regular file leaves every field as it was and says why.
ReportInfoRead ReadReportInfo(const std::string& path, ReportInfo& info, ReportFields which = ReportFields::All);

// The file text of the fields `which`.
std::string ReportInfoText(const ReportInfo& info, ReportFields which);
// Parses file text; false (nothing changed) when it is not UTF-8.
bool ParseReportInfo(std::string_view text, ReportInfo& info, ReportFields which);

// Replaces `path` whole with the fields `which`; false when it could not be written.
bool WriteReportInfo(const std::string& path, const ReportInfo& info, ReportFields which);

// The caption key of a read that went wrong (empty for Read and Missing).
const char* ReportInfoMessageKey(ReportInfoRead result);

}  // namespace vq
