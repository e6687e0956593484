// Text that came from a device made safe to put on a terminal.
#include "tools/printable.h"

namespace vq::tool {

std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return out;
}

}  // namespace vq::tool
