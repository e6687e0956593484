// The download of the VQ's stored results into a new measurement-set file, without the window.
#include "admin/download.h"

#include <cstdio>
#include <sys/stat.h>

#include "base/regular_file.h"
#include "link/encodings.h"
#include "measure/set_file.h"

namespace vq {

namespace {

constexpr int kCountWaitMs = 1000;
constexpr int kCountPauseMs = 100;
constexpr int kDumpSendWaitMs = 1;
constexpr int kBlockWaitMs = 5000;
constexpr int kAfterClosePauseMs = 1000;

const uint8_t kHash = '#';

const uint8_t* Bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

int AskCount(Link& link) {
    static const char kQuery[] = "#MQ\r";
    int r = kExchangeTimeout;
    for (int tries = 0; tries < kCountQueryTries; ++tries) {
        // A late reply to an earlier request would be read as this count.
        link.discardInput();
        r = link.exchange(Bytes(kQuery), 4, link.replyBuffer(), 5, &kHash, 1, kCountWaitMs);
        link.pause(kCountPauseMs);
        if (r != kExchangeTimeout && r != kExchangeWrongPrefix) break;
    }
    return r;
}

// One block into the reply buffer; `reads` counts every block read of the download. A block
// that is not "#" and 4096 upper-case hex digits (a stray or late reply inside it, other digits)
// fails like one that does not begin with "#": it is read again and never written.
bool ReadBlock(Link& link, int& reads) {
    for (;;) {
        const int before = reads++;
        int r = link.exchange(nullptr, 0, link.replyBuffer(), kMemoryBlockSize, &kHash, 1, kBlockWaitMs);
        if (r == static_cast<int>(kMemoryBlockSize) && !IsMemoryBlock(link.replyBuffer())) r = kExchangeWrongPrefix;
        if (r == static_cast<int>(kMemoryBlockSize)) return true;
        bool repeatable = r == kExchangeTimeout || r == kExchangeWrongPrefix;
        if (!repeatable || before > kBlockRepeatCounterLimit) return false;
    }
}

}  // namespace

DownloadOutcome RunDownload(Link& link, const std::string& deviceName, const std::string& dir,
                            int& storedCount, const DownloadProgress& progress) {
    DownloadOutcome out;
    if (AskCount(link) < 0) {
        out.errorCode = kDownloadCountFailed;
        return out;
    }
    int count = 0;
    if (!ParseCountReply(link.replyBuffer(), 5, count)) {
        // A reply that begins with "#" but carries no number: the count was not read.
        out.errorCode = kDownloadCountFailed;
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
        out.errorCode = kDownloadFileFailed;
        return out;
    }
    const std::string path = folder + "/" + name;
    // "x": the name is new; never append to a set that appeared meanwhile.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) {
        out.errorCode = kDownloadFileFailed;
        return out;
    }
    out.fileName = name;

    static const char kDump[] = "#MO\r";
    // Whatever came after the count (a late second reply to "#MQ\r") is not part of the dump.
    link.discardInput();
    if (link.exchange(Bytes(kDump), 4, nullptr, 0, nullptr, 0, kDumpSendWaitMs) < 0) {
        out.errorCode = kDownloadCountFailed;
        std::fclose(file);
        return out;
    }

    int reads = 0;
    RecordSlot slot{};
    for (int i = 0; i < count; ++i) {
        if (!ReadBlock(link, reads)) {
            out.errorCode = kDownloadBlockFailed;
            std::fclose(file);
            return out;
        }
        DecodeMemoryBlock(link.replyBuffer(), slot);
        if (std::fwrite(slot.data(), 1, slot.size(), file) != slot.size() || std::fflush(file) != 0) {
            out.errorCode = kDownloadFileFailed;
            std::fclose(file);
            return out;
        }
        ++out.blocksWritten;
        if (progress) progress(i + 1, count);
    }
    if (std::fclose(file) != 0) {
        out.errorCode = kDownloadFileFailed;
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

std::u16string CommErrorText(const CaptionTable& captions, int code) {
    char number[16];
    std::snprintf(number, sizeof number, " %2d", code);
    return LookupCaption(captions, "Form1_Comm_Error_Caption") + ToU16(number);
}

void ShowDownloadResult(const DownloadOutcome& outcome, Messages& messages, const CaptionTable& captions) {
    if (outcome.errorCode != kDownloadOk) return;
    if (outcome.noMeasurements) {
        messages.show(LookupCaption(captions, "Form5_No_Measurements_Caption"),
                      LookupCaption(captions, "Form1_Attention_Caption"), MessageIcon::Warning);
        return;
    }
    if (!outcome.fileReopened) return;
    messages.show(LookupCaption(captions, outcome.lengthOk ? "Form5_Sent_VQ_Caption" : "Form5_Error_Try_Caption"),
                  LookupCaption(captions, "Form5_Info_Caption"), MessageIcon::Information);
}

}  // namespace vq
