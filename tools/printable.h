// Text that came from a device (a reply, a Bluetooth name) made safe to put on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace vq::tool {

// `text` with only printable ASCII kept as it is: every other byte (controls, DEL, and every
// byte from 0x80 on, so no C1 control or invalid UTF-8 reaches the terminal) becomes "\xNN",
// and a backslash becomes "\\".
std::string Printable(std::string_view text);

// Progress lines on standard error: overwritten in place ("\r") on a terminal, whole lines
// otherwise (a log file or a pipe gets no carriage returns).
void PrintProgress(const char* what, int done, int total);

}  // namespace vq::tool
