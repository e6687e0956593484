// The download of the VQ's stored results into a new measurement-set file, without the window.
#include "admin/download.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/regular_file.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "measure/set_file.h"

namespace vq {

namespace {

constexpr int kCountPauseMs = 100;
constexpr int kDumpSendWaitMs = 1;
constexpr int kSlotWaitMs = 5000;
constexpr int kAfterClosePauseMs = 1000;
constexpr int kTailQuietMs = 1000;

ExchangeResult AskCount(Link& link, const std::stop_token& stop) {
    ExchangeResult r{ExchangeStatus::Timeout, 0};
    for (int tries = 0; tries < kCountQueryTries && !stop.stop_requested(); ++tries) {
        // A late reply to an earlier request would be read as this count.
        link.discardInput();
        r = Ask(link, "#MQ\r", 5, "#", kCountReplyWaitMs);
        // "#" and four digits only: any other reply beginning with "#" is a late one, asked past.
        if (r.done() && !IsCountReply(link.replyBuffer(), 5)) r = {ExchangeStatus::WrongPrefix, 0};
        link.pause(kCountPauseMs);
        if (!r.repeatable()) break;
    }
    return r;
}

// One block into the reply buffer; `reads` counts every block read of the download. A block
// that is not "#" and 4096 upper-case hex digits (a stray or late reply inside it, other digits)
// fails like one that does not begin with "#": it is read again and never written.
bool ReadBlock(Link& link, int& reads, const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        const int before = reads++;
        ExchangeResult r = ReadReply(link, kMemoryBlockSize, "#", kSlotWaitMs);
        if (r.done() && !IsMemoryBlock(link.replyBuffer())) r = {ExchangeStatus::WrongPrefix, 0};
        if (r.done()) return true;
        if (!r.repeatable() || before > kBlockRepeatCounterLimit) return false;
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
        if (!ReadReply(link, n, {}, kTailQuietMs, scrap).done()) return;  // quiet (the VQ has stopped) or the link failed
        tailBytes -= n;
    }
}

// The set file being written; closed (and, when asked, removed) however the download ends. It
// is written as a temporary beside its name and takes the name with its first whole slot, so an
// interrupted download (Ctrl+C, kill -9, a lost link) before that leaves no empty set; a
// temporary left by a kill is removed at the next start.
class SetFileWriter {
public:
    explicit SetFileWriter(std::string path) : path_(std::move(path)) {
        const std::size_t slash = path_.find_last_of('/');
        std::string pattern = (slash == std::string::npos ? std::string(".") : path_.substr(0, slash)) + "/.vq-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        temporary_ = name.data();
        // The permissions a plain fopen gives a new set.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            error_ = errno;
            ::close(fd);
            ::unlink(temporary_.c_str());
            temporary_.clear();
        }
    }
    ~SetFileWriter() {
        if (file_) std::fclose(file_);
        if (!published_ && !temporary_.empty()) ::unlink(temporary_.c_str());
        if (published_ && removeOnClose_) std::remove(path_.c_str());
    }
    SetFileWriter(const SetFileWriter&) = delete;
    SetFileWriter& operator=(const SetFileWriter&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    bool writeSlot(const RecordSlot& slot) {
        if (std::fwrite(slot.data(), 1, slot.size(), file_) != slot.size() || std::fflush(file_) != 0) {
            error_ = errno ? errno : EIO;
            return false;
        }
        return published_ || publish();
    }
    bool close() {
        const bool ok = std::fclose(file_) == 0;
        if (!ok) error_ = errno;
        file_ = nullptr;
        return ok;
    }
    void removeOnClose() { removeOnClose_ = true; }
    // The errno of the last failure (ENOSPC: the disk is full).
    int error() const { return error_; }

private:
    // The temporary takes the set's name, never over a set that appeared meanwhile.
    bool publish() {
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
            published_ = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            error_ = errno;
            return false;
        }
        // A file system without the exclusive rename: a hard link is as exclusive.
        if (::link(temporary_.c_str(), path_.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        ::unlink(temporary_.c_str());
        published_ = true;
        return true;
    }

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool published_ = false;
    bool removeOnClose_ = false;
    int error_ = 0;
};

}  // namespace

DownloadOutcome RunDownload(Link& link, const std::string& deviceName, const std::string& dir,
                            int& storedCount, const DownloadProgress& progress, std::stop_token stop,
                            std::stop_token abandon) {
    LinkStopScope stopping(link, stop);
    DownloadOutcome out;
    const ExchangeResult asked = AskCount(link, stop);
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }
    if (!asked.done()) {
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
    out.countRead = true;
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
        out.fileError = file.error();
        return out;
    }

    // Whatever came after the count (a late second reply to "#MQ\r") is not part of the dump.
    link.discardInput();
    if (!SendBytes(link, "#MO\r", kDumpSendWaitMs).done()) {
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
            out.fileError = file.error();
            return out;
        }
        // The set has its name from its first whole slot on.
        if (out.blocksWritten++ == 0) out.fileName = name;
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
        if (!file.close()) {
            out.errorCode = DownloadError::FileFailed;
            out.fileError = file.error();
        }
        return out;
    }
    if (!file.close()) {
        out.errorCode = DownloadError::FileFailed;
        out.fileError = file.error();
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
    if (outcome.cancelled && !outcome.keptFile()) {
        box.text = LookupCaption(captions, "Form5_Cancelled_Nothing_Kept_Caption");
        return box;
    }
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
