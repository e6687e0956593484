// The download of the VQ's stored results into a new measurement-set file, without the window.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "base/result_code.h"
#include "lang/caption_table.h"
#include "lang/messages.h"
#include "link/link.h"

namespace vq {

// Error codes of the download (the window shows a non-zero one as a communication error).
enum class DownloadError : int {
    None = 0,
    CountFailed = 1,  // the count was not read, or "#MO\r" not sent
    BlockFailed = 2,  // a memory block of the dump failed
    FileFailed = 3,   // the set file could not be created or written
};
// What the code means, in plain English (logs and vqtool).
const char* DownloadErrorText(DownloadError code);

inline constexpr int kCountQueryTries = 7;
// How long the VQ may take to answer the count query "#MQ\r" (the download and the delete's read-back).
inline constexpr int kCountReplyWaitMs = 1000;
inline constexpr int kBlockRepeatCounterLimit = 5;

struct DownloadOutcome {
    DownloadError errorCode = DownloadError::None;
    bool noMeasurements = false;  // the VQ holds none; no file was made
    std::string fileName;         // the set file created (relative to the folder), else empty
    int count = 0;                // measurements the VQ reported
    int blocksWritten = 0;        // whole slots in the file
    bool fileReopened = false;    // the finished file could be opened for the length check
    bool lengthOk = false;        // its length is count x 2048
    bool cancelled = false;       // stopped by the user: the file keeps the blocksWritten whole slots
    int fileError = 0;            // with FileFailed: the errno (FileProblemOf says it: the disk is full)
    bool countRead = false;       // the VQ's count was read (`count` holds it)
    // A cancelled download kept a set file: at least one whole slot came. Otherwise no file is
    // left (the count was not read yet, or no block came whole).
    bool keptFile() const { return !fileName.empty() && blocksWritten > 0; }
};

// (blocks done, blocks in all) after every block written.
using DownloadProgress = std::function<void(int done, int total)>;

// Asks for the count, creates the next set file of `deviceName` in `dir`, requests the dump and
// writes one slot a block. `storedCount` takes the count read. Pauses go through the link.
// A stop requested through `stop` ends it at its next exchange, cancelled: the set file keeps
// the slots received whole (none: no file is left). A VQ cannot be told to end its dump, so the
// rest of it is read and dropped first, which leaves the link usable; `abandon` (the program
// ending) skips that too.
DownloadOutcome RunDownload(Link& link, const std::string& deviceName, const std::string& dir,
                            int& storedCount, const DownloadProgress& progress = {},
                            std::stop_token stop = {}, std::stop_token abandon = {});

// The closing box of a finished download.
struct DownloadMessage {
    std::u16string text;  // empty: no box (an error code, left to the window's timer)
    std::u16string title;
    MessageIcon icon = MessageIcon::None;
    // The set came whole: the box names it and offers to show it now ("Form5_Show_Set_Caption").
    bool offersSet = false;
};

// What the closing box says: no measurements (warning); a whole set ("Form5_Sent_Set_Caption":
// the number of results, the set file's name and `folder`, where it lies; information, with the
// offer to show it); a set of the wrong length ("Form5_Error_Try_Caption", information); or a
// cancelled download with the results kept ("Form5_Cancelled_Caption" and "N / COUNT",
// information), or one that kept no file ("Form5_Cancelled_Nothing_Kept_Caption", information).
// Error codes are left to the window's timer, which shows them as communication
// errors.
DownloadMessage DownloadResultMessage(const DownloadOutcome& outcome, const CaptionTable& captions,
                                      const std::string& folder);

// The same box through `messages`, without the offer (an OK box).
void ShowDownloadResult(const DownloadOutcome& outcome, Messages& messages, const CaptionTable& captions,
                        const std::string& folder);

// "%s %2d" of the communication error text and a code.
std::u16string CommErrorText(const CaptionTable& captions, int code);
template <typename Code>
    requires std::is_enum_v<Code>
std::u16string CommErrorText(const CaptionTable& captions, Code code) {
    return CommErrorText(captions, CodeNumber(code));
}

}  // namespace vq
