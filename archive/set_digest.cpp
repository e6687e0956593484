// SHA-256 through mbed TLS.
#include "archive/set_digest.h"

#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

namespace vq {

std::string Sha256Hex(const void* data, std::size_t length) {
    unsigned char digest[32];
#if MBEDTLS_VERSION_MAJOR >= 3
    mbedtls_sha256(static_cast<const unsigned char*>(data), length, digest, 0);
#else
    mbedtls_sha256_ret(static_cast<const unsigned char*>(data), length, digest, 0);
#endif
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

}  // namespace vq
