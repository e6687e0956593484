// The exchange patterns several windows share: query, write and the link check.
#pragma once

#include <string_view>

#include "link/link.h"

namespace vq {

inline constexpr int kQueryFailed = 999;
inline constexpr int kWriteDeviceMaxTries = 7;
inline constexpr int kCheckLinkMaxStrayBytes = 16;

// Sends `command` and waits for an n-byte reply beginning with "#" in the link's reply buffer.
// Input already waiting (a late reply) is dropped before each send. 0 on success, 999 after four
// attempts.
int QueryDevice(Link& link, std::string_view command, std::size_t n);

// Sends a command without a reply, again while the link times out or answers wrongly, at most
// kWriteDeviceMaxTries times. Returns the last exchange result (-3 or -4 when the bound was
// reached, which the caller treats as a failed write).
int WriteDevice(Link& link, std::string_view command);

// "?" and "!", tolerating two failed checks in a row.
class LinkCheck {
public:
    bool CheckLink(Link& link);
    int failedChecks() const { return failedChecks_; }
    void reset() { failedChecks_ = 0; }

private:
    int failedChecks_ = 0;
};

}  // namespace vq
