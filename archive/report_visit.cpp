// The archive's visit of a written test report.
#include "archive/report_visit.h"

#include <filesystem>

namespace vq {

// Opens the archive in the work folder and hands it one import request built from the set path and
// working values; if opening fails, it returns a Failed result with the archive's error text and
// imports nothing.
ImportResult ArchiveReportVisit(const std::string& workFolder, const std::string& setPath,
                                const WorkingValues& workingValues) {
    Archive archive;
    ImportResult result;
    result.status = archive.open((std::filesystem::path(workFolder) / kArchiveFile).string());
    if (result.status != ArchiveStatus::Ok) {
        result.outcome = ImportOutcome::Failed;
        result.detail = archive.lastError();
        return result;
    }
    ImportRequest request;
    request.setPath = setPath;
    request.workingValues = workingValues;
    return archive.importSet(request);
}

}  // namespace vq
