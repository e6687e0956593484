// vqtool show (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Show(const Args&) {
    std::fprintf(stderr, "vqtool show: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
