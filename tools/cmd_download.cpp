// vqtool download: copies the VQ's stored results into the next set file of the current folder.
//
#include <unistd.h>

#include <cstdio>

#include "admin/download.h"
#include "base/file_problem.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/printable.h"

namespace vq::tool {

// Copies the results stored in a VQ into a new set file and prints the file's name. Download opens
// the link and leaves the work to RunDownload, which reports progress through a callback and
// returns a DownloadOutcome. The rest of the method tells the cases apart in order: error, empty
// VQ, wrong length, written.
const CommandHelp kDownloadHelp = {
    "download",
    "download NAME",
    "Copies the results stored in the VQ into the next set file of the current folder, named\n"
    "after the VQ (\"NAME (  N).meas\"), as the download window does, and prints its name.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows",
    {{kExitOk, "written, or the VQ holds no measurement (a message, no file)"},
     {kExitFailed, "communication error 1 (the count not read, or the dump not requested) or 2\n"
                   "      (a memory block did not come whole), printed"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"},
     {kExitFileError, "the set file could not be written, or has the wrong length afterwards"}},
    "download VQ-1234",
};

int Download(const Args& given) {
    Args args = given;
    DeviceLink link;
    if (const int failed = StartDeviceCommand("download", args, [](const Args& operands) { return operands.size() == 1; }, "one NAME expected", link))
        return failed;
    int stored = 0;
    DownloadOutcome out = RunDownload(link, link.deviceName(), ".", stored,
                                      [](int done, int total) { PrintProgress("block", done, total); });
    if (out.errorCode != DownloadError::None) {
        if (out.blocksWritten > 0 && out.blocksWritten < out.count && isatty(STDERR_FILENO) == 1) std::fputc('\n', stderr);
        const int code = CodeNumber(out.errorCode);
        if (out.errorCode == DownloadError::BlockFailed)
            std::fprintf(stderr, "vqtool download: block %d of %d: %s (communication error %d)\n", out.blocksWritten + 1,
                         out.count, DownloadErrorText(out.errorCode), code);
        else if (out.errorCode == DownloadError::FileFailed && out.fileError != 0)
            std::fprintf(stderr, "vqtool download: %s: %s (communication error %d)\n", DownloadErrorText(out.errorCode),
                         FileProblemText(FileProblemOf(out.fileError), out.fileError).c_str(), code);
        else
            std::fprintf(stderr, "vqtool download: %s (communication error %d)\n", DownloadErrorText(out.errorCode), code);
        if (!out.fileName.empty()) {
            std::fprintf(stderr, "vqtool download: '%s' keeps %d result(s)\n", out.fileName.c_str(),
                         out.blocksWritten);
        }
        return out.errorCode == DownloadError::FileFailed ? kExitFileError : kExitFailed;
    }
    if (out.noMeasurements) {
        std::fprintf(stderr, "vqtool download: the VQ holds no measurements\n");
        return kExitOk;
    }
    if (out.fileReopened && !out.lengthOk) {
        std::fprintf(stderr, "vqtool download: '%s' has the wrong length, try again\n", out.fileName.c_str());
        return kExitFileError;
    }
    std::printf("%s\n", out.fileName.c_str());
    std::fprintf(stderr, "vqtool download: %d result(s) written\n", out.count);
    return kExitOk;
}

}  // namespace vq::tool
