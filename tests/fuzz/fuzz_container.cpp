// Fuzzes the container's block decryption and tag check. The key stretching (8192 rounds of
// SHA-256) is done once at start for every value of the IV's last byte, with the rest of the IV
// fixed, so each input costs only its decryption; the whole reader, stretching and file included,
// is covered by the unit tests.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "container/container.h"

namespace {

const vq::ContainerKey kKey = {0x8f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                               0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

// The first 15 bytes of every IV (tests/fuzz/make_seeds.py writes its seeds with them).
std::array<uint8_t, 16> FixedIv(uint8_t last) {
    std::array<uint8_t, 16> iv{};
    for (int i = 0; i < 15; ++i) iv[static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + 7 * i);
    iv[15] = last;
    return iv;
}

const std::array<vq::DerivedContainerKey, 256>& DerivedKeys() {
    static const auto keys = [] {
        std::array<vq::DerivedContainerKey, 256> all{};
        for (int last = 0; last < 256; ++last) {
            vq::DeriveContainerKey(FixedIv(static_cast<uint8_t>(last)).data(), kKey, all[static_cast<std::size_t>(last)]);
        }
        return all;
    }();
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is the container; its IV's first 15 bytes are set to the fixed ones.
    std::vector<uint8_t> container(data, data + size);
    const std::array<uint8_t, 16> iv = FixedIv(size >= 16 ? data[15] : 0);
    if (size > 0) std::memcpy(container.data(), iv.data(), std::min<std::size_t>(15, size));
    const vq::DerivedContainerKey& derived = DerivedKeys()[iv[15]];

    std::string text;
    const int32_t result = vq::DecryptContainerBlockWithKey(container.data(), size, derived, text);
    if (result < 0 || result > 8 || text.size() > 1023 || text.find('\0') != std::string::npos) std::abort();
    if (size < 48 && result != vq::kContainerTooShort) std::abort();
    if (size >= 48 && size % 16 != 0 && result != vq::kContainerNotMultipleOf16) std::abort();
    if (size >= 48 && size % 16 == 0) {
        if (text.size() > size - 48) std::abort();
        if (result != vq::kContainerOk && result != vq::kContainerTagMismatch) std::abort();
    }
    vq::WipeText(text);
    if (!text.empty()) std::abort();
    return 0;
}
