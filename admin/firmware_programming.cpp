// ProgramFirmware: the file checks, the boot loader's handshake, the blocks and the end marker.
#include "admin/firmware_programming.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/regular_file.h"
#include "link/encodings.h"
#include "link/protocol.h"

namespace vq {
namespace {

constexpr std::size_t kWorkBufferSize = 64272;
constexpr int kPromptWaitMs = 5000;
constexpr int kHandshakeSendMs = 20;
constexpr int kAtWaitMs = 10;
constexpr int kBlockWaitMs = 2000;

int SendByte(Link& link, uint8_t byte, int waitMs) { return link.exchange(&byte, 1, nullptr, 0, nullptr, 0, waitMs); }



}  // namespace

int SendFirmware(Link& link, const std::string& work, long fileSize, bool bootLoaderActive,
                 const ProgrammingHooks& hooks) {
    static const uint8_t kQuestion = '?';
    static const uint8_t kAt = '@';
    if (!bootLoaderActive) {
        if (QueryDevice(link, "#PG\r", 3) != 0) return kProgramNoPgReply;
        if (std::memcmp(link.replyBuffer(), "#OK", 3) != 0) return kProgramPgNotOk;
        if (hooks.stopTimers) hooks.stopTimers();
        if (link.exchange(nullptr, 0, link.replyBuffer(), 1, &kQuestion, 1, kPromptWaitMs) < 0) return kProgramNoPrompt;
        if (SendByte(link, 'u', kHandshakeSendMs) < 0) return kProgramHandshakeSend;
    }
    if (SendByte(link, 'w', kHandshakeSendMs) < 0) return kProgramHandshakeSend;
    bool at = false;
    for (int reads = 0; reads < kAtReads && !at; ++reads) {
        at = link.exchange(nullptr, 0, link.replyBuffer(), 1, &kAt, 1, kAtWaitMs) == 1;
    }
    if (!at) return kProgramNoAt;

    uint8_t block[kFirmwareBlockBytes];
    for (long offset = 0; offset < fileSize; offset += 256) {
        if (SendByte(link, 0x01, kBlockWaitMs) < 0) return kProgramMarkerSend;
        for (int k = 0; k < kFirmwareBlockBytes; ++k) {
            block[k] = HexPairValue(work[static_cast<std::size_t>(offset + 2 * k)],
                                    work[static_cast<std::size_t>(offset + 2 * k + 1)]);
        }
        const int r = link.exchange(block, sizeof block, link.replyBuffer(), 1, &kAt, 1, kBlockWaitMs);
        if (hooks.progressStep) hooks.progressStep();
        if (r < 0) return kProgramBlockFailed;
    }
    if (SendByte(link, 0x00, kBlockWaitMs) < 0) return kProgramEndSend;
    return kProgramOk;
}

int CheckFirmwareFile(const std::string& fileName, long& size) {
    std::FILE* file = OpenRegularFile(fileName);
    if (!file) return kProgramBadFile;
    struct stat info {};
    size = ::fstat(::fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    std::fclose(file);
    if (size < 0) return kProgramBadFile;
    return size > kFirmwareFileLimit ? kProgramTooLarge : kProgramOk;
}

int ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, bool bootLoaderActive,
                    const ProgrammingHooks& hooks) {
    long fileSize = 0;
    if (const int checked = CheckFirmwareFile(fileName, fileSize); checked != kProgramOk) return checked;
    std::string text;
    // A container that does not verify, or whose text is not upper-case hex digits, never
    // reaches the VQ.
    if (DecryptContainerFile(fileName, key, text) != kContainerOk || !IsUpperHexText(text) ||
        text.size() >= kWorkBufferSize) {
        WipeText(text);
        return kProgramBadFile;
    }
    std::string work(kWorkBufferSize, kFirmwareFill);
    std::memcpy(work.data(), text.data(), text.size());
    WipeText(text);
    if (hooks.progressMaximum) hooks.progressMaximum(FirmwareProgressMaximum(fileSize));
    return SendFirmware(link, work, fileSize, bootLoaderActive, hooks);
}

}  // namespace vq
