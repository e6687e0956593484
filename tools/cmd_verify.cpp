// vqtool verify (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Verify(const Args&) {
    std::fprintf(stderr, "vqtool verify: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
