// The encrypted container: IV, AES-256-CBC ciphertext, HMAC-SHA-256 tag, key stretched from the IV.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "lang/messages.h"

namespace vq {

using ContainerKey = std::array<uint8_t, 16>;

// Result codes 0..8 as the reader defines them.
enum ContainerResult : int32_t {
    kContainerOk = 0,
    kContainerCannotOpen = 1,
    kContainerNoSize = 2,
    kContainerTooShort = 3,
    kContainerNotMultipleOf16 = 4,
    kContainerNoIv = 5,
    kContainerNoBlock = 6,
    kContainerNoTag = 7,
    kContainerTagMismatch = 8,
};

// Plaintext appended to `output` (cleared first); it stops at a zero byte of a block. Only a
// regular file is read: anything else (a FIFO, a device, a folder) cannot be opened (1).
int32_t DecryptContainerFile(const std::string& path, const ContainerKey& key, std::string& output);
// The same check block by block, keeping no plaintext: the result and the text's length.
int32_t VerifyContainerFile(const std::string& path, const ContainerKey& key, uint64_t& length);

// The largest firmware file the programming takes (its text is at most 64208 characters).
inline constexpr uint64_t kMaxFirmwareFileSize = 64256;
// From memory: at most 1023 characters reach `output`; the tag still covers every block.
int32_t DecryptContainerBlock(const uint8_t* block, std::size_t length, const ContainerKey& key,
                              std::string& output);

// The key of one container: its IV and the installation key stretched by 8192 rounds of SHA-256.
using DerivedContainerKey = std::array<uint8_t, 32>;
// Into `derived` (the caller wipes it), so no copy of it is left behind.
void DeriveContainerKey(const uint8_t* iv, const ContainerKey& key, DerivedContainerKey& derived);
// DecryptContainerBlock with the stretching done by the caller (`derived` from the block's IV).
int32_t DecryptContainerBlockWithKey(const uint8_t* block, std::size_t length, const DerivedContainerKey& derived,
                                     std::string& output);

// Overwrites the text's characters with zeros (not optimised away) and empties it.
void WipeText(std::string& text);
// Overwrites a key (or any secret bytes) with zeros, not optimised away.
void WipeBytes(void* bytes, std::size_t size);

// 32 hexadecimal digits in a text file; nullopt when missing or malformed.
std::optional<ContainerKey> ReadContainerKey(const std::string& path);

struct ServerSettings {
    std::u16string UpdateUserName;
    std::u16string UpdatePassword;
    std::u16string UpdateServer;
    std::u16string UpdateDirectory;
    // An optional fifth line: "plain-ftp" lets the update engine log in without TLS to a server
    // that is not on a loopback address. Anything else, or no fifth line, requires TLS.
    std::u16string UpdateTransport;
};
inline constexpr char16_t kPlainFtpTransport[] = u"plain-ftp";

// The decrypted settings text into the four settings and the optional fifth: up to five lines,
// each ended by CR and one more character, each at most 63 characters.
void SplitServerSettings(const std::string& text, ServerSettings& settings);

inline constexpr const char* kSettingsContainer = "resources/settings.container";
inline constexpr const char* kContainerKeyFile = "resources/container.key";

enum class LoadSettingsResult { Loaded, Unreadable, MissingContainer };

// The check LoadServerSettings makes first, alone: the container and a readable key are there;
// otherwise the message of a missing container is shown. Decrypts nothing.
bool ServerSettingsPresent(Messages& messages, const std::string& dir = ".");

// MissingContainer: the message was shown and the program must end with exit code 1.
LoadSettingsResult LoadServerSettings(ServerSettings& settings, Messages& messages,
                                      const std::string& dir = ".");

}  // namespace vq
