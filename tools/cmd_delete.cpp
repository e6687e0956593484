// vqtool delete (being written).
#include <cstdio>

#include "tools/commands.h"

namespace vq::tool {

int Delete(const Args&) {
    std::fprintf(stderr, "vqtool delete: not available in this build\n");
    return 2;
}

}  // namespace vq::tool
