// The visit a written test report adds to the archive: one call for the report's writer.
#pragma once

#include <string>

#include "archive/archive.h"

namespace vq {

// Opens (or makes) `workFolder`/archive.sqlite and imports `setPath` with its report file as a
// visit: added, or brought up to date when the same set was archived before. A set whose file
// changed since it was archived is refused (Changed), never re-imported silently. The report
// itself never depends on the outcome: a failure leaves the archive as it was.
ImportResult ArchiveReportVisit(const std::string& workFolder, const std::string& setPath,
                                const WorkingValues& workingValues = {});

}  // namespace vq
