// Decrypts and verifies containers (IV, AES-256-CBC blocks, HMAC-SHA-256 tag) from a file or memory.
#include "container/container.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/regular_file.h"

namespace vq {
namespace {

constexpr std::size_t kIvSize = 16;
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kTagSize = 32;
constexpr std::size_t kMinimumSize = kIvSize + kTagSize;
constexpr int kStretchRounds = 8192;
// A container in memory carries at most this many characters (a 1024-byte text with its zero).
constexpr std::size_t kBlockTextLimit = 1023;

void Sha256(const uint8_t* input, std::size_t length, uint8_t* digest) {
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
    mbedtls_sha256(input, length, digest, 0);
#else
    mbedtls_sha256_ret(input, length, digest, 0);
#endif
}

// Makes room for `more` characters. The text is secret: when it has to move to a bigger buffer, the
// buffer left behind is wiped first, so no copy of it stays in freed memory.
void ReserveWiping(std::string& text, std::size_t more) {
    if (text.capacity() - text.size() >= more) return;
    std::string bigger;
    bigger.reserve(std::max(text.capacity() * 2, text.size() + more));
    bigger.append(text);
    WipeText(text);
    text.swap(bigger);
}

// The AES and HMAC state of one decryption; wipes the derived key and its buffers when it goes.
class Decryptor {
public:
    Decryptor(const uint8_t* iv, const DerivedContainerKey& derived) {
        mbedtls_aes_init(&aes_);
        mbedtls_md_init(&hmac_);
        std::memcpy(derived_, derived.data(), sizeof derived_);
        std::memcpy(chain_, iv, kIvSize);
        const mbedtls_md_info_t* info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
        ready_ = mbedtls_aes_setkey_dec(&aes_, derived_, 256) == 0 && info != nullptr &&
                 mbedtls_md_setup(&hmac_, info, 1) == 0 &&
                 mbedtls_md_hmac_starts(&hmac_, derived_, sizeof derived_) == 0;
    }

    ~Decryptor() {
        mbedtls_platform_zeroize(derived_, sizeof derived_);
        mbedtls_platform_zeroize(chain_, sizeof chain_);
        mbedtls_platform_zeroize(plain_, sizeof plain_);
        mbedtls_aes_free(&aes_);
        mbedtls_md_free(&hmac_);
    }

    Decryptor(const Decryptor&) = delete;
    Decryptor& operator=(const Decryptor&) = delete;

    // Decrypts one ciphertext block and appends its kept bytes (`keep` of 16) up to the first zero,
    // while `output` (when there is one) is shorter than `limit`. Returns the number of those bytes.
    std::size_t decrypt(const uint8_t* cipher, std::size_t keep, std::string* output, std::size_t limit) {
        if (ready_) ready_ = mbedtls_md_hmac_update(&hmac_, cipher, kBlockSize) == 0;
        mbedtls_aes_crypt_ecb(&aes_, MBEDTLS_AES_DECRYPT, cipher, plain_);
        for (std::size_t i = 0; i < kBlockSize; ++i) plain_[i] ^= chain_[i];
        std::memcpy(chain_, cipher, kBlockSize);

        std::size_t length = 0;
        while (length < keep && plain_[length] != 0) ++length;
        if (output != nullptr && output->size() < limit) {
            const std::size_t taken = std::min(length, limit - output->size());
            ReserveWiping(*output, taken);
            output->append(reinterpret_cast<const char*>(plain_), taken);
        }
        mbedtls_platform_zeroize(plain_, sizeof plain_);
        return length;
    }

    // Finishes the HMAC and compares it with the tag over all 32 bytes.
    int32_t verify(const uint8_t* tag) {
        uint8_t computed[kTagSize] = {};
        bool finished = ready_ && mbedtls_md_hmac_finish(&hmac_, computed) == 0;
        uint8_t difference = 0;
        for (std::size_t i = 0; i < kTagSize; ++i) difference |= computed[i] ^ tag[i];
        mbedtls_platform_zeroize(computed, sizeof computed);
        return finished && difference == 0 ? kContainerOk : kContainerTagMismatch;
    }

private:
    mbedtls_aes_context aes_;
    mbedtls_md_context_t hmac_;
    uint8_t derived_[32];
    uint8_t chain_[kBlockSize];
    uint8_t plain_[kBlockSize];
    bool ready_ = false;
};

// The number of bytes kept of block `index` of `count`: all 16, or `last` in the final block.
std::size_t KeptBytes(std::size_t index, std::size_t count, uint8_t ivLastByte) {
    std::size_t last = ivLastByte & 0x0F;
    return index + 1 == count && last != 0 ? last : kBlockSize;
}

// Fills a buffer with zeros when it goes out of scope.
struct WipeOnExit {
    void* buffer;
    std::size_t size;
    ~WipeOnExit() { mbedtls_platform_zeroize(buffer, size); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The derived key in a buffer that is wiped when it goes.
struct WipedDerivedKey {
    DerivedContainerKey key{};
    ~WipedDerivedKey() { mbedtls_platform_zeroize(key.data(), key.size()); }
};

}  // namespace

void DeriveContainerKey(const uint8_t* iv, const ContainerKey& key, DerivedContainerKey& derived) {
    derived.fill(0);
    uint8_t stretch[32 + 16];
    std::memcpy(derived.data(), iv, kIvSize);
    for (int i = 0; i < kStretchRounds; ++i) {
        std::memcpy(stretch, derived.data(), 32);
        std::memcpy(stretch + 32, key.data(), key.size());
        Sha256(stretch, sizeof stretch, derived.data());
    }
    mbedtls_platform_zeroize(stretch, sizeof stretch);
}

void WipeBytes(void* bytes, std::size_t size) { mbedtls_platform_zeroize(bytes, size); }

void WipeText(std::string& text) {
    mbedtls_platform_zeroize(text.data(), text.size());
    text.clear();
}

namespace {

// The file reader behind DecryptContainerFile and VerifyContainerFile: block by block, the text
// appended to `output` when there is one, its length counted in `length`.
int32_t ReadContainerFile(const std::string& path, const ContainerKey& key, std::string* output, uint64_t& length) {
    length = 0;
    // A FIFO, a device or a folder in its place cannot be opened: the open never waits on it.
    std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));
    if (!file) return kContainerCannotOpen;

    if (fseeko(file.get(), 0, SEEK_END) != 0) return kContainerNoSize;
    off_t size = ftello(file.get());
    if (size < 0) return kContainerNoSize;
    if (fseeko(file.get(), 0, SEEK_SET) != 0) {
        std::fputs("fseek(0,SEEK_SET) failed\n", stderr);
        return kContainerCannotOpen;
    }
    if (static_cast<uint64_t>(size) < kMinimumSize) return kContainerTooShort;
    if (static_cast<uint64_t>(size) % kBlockSize != 0) return kContainerNotMultipleOf16;

    uint8_t iv[kIvSize];
    uint8_t cipher[kBlockSize];
    uint8_t tag[kTagSize];
    WipeOnExit wipeIv{iv, sizeof iv}, wipeCipher{cipher, sizeof cipher}, wipeTag{tag, sizeof tag};
    if (std::fread(iv, 1, kIvSize, file.get()) != kIvSize) return kContainerNoIv;

    WipedDerivedKey derived;
    DeriveContainerKey(iv, key, derived.key);
    Decryptor decryptor(iv, derived.key);
    const uint64_t blocks = (static_cast<uint64_t>(size) - kMinimumSize) / kBlockSize;
    // Room for every block's bytes up front (up to 16 MiB; a bigger text grows, wiping as it moves).
    if (output) output->reserve(static_cast<std::size_t>(std::min<uint64_t>(blocks * kBlockSize, 1u << 24)));
    for (uint64_t i = 0; i < blocks; ++i) {
        if (std::fread(cipher, 1, kBlockSize, file.get()) != kBlockSize) return kContainerNoBlock;
        length += decryptor.decrypt(cipher, KeptBytes(i, blocks, iv[15]), output,
                                    output ? output->max_size() : 0);
    }

    if (std::fread(tag, 1, kTagSize, file.get()) != kTagSize) return kContainerNoTag;
    return decryptor.verify(tag);
}

}  // namespace

int32_t DecryptContainerFile(const std::string& path, const ContainerKey& key, std::string& output) {
    WipeText(output);
    uint64_t length = 0;
    return ReadContainerFile(path, key, &output, length);
}

int32_t VerifyContainerFile(const std::string& path, const ContainerKey& key, uint64_t& length) {
    return ReadContainerFile(path, key, nullptr, length);
}

int32_t DecryptContainerBlock(const uint8_t* block, std::size_t length, const ContainerKey& key,
                              std::string& output) {
    WipeText(output);
    if (length < kMinimumSize) return kContainerTooShort;
    if (length % kBlockSize != 0) return kContainerNotMultipleOf16;
    WipedDerivedKey derived;
    DeriveContainerKey(block, key, derived.key);
    return DecryptContainerBlockWithKey(block, length, derived.key, output);
}

int32_t DecryptContainerBlockWithKey(const uint8_t* block, std::size_t length, const DerivedContainerKey& derived,
                                     std::string& output) {
    WipeText(output);
    if (length < kMinimumSize) return kContainerTooShort;
    if (length % kBlockSize != 0) return kContainerNotMultipleOf16;

    const uint8_t* iv = block;
    const std::size_t blocks = (length - kMinimumSize) / kBlockSize;
    // The whole text fits in this room, so it never moves while it grows.
    output.reserve(std::min(blocks * kBlockSize, kBlockTextLimit));
    Decryptor decryptor(iv, derived);
    for (std::size_t i = 0; i < blocks; ++i) {
        decryptor.decrypt(block + kIvSize + i * kBlockSize, KeptBytes(i, blocks, iv[15]), &output,
                          kBlockTextLimit);
    }
    return decryptor.verify(block + length - kTagSize);
}

}  // namespace vq
