// vqtool devices (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Devices(const Args&) {
    std::fprintf(stderr, "vqtool devices: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
