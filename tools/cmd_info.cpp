// vqtool info (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Info(const Args&) {
    std::fprintf(stderr, "vqtool info: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
