// Writing a container, and the settings container of a site's own update server.
#include "container/container_writer.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/replace_file.h"
#include "lang/caption_table.h"

namespace vq {
namespace {

constexpr std::size_t kMaxSettingBytes = 63;

// Copies `from` whole to `to` (replacing it when complete); false when it cannot be read or
// written.
bool CopyToBackup(const std::string& from, const std::string& to, std::string& error) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        error = from + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileReplacement out(to);
    if (!out.isOpen() || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        error = to + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> EncryptContainer(std::string_view text, const ContainerKey& key, const ContainerIv& ivIn) {
    ContainerIv iv = ivIn;
    iv[15] = static_cast<uint8_t>((iv[15] & 0xF0) | (text.size() % 16));
    const std::size_t blocks = (text.size() + 15) / 16;

    DerivedContainerKey derived;
    DeriveContainerKey(iv.data(), key, derived);
    std::vector<uint8_t> container(iv.begin(), iv.end());
    container.resize(16 + blocks * 16 + 32);

    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, derived.data(), 256);
    uint8_t chain[16];
    std::memcpy(chain, iv.data(), 16);
    uint8_t block[16];
    for (std::size_t i = 0; i < blocks; ++i) {
        std::memset(block, 0, sizeof block);
        const std::size_t take = std::min<std::size_t>(16, text.size() - i * 16);
        std::memcpy(block, text.data() + i * 16, take);
        for (int b = 0; b < 16; ++b) block[b] ^= chain[b];
        mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, block, chain);
        std::memcpy(container.data() + 16 + i * 16, chain, 16);
    }
    mbedtls_aes_free(&aes);
    mbedtls_platform_zeroize(block, sizeof block);

    mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), derived.data(), derived.size(),
                    container.data() + 16, blocks * 16, container.data() + 16 + blocks * 16);
    mbedtls_platform_zeroize(derived.data(), derived.size());
    return container;
}

std::vector<uint8_t> EncryptContainer(std::string_view text, const ContainerKey& key) {
    ContainerIv iv;
    std::size_t got = 0;
    while (got < iv.size()) {
        const ssize_t n = ::getrandom(iv.data() + got, iv.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<std::size_t>(n);
    }
    return EncryptContainer(text, key, iv);
}

ServerSettingProblem CheckServerSetting(std::u16string_view setting) {
    if (setting.empty()) return ServerSettingProblem::Empty;
    for (char16_t c : setting)
        if (c == u'\r' || c == u'\n' || c == u'\0') return ServerSettingProblem::LineBreak;
    std::string narrow = ToUtf8(setting);
    const bool tooLong = narrow.size() > kMaxSettingBytes;
    WipeText(narrow);
    return tooLong ? ServerSettingProblem::TooLong : ServerSettingProblem::None;
}

ServerSettingProblem CheckServerSettings(const ServerSettings& settings, int& which) {
    const std::u16string* lines[] = {&settings.UpdateUserName, &settings.UpdatePassword, &settings.UpdateServer,
                                     &settings.UpdateDirectory};
    for (which = 0; which < 4; ++which) {
        if (const ServerSettingProblem problem = CheckServerSetting(*lines[which]); problem != ServerSettingProblem::None)
            return problem;
    }
    which = -1;
    return ServerSettingProblem::None;
}

std::string ServerSettingsText(const ServerSettings& settings) {
    std::string text;
    text.reserve(4 * (kMaxSettingBytes + 2));
    for (const std::u16string* line : {&settings.UpdateUserName, &settings.UpdatePassword, &settings.UpdateServer,
                                       &settings.UpdateDirectory}) {
        std::string narrow = ToUtf8(*line);
        text += narrow;
        text += "\r\n";
        WipeText(narrow);
    }
    return text;
}

WriteSettingsResult WriteServerSettings(const ServerSettings& settings, const std::string& dir, std::string& error) {
    int which = 0;
    if (CheckServerSettings(settings, which) != ServerSettingProblem::None) {
        error = "a setting does not fit into the settings container";
        return WriteSettingsResult::BadSetting;
    }
    const std::string keyPath = dir + "/" + kContainerKeyFile;
    std::optional<ContainerKey> key = ReadContainerKey(keyPath);
    if (!key) {
        error = keyPath + " is missing or not 32 hexadecimal digits";
        return WriteSettingsResult::NoKey;
    }
    std::string text = ServerSettingsText(settings);
    std::vector<uint8_t> container = EncryptContainer(text, *key);
    WipeText(text);
    mbedtls_platform_zeroize(key->data(), key->size());
    if (container.empty()) {
        error = "the system gave no random numbers";
        return WriteSettingsResult::CannotWrite;
    }

    const std::string target = dir + "/" + kSettingsContainer;
    std::error_code ec;
    if (std::filesystem::exists(target, ec) && !CopyToBackup(target, dir + "/" + kSettingsContainerBackup, error))
        return WriteSettingsResult::CannotWrite;
    FileReplacement out(target);
    if (!out.isOpen() || !out.write(container.data(), container.size()) || !out.commit()) {
        error = target + ": " + std::strerror(errno);
        return WriteSettingsResult::CannotWrite;
    }
    // The container and its key beside it open the password: the owner's alone.
    ::chmod(target.c_str(), S_IRUSR | S_IWUSR);
    return WriteSettingsResult::Written;
}

bool IsServerAddress(std::string_view server) {
    if (server.empty() || server.find_first_of(" \t/@") != std::string_view::npos) return false;
    const std::size_t colon = server.rfind(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view port = server.substr(colon + 1);
    if (colon == 0 || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    long number = 0;
    for (char digit : port) number = number * 10 + (digit - '0');
    return number >= 1 && number <= 65535;
}

}  // namespace vq
