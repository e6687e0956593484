// The fields of a set's report file (NAME.meas.report) that the archive needs beyond the
// customer's: the unit labels ("unit.3 = Stall 3", numbered as the results table numbers
// results, from 1), the report number, the date of the next test and the customer number.
// The file is the report's key = value file; other keys are passed over.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

struct SideFileFields {
    std::map<int, std::string> units;  // result position (from 1) -> label, UTF-8
    std::string reportNumber;
    std::optional<std::string> nextTest;  // "YYYY-MM-DD"
    std::string customerNumber;
};

// Reads the fields from the text of a report file; lines without "=", blank values and
// unit numbers that are not whole numbers from 1 are passed over.
SideFileFields ParseSideFileFields(std::string_view text);

// A date as the report's fields hold it ("2025-03-14", "14-03-2025", "14.03.2025",
// "14/03/2025") in ISO form; none when it is not a real date.
std::optional<std::string> IsoDate(std::string_view text);

}  // namespace vq
