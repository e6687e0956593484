// The words of the exchange results.
#include "link/link.h"

namespace vq {

// Puts an exchange's result into words: the failure numbers are matched first, then 0, 1 and
// larger byte counts as successes. Any other negative number falls through to the last line.
std::string ExchangeResultText(int result) {
    if (result == ExchangeFailure::SocketError) return "socket error";
    if (result == ExchangeFailure::Timeout) return "no reply in time";
    if (result == ExchangeFailure::WrongPrefix) return "a reply that does not begin as it should";
    if (result == ExchangeFailure::Closed) return "the VQ closed the connection";
    if (result == 0) return "done";
    if (result == 1) return "the reply to \"?\"";
    if (result > 1) return "a whole reply of " + std::to_string(result) + " bytes";
    return "unknown exchange result";
}

}  // namespace vq
