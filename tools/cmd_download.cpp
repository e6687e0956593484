// vqtool download (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Download(const Args&) {
    std::fprintf(stderr, "vqtool download: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
