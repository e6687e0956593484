// Text that came from a device made safe to put on a terminal; progress that suits where it goes.
#include "tools/printable.h"

#include <unistd.h>

#include <cstdio>

namespace vq::tool {

std::string Printable(std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kDigits[u >> 4];
            out += kDigits[u & 15];
        }
    }
    return out;
}

void PrintProgress(const char* what, int done, int total) {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal) {
        std::fprintf(stderr, "\r%s %d/%d", what, done, total);
        if (done == total) std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "%s %d/%d\n", what, done, total);
    }
}

}  // namespace vq::tool
