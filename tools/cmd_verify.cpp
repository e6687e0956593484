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

// Decrypts one container with the key from a file, checks its tag and reports the outcome as a
// number, in words and as an exit code. Verify parses the arguments, refuses an oversized firmware
// file, reads the key and passes it to VerifyContainerFile, then wipes it. The result code goes to
// ResultMeaning for the text and to ExitOf for the status, so a new code has to be considered in
// both.
const CommandHelp kVerifyHelp = {
    "verify",
    "verify CONTAINER [--key FILE]",
    "Decrypts the container CONTAINER (a firmware file or a settings container) and checks its\n"
    "tag; prints the container reader's result code (0 to 8) and the plaintext's length, never\n"
    "the plaintext. A firmware file (*.efeed) larger than the programming takes is not read.",
    "CONTAINER         the container file\n"
    "--key FILE        the key file, 32 hexadecimal digits (default: resources/container.key)",
    {{kExitOk, "decrypted, the tag matches (result 0)"},
     {kExitUsage, ""},
     {kExitBadData, "results 3, 4 and 8 (too short, not whole blocks, wrong key or damaged), a\n"
                    "      malformed key file, a firmware file that is too large"},
     {kExitFileError, "results 1, 2, 5, 6 and 7 (the file cannot be read), a missing key file"}},
    "verify 4.80.efeed --key resources/container.key",
};

namespace {

// The texts are literals, so the caller frees nothing. A code without a case gives "unknown" and
// still prints with its number.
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

// Where a result code leaves the container: it could not be read, or what it holds is wrong.
int ExitOf(int32_t result) {
    switch (result) {
        case kContainerOk: return kExitOk;
        case kContainerCannotOpen:
        case kContainerNoSize:
        case kContainerNoIv:
        case kContainerNoBlock:
        case kContainerNoTag: return kExitFileError;
        // Too short, not whole blocks and a tag mismatch come here: the file could be read, but
        // its content is refused. A code without a case above ends here as well.
        default: return kExitBadData;
    }
}

}  // namespace

int Verify(const Args& args) {
    std::string container;
    // The default is set first and --key replaces it, so the last --key given counts.
    std::string keyFile = ResourcePath(kContainerKeyFile);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            if (!container.empty()) return BadArguments("verify", "only one CONTAINER may be given");
            container = args[i];
        } else if (args[i] == "--key") {
            // The ++i steps to the value. For "verify a.efeed --key" i goes from 1 to 2, which
            // equals the number of arguments, so the missing value is refused before args[i] is
            // read.
            if (++i == args.size()) return BadArguments("verify", "--key needs a file");
            keyFile = args[i];
        } else {
            return BadArguments("verify", "unknown option '" + args[i] + "'");
        }
    }
    if (container.empty()) return BadArguments("verify", "no CONTAINER given");

    // A firmware file (".efeed") larger than the programming takes is refused before it is read.
    const bool firmware = container.size() > 6 && container.compare(container.size() - 6, 6, ".efeed") == 0;
    std::error_code error;
    // The order matters. A path that is no regular file skips the size query, and `error` is
    // tested after it: a failed file_size returns the largest possible number, which would
    // otherwise count as too large. In both cases the container reader gets the file and reports
    // the failure with its own code.
    if (firmware && std::filesystem::is_regular_file(container, error) &&
        std::filesystem::file_size(container, error) > kMaxFirmwareFileSize && !error) {
        std::fprintf(stderr, "vqtool verify: %s: firmware file larger than %llu bytes, not read\n",
                     container.c_str(), static_cast<unsigned long long>(kMaxFirmwareFileSize));
        return kExitBadData;
    }

    std::optional<ContainerKey> key = ReadContainerKey(keyFile);
    if (!key) {
        std::fprintf(stderr, "vqtool verify: %s: no key of 32 hexadecimal digits\n", keyFile.c_str());
        // An empty key can mean a missing file or wrong content. UnreadableOrBad tells them apart,
        // giving kExitFileError or kExitBadData.
        return UnreadableOrBad(keyFile);
    }

    // Only the length and the tag are wanted: the text is never held, whatever the file's size.
    uint64_t length = 0;
    const int32_t result = VerifyContainerFile(container, *key, length);
    // The key is not needed after the call above. No return stands between the two, so it is wiped
    // after a failed check as well as after a good one.
    WipeBytes(key->data(), key->size());
    // Printed for failed results too; the exit code alone tells a script whether the tag matched.
    std::printf("result %d (%s)\nplaintext length %llu\n", result, ResultMeaning(result),
                static_cast<unsigned long long>(length));
    return ExitOf(result);
}

}  // namespace vq::tool
