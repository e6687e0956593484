// vqtool verify: decrypts a container, prints its result code and plaintext length (never the
// plaintext) and exits with the result code.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "container/container.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {
namespace {

constexpr int kVerifyUsage = 9;
constexpr int kVerifyKey = 10;
constexpr int kVerifyTooLarge = 11;

const char* ResultMeaning(int32_t result) {
    switch (result) {
        case kContainerOk: return "decrypted, tag matches";
        case kContainerCannotOpen: return "file cannot be opened";
        case kContainerNoSize: return "file size cannot be determined";
        case kContainerTooShort: return "container shorter than 48 bytes";
        case kContainerNotMultipleOf16: return "container length not a multiple of 16";
        case kContainerNoIv: return "IV cannot be read";
        case kContainerNoBlock: return "a ciphertext block cannot be read";
        case kContainerNoTag: return "tag cannot be read";
        case kContainerTagMismatch: return "tag mismatch: wrong key or damaged container";
    }
    return "unknown";
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vqtool verify CONTAINER [--key FILE]\n"
                 "  FILE defaults to %s; exit code: the result code 0-8,\n"
                 "  %d for bad arguments, %d for a missing or malformed key file,\n"
                 "  %d for a firmware file (.efeed) over %llu bytes\n",
                 kContainerKeyFile, kVerifyUsage, kVerifyKey, kVerifyTooLarge,
                 static_cast<unsigned long long>(kMaxFirmwareFileSize));
    return kVerifyUsage;
}

}  // namespace

int Verify(const Args& args) {
    std::string container;
    std::string keyFile = ResourcePath(kContainerKeyFile);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key") {
            if (++i == args.size()) return Usage();
            keyFile = args[i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage();
        } else if (container.empty()) {
            container = args[i];
        } else {
            return Usage();
        }
    }
    if (container.empty()) return Usage();

    // A firmware file (".efeed") larger than the programming takes is refused before it is read.
    const bool firmware = container.size() > 6 && container.compare(container.size() - 6, 6, ".efeed") == 0;
    std::error_code error;
    if (firmware && std::filesystem::is_regular_file(container, error) &&
        std::filesystem::file_size(container, error) > kMaxFirmwareFileSize && !error) {
        std::fprintf(stderr, "vqtool verify: %s: firmware file larger than %llu bytes, not read\n",
                     container.c_str(), static_cast<unsigned long long>(kMaxFirmwareFileSize));
        return kVerifyTooLarge;
    }

    std::optional<ContainerKey> key = ReadContainerKey(keyFile);
    if (!key) {
        std::fprintf(stderr, "vqtool verify: %s: no key of 32 hexadecimal digits\n", keyFile.c_str());
        return kVerifyKey;
    }

    // Only the length and the tag are wanted: the text is never held, whatever the file's size.
    uint64_t length = 0;
    const int32_t result = VerifyContainerFile(container, *key, length);
    WipeBytes(key->data(), key->size());
    std::printf("result %d (%s)\nplaintext length %llu\n", result, ResultMeaning(result),
                static_cast<unsigned long long>(length));
    return result;
}

}  // namespace vq::tool
