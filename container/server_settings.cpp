// Reads the container key file and turns the installation's settings container into the four
// update-server settings.
#include <mbedtls/platform_util.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "container/container.h"
#include "lang/caption_table.h"
#include "base/regular_file.h"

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

// Makes room for `more` bytes; when the bytes have to move, the buffer left behind is wiped.
void ReserveWiping(std::vector<char>& bytes, std::size_t more) {
    if (bytes.capacity() - bytes.size() >= more) return;
    std::vector<char> bigger;
    bigger.reserve(std::max(bytes.capacity() * 2, bytes.size() + more));
    bigger.assign(bytes.begin(), bytes.end());
    mbedtls_platform_zeroize(bytes.data(), bytes.size());
    bytes.swap(bigger);
}

// The whole regular file, or nullopt when it cannot be read or is longer than `limit`. Its bytes
// (a key, a container) are secret: they are read straight from the descriptor into wiped buffers
// (no stdio buffer keeps a copy), and room for the file's size is made first, so they do not move.
std::optional<std::vector<char>> ReadWholeFile(const std::string& path, std::size_t limit = SIZE_MAX) {
    std::FILE* file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    const int fd = ::fileno(file);
    std::vector<char> bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > limit) {
        std::fclose(file);
        return std::nullopt;
    }
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[4096];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || static_cast<std::size_t>(got) > limit - bytes.size()) failed = true;
        if (got <= 0 || failed) break;
        ReserveWiping(bytes, static_cast<std::size_t>(got));
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    mbedtls_platform_zeroize(chunk, sizeof chunk);
    if (failed) {
        mbedtls_platform_zeroize(bytes.data(), bytes.size());
        return std::nullopt;
    }
    return bytes;
}

// A narrow setting as wide text: UTF-8 when it is valid UTF-8, Latin-1 otherwise.
std::u16string Widen(const std::string& narrow) {
    std::u16string wide;
    if (DecodeUtf8(narrow, wide)) return wide;
    wide.clear();
    for (char c : narrow) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}


}  // namespace

// Splits the decrypted text into up to five lines, each ended by CR and one more character.
void SplitServerSettings(const std::string& text, ServerSettings& settings) {
    std::u16string* targets[] = {&settings.UpdateUserName, &settings.UpdatePassword,
                                 &settings.UpdateServer, &settings.UpdateDirectory, &settings.UpdateTransport};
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

std::optional<ContainerKey> ReadContainerKey(const std::string& path) {
    std::optional<std::vector<char>> text = ReadWholeFile(path, kKeyFileLimit);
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

namespace {

// The key of the installation's container, or the message of a missing container.
std::optional<ContainerKey> PresentKey(Messages& messages, const std::string& dir) {
    // Without its container or its key the installation is incomplete: the program cannot go on.
    std::error_code error;
    std::optional<ContainerKey> key;
    if (std::filesystem::exists(dir + "/" + kSettingsContainer, error)) key = ReadContainerKey(dir + "/" + kContainerKeyFile);
    if (!key)
        messages.show(u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!", u"BŁĄD!", MessageIcon::Error);
    return key;
}

}  // namespace

bool ServerSettingsPresent(Messages& messages, const std::string& dir) {
    std::optional<ContainerKey> key = PresentKey(messages, dir);
    if (key) mbedtls_platform_zeroize(key->data(), key->size());
    return key.has_value();
}

LoadSettingsResult LoadServerSettings(ServerSettings& settings, Messages& messages, const std::string& dir) {
    settings = ServerSettings();
    const std::string containerPath = dir + "/" + kSettingsContainer;
    std::optional<ContainerKey> key = PresentKey(messages, dir);
    if (!key) return LoadSettingsResult::MissingContainer;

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
    if (result == kContainerOk) SplitServerSettings(text, settings);
    mbedtls_platform_zeroize(text.data(), text.size());
    return result == kContainerOk ? LoadSettingsResult::Loaded : LoadSettingsResult::Unreadable;
}

}  // namespace vq
