// vqtool download: copies the VQ's stored results into the next set file of the current folder.
//
#include <unistd.h>

#include <cstdio>

#include "admin/download.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/printable.h"

namespace vq::tool {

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

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp

int Download(const Args& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return BadArguments("download", "one NAME expected");
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return kExitUnreachable;
    int stored = 0;
    DownloadOutcome out = RunDownload(link, link.deviceName(), ".", stored,
                                      [](int done, int total) { PrintProgress("block", done, total); });
    if (out.errorCode != kDownloadOk) {
        if (out.blocksWritten > 0 && out.blocksWritten < out.count && isatty(STDERR_FILENO) == 1) std::fputc('\n', stderr);
        switch (out.errorCode) {
            case kDownloadCountFailed:
                std::fprintf(stderr,
                             "vqtool download: the VQ's count of results was not read (none, or above 62), "
                             "or the dump was not requested (communication error 1)\n");
                break;
            case kDownloadBlockFailed:
                std::fprintf(stderr, "vqtool download: block %d of %d did not come whole (communication error 2)\n",
                             out.blocksWritten + 1, out.count);
                break;
            default:
                std::fprintf(stderr, "vqtool download: the set file could not be written\n");
                break;
        }
        if (!out.fileName.empty()) {
            std::fprintf(stderr, "vqtool download: '%s' keeps %d result(s)\n", out.fileName.c_str(),
                         out.blocksWritten);
        }
        return out.errorCode == kDownloadCountFailed || out.errorCode == kDownloadBlockFailed ? kExitFailed
                                                                                              : kExitFileError;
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
