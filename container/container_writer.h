// The writing side of the container, for the settings container a site makes for its own update
// server: a random IV, the text AES-256-CBC enciphered with the key stretched from the IV, the
// HMAC-SHA-256 tag of the ciphertext. The reader (container.h) reads what this writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/container.h"

namespace vq {

using ContainerIv = std::array<uint8_t, 16>;

// A container holding `text`: the text in 16-byte blocks, the last one padded with zeros, and the
// number of its bytes (0: all 16) in the low 4 bits of the IV's last byte, whose other bits and
// bytes are `iv`'s. `text` must hold no zero byte (the reader stops at one).
std::vector<uint8_t> EncryptContainer(std::string_view text, const ContainerKey& key, const ContainerIv& iv);
// The same with a random IV from the system (getrandom). Empty when the system gives none.
std::vector<uint8_t> EncryptContainer(std::string_view text, const ContainerKey& key);

// What is wrong with one of the four settings as a settings container holds them.
enum class ServerSettingProblem {
    None,
    Empty,      // a line always holds one character at least
    TooLong,    // more than 63 bytes of UTF-8: the reader keeps 63
    LineBreak,  // a CR, LF or zero byte would end the line (or the text) early
};
ServerSettingProblem CheckServerSetting(std::u16string_view setting);
// The first setting with a problem, in the container's line order, and which it is (0 user,
// 1 password, 2 server, 3 directory); None when all four are fine.
ServerSettingProblem CheckServerSettings(const ServerSettings& settings, int& which);

// An update server setting as the update engine takes it: HOST or HOST:PORT with a port of 1 to
// 65535; no blanks, no URL ("/" or "@").
bool IsServerAddress(std::string_view server);

// The text of the settings container: the four settings in UTF-8, each line ended by CR LF.
// The caller wipes it (WipeText).
std::string ServerSettingsText(const ServerSettings& settings);

enum class WriteSettingsResult {
    Written,
    BadSetting,   // CheckServerSettings found a problem
    NoKey,        // DIR/resources/container.key is missing or not 32 hexadecimal digits
    CannotWrite,  // the backup or the new container could not be written; `error` says why
};

// The backup of the settings container the site had before: DIR/resources/settings.container.bak.
inline constexpr const char* kSettingsContainerBackup = "resources/settings.container.bak";

// Writes a new DIR/resources/settings.container with `settings`, enciphered with the key of
// DIR/resources/container.key. The container there before is copied to the backup first (a
// backup from before is replaced); the new one replaces the old only when it is whole, and it is
// readable by its owner only. A failure leaves the old container as it was.
WriteSettingsResult WriteServerSettings(const ServerSettings& settings, const std::string& dir, std::string& error);

}  // namespace vq
