// The confirmed emptying of the VQ's memory ("#MW0000\r" and the count read back).
#include "admin/delete_memory.h"

#include "admin/download.h"
#include "link/encodings.h"
#include "link/protocol.h"

namespace vq {

namespace {

constexpr int kWriteWaitMs = 1000;
constexpr int kSettlePauseMs = 2000;

}  // namespace

// The outcome keeps two kinds of trouble apart: commError means the exchange broke down, while
// deletionFailed means the exchange worked but the VQ still reports results. A VQ that answers 12
// gives countRead 12, deletionFailed true and commError None.
DeleteOutcome DeleteMemory(Link& link, int& storedCount, const std::function<bool()>& confirm,
                           std::stop_token stop) {
    LinkStopScope stopping(link, stop);
    DeleteOutcome out;
    // An empty `confirm` counts as a refusal, so a caller that passes none cannot erase anything.
    if (!confirm || !confirm()) {
        out.declined = true;
        return out;
    }
    const std::string write = ComposeMemoryCountWrite(0);
    if (!SendBytes(link, write, kWriteWaitMs).done()) {
        out.commError = DeleteError::WriteFailed;
        return out;
    }
    link.pause(kSettlePauseMs);
    // The write is already out at this point, so cancelled does not mean the memory was left
    // alone; storedCount still holds the old count.
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }

    // A late reply to the write would otherwise be read as the answer to the count query.
    link.discardInput();
    int count = 0;
    if (!Ask(link, "#MQ\r", 5, "#", kCountReplyWaitMs).done() || !ParseCountReply(link.replyBuffer(), 5, count)) {
        out.commError = DeleteError::CountNotRead;
        return out;
    }
    storedCount = count;
    out.countRead = count;
    out.deletionFailed = count != 0;
    return out;
}

const char* DeleteErrorText(DeleteError code) {
    switch (code) {
        case DeleteError::None: return "deleted";
        case DeleteError::WriteFailed: return "the emptying \"#MW0000\" could not be sent";
        case DeleteError::CountNotRead: return "the count was not read back (none, or above 62)";
    }
    return "unknown delete error";
}

int DeleteDeviceMemory(Link& link, int& storedCount, Messages& messages, const CaptionTable& captions,
                       DeleteOutcome* outcome, std::stop_token stop) {
    const std::u16string title = LookupCaption(captions, "Form1_Attention_Caption");
    DeleteOutcome out = DeleteMemory(link, storedCount, [&] {
        return messages.askYesNo(LookupCaption(captions, "Form1_Delete_Make_Sure_Caption"), title,
                                 MessageIcon::Question);
    }, stop);
    // Copied before the error return, so the caller also gets the details of a failure. A return
    // of 0 covers declined, cancelled and deletionFailed as well; only the outcome tells them
    // apart.
    if (outcome) *outcome = out;
    if (out.commError != DeleteError::None) {
        messages.show(CommErrorText(captions, out.commError), title, MessageIcon::Error);
        return -1;
    }
    if (out.deletionFailed) {
        messages.show(LookupCaption(captions, "Form1_Deletion_Failed_Caption"), title, MessageIcon::Error);
    }
    return 0;
}

}  // namespace vq
