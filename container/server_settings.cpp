// Reads the container key file and turns the installation's settings container into the four
// update-server settings.
#include <mbedtls/platform_util.h>

#include <cctype>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <vector>

#include "container/container.h"

namespace vq {
namespace {

constexpr std::size_t kSettingLength = 63;
constexpr std::size_t kKeyFileLimit = 4096;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<char>> ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<char> bytes;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    mbedtls_platform_zeroize(chunk, sizeof chunk);
    if (failed) {
        mbedtls_platform_zeroize(bytes.data(), bytes.size());
        return std::nullopt;
    }
    return bytes;
}

// Strict UTF-8 decoding into UTF-16; false when the bytes are not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        std::size_t extra;
        char32_t code;
        if (lead < 0x80) {
            extra = 0, code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

// A narrow setting as wide text: UTF-8 when it is valid UTF-8, Latin-1 otherwise.
std::u16string Widen(const std::string& narrow) {
    std::u16string wide;
    if (DecodeUtf8(narrow, wide)) return wide;
    wide.clear();
    for (char c : narrow) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Splits the decrypted text into up to four lines, each ended by CR and one more character.
void SplitSettings(const std::string& text, ServerSettings& settings) {
    std::u16string* targets[] = {&settings.UpdateUserName, &settings.UpdatePassword,
                                 &settings.UpdateServer, &settings.UpdateDirectory};
    std::size_t position = 0;
    for (std::u16string* target : targets) {
        if (position >= text.size()) break;
        // A line always takes its first character; it runs on to the next CR.
        std::size_t end = text.find('\r', position + 1);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(position, std::min(end - position, kSettingLength));
        *target = Widen(line);
        mbedtls_platform_zeroize(line.data(), line.size());
        position = end + 2;
    }
}

}  // namespace

std::optional<ContainerKey> ReadContainerKey(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || size > kKeyFileLimit) return std::nullopt;
    std::optional<std::vector<char>> text = ReadWholeFile(path);
    if (!text) return std::nullopt;

    std::optional<ContainerKey> key;
    std::size_t begin = 0, end = text->size();
    while (begin < end && std::isspace(static_cast<unsigned char>((*text)[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>((*text)[end - 1]))) --end;
    if (end - begin == 2 * ContainerKey().size()) {
        key.emplace();
        for (std::size_t i = 0; i < key->size(); ++i) {
            int high = HexDigit((*text)[begin + 2 * i]);
            int low = HexDigit((*text)[begin + 2 * i + 1]);
            if (high < 0 || low < 0) {
                mbedtls_platform_zeroize(key->data(), key->size());
                key.reset();
                break;
            }
            (*key)[i] = static_cast<uint8_t>(high << 4 | low);
        }
    }
    mbedtls_platform_zeroize(text->data(), text->size());
    return key;
}

LoadSettingsResult LoadServerSettings(ServerSettings& settings, Messages& messages, const std::string& dir) {
    settings = ServerSettings();
    const std::string containerPath = dir + "/" + kSettingsContainer;
    const std::string keyPath = dir + "/" + kContainerKeyFile;

    // Without its container or its key the installation is incomplete: the program cannot go on.
    std::error_code error;
    std::optional<ContainerKey> key;
    if (std::filesystem::exists(containerPath, error)) key = ReadContainerKey(keyPath);
    if (!key) {
        messages.show(u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!", u"BŁĄD!",
                      MessageIcon::Error);
        return LoadSettingsResult::MissingContainer;
    }

    std::optional<std::vector<char>> container = ReadWholeFile(containerPath);
    if (!container) {
        mbedtls_platform_zeroize(key->data(), key->size());
        return LoadSettingsResult::Unreadable;
    }

    std::string text;
    int32_t result = DecryptContainerBlock(reinterpret_cast<const uint8_t*>(container->data()),
                                           container->size(), *key, text);
    mbedtls_platform_zeroize(key->data(), key->size());
    // A container that fails its check holds no settings, only noise.
    if (result == kContainerOk) SplitSettings(text, settings);
    mbedtls_platform_zeroize(text.data(), text.size());
    return result == kContainerOk ? LoadSettingsResult::Loaded : LoadSettingsResult::Unreadable;
}

}  // namespace vq
