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
    // The progress bar's maximum, before anything is sent.
    std::function<void(int maximum)> progressMaximum;
    // One step after every block.
    std::function<void()> progressStep;
};

// The number of blocks sent for a file of `fileSize` bytes (rounded up), and the progress bar's
// maximum (rounded down).
inline long FirmwareBlockCount(long fileSize) { return (fileSize + 255) / 256; }
inline int FirmwareProgressMaximum(long fileSize) { return static_cast<int>(fileSize / 2 / 128); }

// The checks of a firmware file that need no key, made before the link is opened: 0 and its
// size for a regular file of at most kFirmwareFileLimit bytes; -99 when it does not open or is
// no regular file (a FIFO, a device or a folder is never waited on), -98 when it is larger.
int CheckFirmwareFile(const std::string& fileName, long& size);

// The sending of a checked and decrypted firmware: `work` holds its hex text (at least
// fileSize characters, "F" past the text); unless `bootLoaderActive`, "#PG\r" and the boot
// loader's handshake first, then "w", the blocks and the end marker.
int SendFirmware(Link& link, const std::string& work, long fileSize, bool bootLoaderActive,
                 const ProgrammingHooks& hooks);

// Checks and decrypts `fileName` before anything is sent, then, unless `bootLoaderActive`,
// switches the VQ into its boot loader, and sends the firmware block by block.
int ProgramFirmware(Link& link, const std::string& fileName, const ContainerKey& key, bool bootLoaderActive,
                    const ProgrammingHooks& hooks = {});

}  // namespace vq
