// The download engine fed by arbitrary device replies: it ends, writes only whole slots, at most
// 62 of them, and never reports success for a file of the wrong length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "admin/download.h"
#include "link/encodings.h"
#include "tests/fuzz/fuzz_support.h"
#include "measure/set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string folder = vq::fuzz::ScratchFolder("fuzz_download");
    vq::fuzz::FuzzLink link(data, size);
    int stored = -1;
    vq::DownloadOutcome out = vq::RunDownload(link, "VQ", folder, stored);

    namespace fs = std::filesystem;
    std::uintmax_t fileSize = 0;
    bool hasFile = !out.fileName.empty();
    if (hasFile) fileSize = fs::file_size(folder + "/" + out.fileName);
    if (fileSize % vq::kSlotSize != 0) std::abort();
    if (fileSize != static_cast<std::uintmax_t>(out.blocksWritten) * vq::kSlotSize) std::abort();
    if (out.errorCode == vq::DownloadError::None && hasFile && out.lengthOk &&
        fileSize != static_cast<std::uintmax_t>(out.count) * vq::kSlotSize) {
        std::abort();
    }
    if (out.errorCode == vq::DownloadError::None && !out.noMeasurements && out.blocksWritten != out.count) std::abort();
    // The VQ holds at most 62 results: no more slots are ever written.
    if (out.count > vq::kMaxStoredCount || out.blocksWritten > vq::kMaxStoredCount) std::abort();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
    return 0;
}
