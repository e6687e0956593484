// The confirmed emptying of the VQ's memory ("#MW0000\r" and the count read back).
#pragma once

#include <functional>
#include <stop_token>

#include "lang/caption_table.h"
#include "lang/messages.h"
#include "link/link.h"

namespace vq {

// Error codes of the delete (shown after "Form1_Comm_Error_Caption" as the download's are).
enum class DeleteError : int {
    None = 0,
    WriteFailed = 1,     // "#MW0000\r" not sent
    CountNotRead = 2,    // the count not read back (none, or above 62)
};
// What the code means, in plain English (logs and vqtool).
const char* DeleteErrorText(DeleteError code);

struct DeleteOutcome {
    bool declined = false;      // the user did not confirm; nothing was sent
    DeleteError commError = DeleteError::None;
    bool deletionFailed = false;  // the count read back is not 0
    int countRead = -1;         // the count read back, -1 when none
    bool cancelled = false;     // stopped after the write, before the count was read back
};

// The engine: asks `confirm`, sends the write, waits, reads the count back into `storedCount`
// (left as it was when it cannot be read). Pauses go through the link. A stop requested through
// `stop` before the read-back skips it (cancelled).
DeleteOutcome DeleteMemory(Link& link, int& storedCount, const std::function<bool()>& confirm,
                           std::stop_token stop = {});

// The main window's operation: the question and the messages, titled "Form1_Attention_Caption".
// 0 when it ran to the end or was declined, -1 after a communication error.
int DeleteDeviceMemory(Link& link, int& storedCount, Messages& messages, const CaptionTable& captions,
                       DeleteOutcome* outcome = nullptr, std::stop_token stop = {});

}  // namespace vq
