// vqtool csv (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Csv(const Args&) {
    std::fprintf(stderr, "vqtool csv: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
