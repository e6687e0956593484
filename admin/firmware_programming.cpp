// ProgramFirmware: the file checks, the boot loader's handshake, the blocks and the end marker.
#include "admin/firmware_programming.h"

#include <sys/stat.h>

#include <chrono>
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
constexpr int kFirmwareBlockWaitMs = 2000;
constexpr int kPromptProbeWaitMs = 100;

// The checks of CheckFirmwareFile through the regular-file rule, and the file's 16th byte (the last
// byte of the container's initial vector, 0 for a shorter file) as `ivLast`.
ProgramResult CheckFile(const std::string& fileName, long& size, uint8_t& ivLast) {
    ivLast = 0;
    size = -1;
    std::FILE* file = OpenRegularFile(fileName);
    if (!file) return ProgramResult::BadFile;
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0) size = static_cast<long>(info.st_size);
    uint8_t iv[16];
    if (size >= 16 && size <= kFirmwareFileLimit && std::fread(iv, 1, sizeof iv, file) == sizeof iv) ivLast = iv[15];
    std::fclose(file);
    if (size < 0) return ProgramResult::BadFile;
    return size > kFirmwareFileLimit ? ProgramResult::TooLarge : ProgramResult::Ok;
}

// The length of the text a container of `fileSize` bytes holds: its blocks between the initial
// vector and the tag, the last one kept only in part when the vector's low nibble says so. The
// reader drops zero bytes, so a shorter text had a zero byte inside.
long ContainerTextLength(long fileSize, uint8_t ivLast) {
    const long blocks = (fileSize - 48) / 16;
    if (blocks <= 0) return 0;
    const long last = ivLast & 0x0F;
    return (blocks - 1) * 16 + (last != 0 ? last : 16);
}

// The boot loader's handshake: its "?" awaited (5 s), then "u".
ProgramResult AnswerBootLoader(Link& link) {
    if (!ReadReply(link, 1, "?", kPromptWaitMs).done()) return ProgramResult::NoPrompt;
    if (!SendByte(link, 'u', kHandshakeSendMs).done()) return ProgramResult::HandshakeSend;
    return ProgramResult::Ok;
}

// After a "#PG\r" without "#OK": whether the VQ switched all the same (its "#OK" lost), which its
// boot loader shows by prompting with "?" within the prompt wait. Other bytes are passed over.
bool BootLoaderPrompts(Link& link) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPromptWaitMs);
    uint8_t byte = 0;
    for (int reads = 0; reads < kPromptWaitMs && Clock::now() < deadline && !link.stopRequested(); ++reads) {
        const ExchangeResult r = ReadReply(link, 1, "?", kPromptProbeWaitMs, &byte);
        if (r.done()) return true;
        if (!r.repeatable()) return false;  // the link failed or closed
    }
    return false;
}

// One block: the marker 0x01, then the 128 bytes and exactly the one byte that answers them.
// Whatever waited on the link before (a second "@" to "w", a late answer) is dropped first, so
// that the answer read is this block's own.
ProgramResult SendBlock(Link& link, const uint8_t (&block)[kFirmwareBlockBytes]) {
    link.discardInput();
    if (!SendByte(link, 0x01, kFirmwareBlockWaitMs).done()) return ProgramResult::MarkerSend;
    uint8_t answer = 0;
    const ExchangeResult r = Ask(link, std::string_view(reinterpret_cast<const char*>(block), sizeof block), 1, "@",
                                 kFirmwareBlockWaitMs, &answer);
    link.replyBuffer()[0] = answer;
    // A block that begins with "?" is done whatever the answer was: the answer itself decides.
    if (!r.done() || answer != '@') return ProgramResult::BlockFailed;
    return ProgramResult::Ok;
}

}  // namespace

ProgramResult SendFirmware(Link& link, const std::string& work, long fileSize, BootLoaderState state,
                 const ProgrammingHooks& hooks, const std::stop_token& stop) {
    // The hand-over: "#PG" may put the VQ into its boot loader, and a byte to a waiting boot loader
    // starts its programming; from here on nothing stops it.
    if (stop.stop_requested()) return ProgramResult::Cancelled;
    if (hooks.handedOver) hooks.handedOver();
    if (state == BootLoaderState::NotEntered) {
        if (QueryDevice(link, "#PG\r", 3) != 0)
            return BootLoaderPrompts(link) ? ProgramResult::PgUnconfirmed : ProgramResult::NoPgReply;
        if (std::memcmp(link.replyBuffer(), "#OK", 3) != 0) return ProgramResult::PgNotOk;
        if (hooks.stopTimers) hooks.stopTimers();
    }
    if (state != BootLoaderState::Answered) {
        if (const ProgramResult r = AnswerBootLoader(link); r != ProgramResult::Ok) return r;
    }
    if (!SendByte(link, 'w', kHandshakeSendMs).done()) return ProgramResult::HandshakeSend;
    bool at = false;
    for (int reads = 0; reads < kAtReads && !at; ++reads) at = ReadReply(link, 1, "@", kAtWaitMs).done();
    if (!at) return ProgramResult::NoAt;

    uint8_t block[kFirmwareBlockBytes];
    for (long offset = 0; offset < fileSize; offset += 256) {
        for (int k = 0; k < kFirmwareBlockBytes; ++k) {
            block[k] = HexPairValue(work[static_cast<std::size_t>(offset + 2 * k)],
                                    work[static_cast<std::size_t>(offset + 2 * k + 1)]);
        }
        const ProgramResult sent = SendBlock(link, block);
        if (sent == ProgramResult::MarkerSend) return sent;
        if (hooks.progressStep) hooks.progressStep();
        if (sent != ProgramResult::Ok) return sent;
    }
    if (!SendByte(link, 0x00, kFirmwareBlockWaitMs).done()) return ProgramResult::EndSend;
    return ProgramResult::Ok;
}

const char* ProgramResultText(ProgramResult result) {
    switch (result) {
        case ProgramResult::Ok: return "programmed";
        case ProgramResult::NoPgReply: return "\"#PG\" got no reply";
        case ProgramResult::PgNotOk: return "the reply to \"#PG\" is not \"#OK\"";
        case ProgramResult::NoPrompt: return "the boot loader's \"?\" did not come within 5 s";
        case ProgramResult::HandshakeSend: return "\"u\" or \"w\" not sent";
        case ProgramResult::NoAt: return "no \"@\" after \"w\"";
        case ProgramResult::MarkerSend: return "a block marker not sent";
        case ProgramResult::BlockFailed: return "a block not sent or not acknowledged";
        case ProgramResult::EndSend: return "the end marker not sent";
        case ProgramResult::Cancelled: return "cancelled before the VQ was handed to its boot loader";
        case ProgramResult::PgUnconfirmed:
            return "the VQ did not confirm the switch: \"#PG\" got no \"#OK\", yet its boot loader is waiting";
        case ProgramResult::TooLarge: return "the file is larger than 64256 bytes";
        case ProgramResult::BadFile: return "the file does not open, is not a valid container or not hexadecimal text";
    }
    return "unknown";
}

ProgramResult CheckFirmwareFile(const std::string& fileName, long& size) {
    uint8_t ivLast = 0;
    return CheckFile(fileName, size, ivLast);
}

ProgramResult ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, BootLoaderState state,
                              const ProgrammingHooks& hooks, std::stop_token stop) {
    long fileSize = 0;
    uint8_t ivLast = 0;
    if (const ProgramResult checked = CheckFile(fileName, fileSize, ivLast); checked != ProgramResult::Ok) return checked;
    std::string text;
    // A container that does not verify, or whose text is not whole pairs of upper-case hex
    // digits, never reaches the VQ: an empty text, an odd one, and one with a zero byte inside
    // (which the reader drops) included.
    if (DecryptContainerFile(fileName, key, text) != kContainerOk || text.empty() || text.size() % 2 != 0 ||
        static_cast<long>(text.size()) != ContainerTextLength(fileSize, ivLast) || !IsUpperHexText(text) ||
        text.size() >= kWorkBufferSize) {
        WipeText(text);
        return ProgramResult::BadFile;
    }
    std::string work(kWorkBufferSize, kFirmwareFill);
    std::memcpy(work.data(), text.data(), text.size());
    WipeText(text);
    if (hooks.progressMaximum) hooks.progressMaximum(FirmwareProgressMaximum(fileSize), FirmwareBlockCount(fileSize));
    return SendFirmware(link, work, fileSize, state, hooks, stop);
}

}  // namespace vq
