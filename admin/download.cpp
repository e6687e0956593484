// The download of the VQ's stored results into a new measurement-set file, without the window.
#include "admin/download.h"

#include <cstdio>
#include <algorithm>
#include <utility>
#include <sys/stat.h>

#include "base/regular_file.h"
#include "link/encodings.h"
#include "measure/set_file.h"

namespace vq {

namespace {

constexpr int kCountPauseMs = 100;
constexpr int kDumpSendWaitMs = 1;
constexpr int kSlotWaitMs = 5000;
constexpr int kAfterClosePauseMs = 1000;
constexpr int kTailQuietMs = 1000;

const uint8_t kHash = '#';

const uint8_t* Bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

int AskCount(Link& link, const std::stop_token& stop) {
    static const char kQuery[] = "#MQ\r";
    int r = Failed(ExchangeFailure::Timeout);
    for (int tries = 0; tries < kCountQueryTries && !stop.stop_requested(); ++tries) {
        // A late reply to an earlier request would be read as this count.
        link.discardInput();
        r = link.exchange(Bytes(kQuery), 4, link.replyBuffer(), 5, &kHash, 1, kCountReplyWaitMs);
        // "#" and four digits only: any other reply beginning with "#" is a late one, asked past.
        if (r == 5 && !IsCountReply(link.replyBuffer(), 5)) r = Failed(ExchangeFailure::WrongPrefix);
        link.pause(kCountPauseMs);
        if (r != ExchangeFailure::Timeout && r != ExchangeFailure::WrongPrefix) break;
    }
    return r;
}

// One block into the reply buffer; `reads` counts every block read of the download. A block
// that is not "#" and 4096 upper-case hex digits (a stray or late reply inside it, other digits)
// fails like one that does not begin with "#": it is read again and never written.
bool ReadBlock(Link& link, int& reads, const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        const int before = reads++;
        int r = link.exchange(nullptr, 0, link.replyBuffer(), kMemoryBlockSize, &kHash, 1, kSlotWaitMs);
        if (r == static_cast<int>(kMemoryBlockSize) && !IsMemoryBlock(link.replyBuffer())) r = Failed(ExchangeFailure::WrongPrefix);
        if (r == static_cast<int>(kMemoryBlockSize)) return true;
        bool repeatable = r == ExchangeFailure::Timeout || r == ExchangeFailure::WrongPrefix;
        if (!repeatable || before > kBlockRepeatCounterLimit) return false;
    }
    return false;
}

// After a cancel inside the dump the VQ goes on sending it; nothing stops a dump. Its tail (at
// most `tailBytes`) is read and dropped until it has come or the line has been quiet for a second,
// so the next request is not answered by it. `abandon` (the program ending) ends this too.
void DrainDump(Link& link, std::size_t tailBytes, const std::stop_token& abandon) {
    LinkStopScope stopping(link, abandon);
    uint8_t scrap[512];
    while (tailBytes > 0 && !abandon.stop_requested()) {
        const std::size_t n = std::min(tailBytes, sizeof scrap);
        const int r = link.exchange(nullptr, 0, scrap, n, nullptr, 0, kTailQuietMs);
        if (r != 0) return;  // quiet (the VQ has stopped) or the link failed
        tailBytes -= n;
    }
}

// The set file being written; closed (and, when asked, removed) however the download ends.
class SetFileWriter {
public:
    explicit SetFileWriter(std::string path) : path_(std::move(path)) {
        // "x": the name is new; never append to a set that appeared meanwhile.
        file_ = std::fopen(path_.c_str(), "wbx");
    }
    ~SetFileWriter() {
        if (file_) std::fclose(file_);
        if (removeOnClose_) std::remove(path_.c_str());
    }
    SetFileWriter(const SetFileWriter&) = delete;
    SetFileWriter& operator=(const SetFileWriter&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    bool writeSlot(const RecordSlot& slot) {
        return std::fwrite(slot.data(), 1, slot.size(), file_) == slot.size() && std::fflush(file_) == 0;
    }
    bool close() {
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }
    void removeOnClose() { removeOnClose_ = true; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool removeOnClose_ = false;
};

}  // namespace

DownloadOutcome RunDownload(Link& link, const std::string& deviceName, const std::string& dir,
                            int& storedCount, const DownloadProgress& progress, std::stop_token stop,
                            std::stop_token abandon) {
    LinkStopScope stopping(link, stop);
    DownloadOutcome out;
    const int asked = AskCount(link, stop);
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }
    if (asked < 0) {
        out.errorCode = DownloadError::CountFailed;
        return out;
    }
    int count = 0;
    if (!ParseCountReply(link.replyBuffer(), 5, count)) {
        // A reply that begins with "#" but carries no number: the count was not read.
        out.errorCode = DownloadError::CountFailed;
        return out;
    }
    storedCount = count;
    out.count = count;
    if (count == 0) {
        out.noMeasurements = true;
        return out;
    }

    const std::string folder = dir.empty() ? std::string(".") : dir;
    const std::string name = NextSetFileName(deviceName, folder);
    if (name.empty()) {
        out.errorCode = DownloadError::FileFailed;
        return out;
    }
    const std::string path = folder + "/" + name;
    SetFileWriter file(path);
    if (!file.isOpen()) {
        out.errorCode = DownloadError::FileFailed;
        return out;
    }
    out.fileName = name;

    static const char kDump[] = "#MO\r";
    // Whatever came after the count (a late second reply to "#MQ\r") is not part of the dump.
    link.discardInput();
    if (link.exchange(Bytes(kDump), 4, nullptr, 0, nullptr, 0, kDumpSendWaitMs) < 0) {
        out.errorCode = DownloadError::CountFailed;
        return out;
    }

    int reads = 0;
    RecordSlot slot{};
    for (int i = 0; i < count; ++i) {
        if (!ReadBlock(link, reads, stop)) {
            if (stop.stop_requested()) break;
            out.errorCode = DownloadError::BlockFailed;
            return out;
        }
        DecodeMemoryBlock(link.replyBuffer(), slot);
        if (!file.writeSlot(slot)) {
            out.errorCode = DownloadError::FileFailed;
            return out;
        }
        ++out.blocksWritten;
        if (progress) progress(i + 1, count);
    }
    if (out.blocksWritten < count) {
        // Cancelled: the slots received whole stay, a file without any goes. The block under way
        // was read in part; the rest of the dump is at most the blocks after it.
        out.cancelled = true;
        DrainDump(link, static_cast<std::size_t>(count - out.blocksWritten) * kMemoryBlockSize, abandon);
        if (out.blocksWritten == 0) {
            file.removeOnClose();
            out.fileName.clear();
        }
        if (!file.close()) out.errorCode = DownloadError::FileFailed;
        return out;
    }
    if (!file.close()) {
        out.errorCode = DownloadError::FileFailed;
        return out;
    }
    link.pause(kAfterClosePauseMs);

    std::FILE* check = OpenRegularFile(path);
    if (check == nullptr) return out;
    out.fileReopened = true;
    struct stat st;
    out.lengthOk = ::fstat(fileno(check), &st) == 0 &&
                   static_cast<unsigned long long>(st.st_size) ==
                       static_cast<unsigned long long>(count) * kSlotSize;
    std::fclose(check);
    return out;
}

const char* DownloadErrorText(DownloadError code) {
    switch (code) {
        case DownloadError::None: return "downloaded";
        case DownloadError::CountFailed: return "the count of results was not read (none, or above 62), or the dump was not requested";
        case DownloadError::BlockFailed: return "a memory block of the dump did not come whole";
        case DownloadError::FileFailed: return "the set file could not be created or written";
    }
    return "unknown download error";
}

std::u16string CommErrorText(const CaptionTable& captions, int code) {
    char number[16];
    std::snprintf(number, sizeof number, " %2d", code);
    return LookupCaption(captions, "Form1_Comm_Error_Caption") + ToU16(number);
}

DownloadMessage DownloadResultMessage(const DownloadOutcome& outcome, const CaptionTable& captions,
                                      const std::string& folder) {
    DownloadMessage box;
    if (outcome.errorCode != DownloadError::None) return box;
    if (outcome.noMeasurements) {
        box = {LookupCaption(captions, "Form5_No_Measurements_Caption"), LookupCaption(captions, "Form1_Attention_Caption"),
               MessageIcon::Warning, false};
        return box;
    }
    box.title = LookupCaption(captions, "Form5_Info_Caption");
    box.icon = MessageIcon::Information;
    if (outcome.cancelled) {
        char kept[32];
        std::snprintf(kept, sizeof kept, " %d / %d", outcome.blocksWritten, outcome.count);
        box.text = LookupCaption(captions, "Form5_Cancelled_Caption") + ToU16(kept);
        return box;
    }
    if (!outcome.fileReopened) return {};
    if (!outcome.lengthOk) {
        box.text = LookupCaption(captions, "Form5_Error_Try_Caption");
        return box;
    }
    box.text = WithArguments(LookupCaption(captions, "Form5_Sent_Set_Caption"),
                             {std::to_string(outcome.blocksWritten), outcome.fileName, folder});
    // A language file made before the set was named says what it said then.
    if (box.text.empty()) box.text = LookupCaption(captions, "Form5_Sent_VQ_Caption");
    box.offersSet = !outcome.fileName.empty();
    return box;
}

void ShowDownloadResult(const DownloadOutcome& outcome, Messages& messages, const CaptionTable& captions,
                        const std::string& folder) {
    const DownloadMessage box = DownloadResultMessage(outcome, captions, folder);
    if (!box.text.empty()) messages.show(box.text, box.title, box.icon);
}

}  // namespace vq
