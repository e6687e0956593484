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
#include "link/link.h"
#include "measure/set_file.h"

namespace {

// Serves the fuzz bytes as the device's side of the link; no real waiting.
class FuzzLink : public vq::Link {
public:
    FuzzLink(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int exchange(const uint8_t*, std::size_t, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int) override {
        if (pos_ >= size_) return vq::kExchangeClosed;
        const uint8_t control = data_[pos_++];
        if (reply == nullptr) return control % 16 == 0 ? vq::kExchangeSocketError : 0;
        switch (control % 8) {
            case 0: return vq::kExchangeTimeout;
            case 1: return vq::kExchangeSocketError;
            default: break;
        }
        if (size_ - pos_ < replyLength) {
            pos_ = size_;
            return vq::kExchangeClosed;
        }
        std::memcpy(reply, data_ + pos_, replyLength);
        pos_ += replyLength;
        if (prefixLength && std::memcmp(reply, prefix, prefixLength) != 0) return vq::kExchangeWrongPrefix;
        return static_cast<int>(replyLength);
    }
    void pause(int) override {}
    // A control byte says how much late input is waiting (its low nibble, 0 when the high one is
    // not 0xD), which the discard drops.
    void discardInput() override {
        if (pos_ >= size_) return;
        const uint8_t control = data_[pos_++];
        if ((control >> 4) == 0xD) pos_ = std::min(size_, pos_ + (control & 15u));
    }
    uint8_t* replyBuffer() override { return buffer_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    uint8_t buffer_[vq::kReplyBufferSize] = {};
};

std::string ScratchFolder() {
    static std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_download_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string folder = ScratchFolder();
    FuzzLink link(data, size);
    int stored = -1;
    vq::DownloadOutcome out = vq::RunDownload(link, "VQ", folder, stored);

    namespace fs = std::filesystem;
    std::uintmax_t fileSize = 0;
    bool hasFile = !out.fileName.empty();
    if (hasFile) fileSize = fs::file_size(folder + "/" + out.fileName);
    if (fileSize % vq::kSlotSize != 0) std::abort();
    if (fileSize != static_cast<std::uintmax_t>(out.blocksWritten) * vq::kSlotSize) std::abort();
    if (out.errorCode == vq::kDownloadOk && hasFile && out.lengthOk &&
        fileSize != static_cast<std::uintmax_t>(out.count) * vq::kSlotSize) {
        std::abort();
    }
    if (out.errorCode == vq::kDownloadOk && !out.noMeasurements && out.blocksWritten != out.count) std::abort();
    // The VQ holds at most 62 results: no more slots are ever written.
    if (out.count > vq::kMaxStoredCount || out.blocksWritten > vq::kMaxStoredCount) std::abort();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
    return 0;
}
