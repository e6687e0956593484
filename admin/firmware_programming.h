// The programming of a new firmware into the VQ through its boot loader, without the window.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <utility>

#include "base/result_code.h"
#include "container/container.h"
#include "link/link.h"

namespace vq {

// Result codes of the programming (0 = programmed).
enum class ProgramResult : int {
    Ok = 0,
    NoPgReply = -1,      // "#PG\r" got no reply
    PgNotOk = -2,        // the reply is not "#OK"
    NoPrompt = -3,       // the boot loader's "?" did not come
    HandshakeSend = -5,  // "u" or "w" not sent
    NoAt = -7,           // no "@" after "w"
    MarkerSend = -8,     // a block marker 0x01 not sent
    BlockFailed = -9,    // a block not sent or not acknowledged
    EndSend = -10,       // the end marker 0x00 not sent
    Cancelled = -11,     // stopped before the VQ was handed to its boot loader
    PgUnconfirmed = -12, // "#PG\r" got no "#OK", yet the boot loader prompts: the VQ did not
                         // confirm the switch but left its normal mode
    TooLarge = -98,      // the file is larger than kFirmwareFileLimit
    BadFile = -99,       // no such file, not a valid container, not hex text
};
// What the result means, in plain English (logs and vqtool).
const char* ProgramResultText(ProgramResult result);

inline constexpr long kFirmwareFileLimit = 64256;  // 0xFB00
inline constexpr int kFirmwareBlockBytes = 128;
inline constexpr int kAtReads = 1001;
// Past the end of the decrypted text the work buffer holds "F": such bytes go out as 0xFF, the
// value of erased flash.
inline constexpr char kFirmwareFill = 'F';

struct ProgrammingHooks {
    // Once the boot loader is entered ("#OK"): the link check and the window's timer stop.
    std::function<void()> stopTimers;
    // The hand-over, before "#PG" (or the first byte to a waiting boot loader): from here on the
    // programming cannot be stopped.
    std::function<void()> handedOver;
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

// The checks of a firmware file that need no key, made before the link is opened: Ok and its
// size for a regular file of at most kFirmwareFileLimit bytes; BadFile (-99) when it does not open
// or is no regular file (a FIFO, a device or a folder is never waited on), TooLarge (-98) when it
// is larger.
ProgramResult CheckFirmwareFile(const std::string& fileName, long& size);

// Where the VQ is when the programming starts.
enum class BootLoaderState {
    NotEntered,  // it runs its firmware: "#PG\r" switches it over
    Prompting,   // it waits in its boot loader, sending "?" until it is answered with "u"
    Answered,    // it waits in its boot loader and has been answered (the settings dialog's probe)
};

// The sending of a checked and decrypted firmware: `work` holds its hex text (at least fileSize
// characters, "F" past the text); from `state` the boot loader brought to where it takes "w",
// then the blocks, each taken only when the VQ answers it with "@", and the end marker.
ProgramResult SendFirmware(Link& link, const std::string& work, long fileSize, BootLoaderState state,
                           const ProgrammingHooks& hooks, const std::stop_token& stop = {});

// Checks and decrypts `fileName` before anything is sent, then brings the VQ's boot loader to
// the point where it takes "w" (from `state`), and sends the firmware block by block. Every block
// counts as taken only when the VQ answers it with "@". A stop requested through `stop` ends it
// with ProgramResult::Cancelled until the VQ is handed over to its boot loader (before "#PG", or the
// first byte to a boot loader that waits); from there on it runs to its end.
ProgramResult ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, BootLoaderState state,
                              const ProgrammingHooks& hooks = {}, std::stop_token stop = {});
// bootLoaderActive: the settings dialog found the boot loader waiting and answered it.
inline ProgramResult ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key,
                                     bool bootLoaderActive, const ProgrammingHooks& hooks = {},
                                     std::stop_token stop = {}) {
    return ProgramFirmware(link, fileName, key,
                           bootLoaderActive ? BootLoaderState::Answered : BootLoaderState::NotEntered, hooks,
                           std::move(stop));
}

// Whether a programming that ended with `result` had the VQ leave its normal mode: it answered
// "#OK", its boot loader prompted after an unanswered "#PG" (-12), or it was in its boot loader
// already. Before that (-99, -98, -1, -2) nothing was sent, the VQ refused, or it answered
// nothing at all, not even its boot loader's "?": as far as can be known it still runs its old
// firmware.
inline bool ProgrammingLeftNormalMode(ProgramResult result, bool bootLoaderActive) {
    if (result == ProgramResult::BadFile || result == ProgramResult::TooLarge) return false;
    return bootLoaderActive || (result != ProgramResult::NoPgReply && result != ProgramResult::PgNotOk);
}

}  // namespace vq
