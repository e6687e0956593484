// Text that came from a device (a reply, a Bluetooth name) made safe to put on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace vq::tool {

// `text` with every control byte (below 0x20, and 0x7F) replaced by '?'; other bytes, UTF-8
// included, are kept as they are.
std::string Printable(std::string_view text);

}  // namespace vq::tool
