// The confirmed emptying of the VQ's memory ("#MW0000\r" and the count read back).
#pragma once

#include <functional>
#include <stop_token>

#include "lang/caption_table.h"
#include "lang/messages.h"
#include "link/link.h"

namespace vq {

struct DeleteOutcome {
    bool declined = false;      // the user did not confirm; nothing was sent
    int commError = 0;          // 1: "#MW0000\r" not sent; 2: the count not read back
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
