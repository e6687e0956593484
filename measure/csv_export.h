// CSV export of a measurement set: the header, one line per result, and the file beside the set.
#pragma once

#include <functional>
#include <string>

#include "measure/record.h"
#include "measure/set_file.h"

namespace vq {

// Every line is built in a 250-byte buffer: at most 249 bytes are kept.
inline constexpr std::size_t kCsvLineLimit = 249;

// The fixed header line, CR LF included.
std::string CsvHeaderLine();

// The rating word: empty when the switch is off; Polish (Windows-1250 bytes) when the language
// name contains "polski", else English.
std::string CsvRatingText(bool good, bool ratingSwitch, const std::string& languageName);

// One record line, CR LF included; with `decimalComma` every "." becomes ",".
std::string CsvRecordLine(const MeasurementRecord& record, bool ratingSwitch,
                          const std::string& languageName, const WorkingValues& wv,
                          bool decimalComma);

// The export file of a set: its path with ".csv" appended.
std::string CsvFileName(const MeasurementSet& set);

// The number of records an export writes.
int CsvIncludedCount(const MeasurementSet& set, bool onlyMarked);

enum class CsvExportStatus {
    NothingMarked,  // only marked chosen and no record marked; nothing written
    CannotCreate,   // the file (its temporary beside it) could not be created
    NotCreated,     // written, but the file cannot be opened again (or the write failed)
    Created,        // written and opened again
};

struct CsvExportResult {
    CsvExportStatus status = CsvExportStatus::NothingMarked;
    std::string path;  // the file name used
    int lines = 0;     // record lines written
};

// Writes the header and every included line to CsvFileName(set), replacing an earlier file
// whole (through a temporary file; a failure leaves the earlier file, with its mode kept).
// `pause` runs between closing the file and opening it again to confirm it.
CsvExportResult ExportCsv(const MeasurementSet& set, bool onlyMarked, bool ratingSwitch,
                          const std::string& languageName, const WorkingValues& wv,
                          bool decimalComma, const std::function<void()>& pause = {});
// The same into the file `path` instead of the one beside the set.
CsvExportResult ExportCsvTo(const std::string& path, const MeasurementSet& set, bool onlyMarked, bool ratingSwitch,
                            const std::string& languageName, const WorkingValues& wv, bool decimalComma,
                            const std::function<void()>& pause = {});

// The part of a path after its last separator.
std::string ShortFileName(const std::string& path);

}  // namespace vq
