// Fuzzes the container reader: arbitrary bytes as a container in memory and as a container file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "container/container.h"

namespace {

const vq::ContainerKey kKey = {0x8f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                               0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

// One scratch file for the whole run, removed at exit.
const std::string& ScratchFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_container-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        static std::string name = pattern;
        std::atexit([] { unlink(name.c_str()); });
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text;
    int32_t result = vq::DecryptContainerBlock(data, size, kKey, text);
    if (result < 0 || result > 8 || text.size() > 1023 || text.find('\0') != std::string::npos) std::abort();
    if (size >= 48 && size % 16 == 0 && text.size() > size - 48) std::abort();

    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    std::string fromFile;
    int32_t fileResult = vq::DecryptContainerFile(ScratchFile(), kKey, fromFile);
    // A regular file and the same bytes in memory give the same verdict and the same text up to the cut.
    if (fileResult != result || fromFile.compare(0, text.size(), text) != 0) std::abort();
    if (fromFile.size() > 1023 ? text.size() != 1023 : fromFile != text) std::abort();
    return 0;
}
