// The programming of a new firmware into the VQ through its boot loader, without the window.
#pragma once

#include <functional>
#include <string>

#include "container/container.h"
#include "link/link.h"

namespace vq {

// Result codes of the programming (0 = programmed).
inline constexpr int kProgramOk = 0;
inline constexpr int kProgramBadFile = -99;     // no such file, not a valid container, not hex text
inline constexpr int kProgramTooLarge = -98;    // the file is larger than kFirmwareFileLimit
inline constexpr int kProgramNoPgReply = -1;    // "#PG\r" got no reply
inline constexpr int kProgramPgNotOk = -2;      // the reply is not "#OK"
inline constexpr int kProgramNoPrompt = -3;     // the boot loader's "?" did not come
inline constexpr int kProgramHandshakeSend = -5;  // "u" or "w" not sent
inline constexpr int kProgramNoAt = -7;         // no "@" after "w"
inline constexpr int kProgramMarkerSend = -8;   // a block marker 0x01 not sent
inline constexpr int kProgramBlockFailed = -9;  // a block not sent or not acknowledged
inline constexpr int kProgramEndSend = -10;     // the end marker 0x00 not sent

inline constexpr long kFirmwareFileLimit = 64256;  // 0xFB00
inline constexpr int kFirmwareBlockBytes = 128;
inline constexpr int kAtReads = 1001;
// Past the end of the decrypted text the work buffer holds "F": such bytes go out as 0xFF, the
// value of erased flash.
inline constexpr char kFirmwareFill = 'F';

struct ProgrammingHooks {
    // Once the boot loader is entered ("#OK"): the link check and the window's timer stop.
    std::function<void()> stopTimers;
    // The progress bar's maximum and the number of blocks that will be sent, before anything is
    // sent.
    std::function<void(int maximum, long blocks)> progressMaximum;
    // One step after every block.
    std::function<void()> progressStep;
};

// The number of blocks sent for a file of `fileSize` bytes (rounded up), and the progress bar's
// maximum (rounded down).
inline long FirmwareBlockCount(long fileSize) { return (fileSize + 255) / 256; }
inline int FirmwareProgressMaximum(long fileSize) { return static_cast<int>(fileSize / 2 / 128); }

// Where the VQ is when the programming starts.
enum class BootLoaderState {
    NotEntered,  // it runs its firmware: "#PG\r" switches it over
    Prompting,   // it waits in its boot loader, sending "?" until it is answered with "u"
    Answered,    // it waits in its boot loader and has been answered (the settings dialog's probe)
};

// Checks and decrypts `fileName` before anything is sent, then brings the VQ's boot loader to
// the point where it takes "w" (from `state`), and sends the firmware block by block. Every block
// counts as taken only when the VQ answers it with "@".
int ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, BootLoaderState state,
                    const ProgrammingHooks& hooks = {});
// bootLoaderActive: the settings dialog found the boot loader waiting and answered it.
inline int ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, bool bootLoaderActive,
                           const ProgrammingHooks& hooks = {}) {
    return ProgramFirmware(link, fileName, key,
                           bootLoaderActive ? BootLoaderState::Answered : BootLoaderState::NotEntered, hooks);
}

// Whether a programming that ended with `result` had the VQ leave its normal mode: it answered
// "#OK", or it was in its boot loader already. Before that (-99, -98, -1, -2) nothing was sent
// or the VQ refused, and it still runs its old firmware.
inline bool ProgrammingLeftNormalMode(int result, bool bootLoaderActive) {
    if (result == kProgramBadFile || result == kProgramTooLarge) return false;
    return bootLoaderActive || (result != kProgramNoPgReply && result != kProgramPgNotOk);
}

}  // namespace vq
