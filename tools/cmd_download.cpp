// vqtool download: copies the VQ's stored results into the next set file of the current folder.
//
// Exit codes: 0 written (or the VQ holds no measurement: a message, no file), 1 the count was not
// read or the dump not requested, 2 a memory block failed, 3 the file could not be written,
// 4 the file has the wrong length, 64 bad arguments, 69 the VQ could not be opened.
#include <unistd.h>

#include <cstdio>

#include "admin/download.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/printable.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp

int Download(const Args& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fprintf(stderr, "usage: vqtool download NAME\n");
        return 64;
    }
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return 69;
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
        return out.errorCode;
    }
    if (out.noMeasurements) {
        std::fprintf(stderr, "vqtool download: the VQ holds no measurements\n");
        return 0;
    }
    if (out.fileReopened && !out.lengthOk) {
        std::fprintf(stderr, "vqtool download: '%s' has the wrong length, try again\n", out.fileName.c_str());
        return 4;
    }
    std::printf("%s\n", out.fileName.c_str());
    std::fprintf(stderr, "vqtool download: %d result(s) written\n", out.count);
    return 0;
}

}  // namespace vq::tool
