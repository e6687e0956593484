// Container decryption against fixtures made with openssl and hashlib, from files and from memory.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/container.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::Fixture;

// Decrypts fixture containers through the file and the memory entry points and checks the result
// code and the text separately, because a tag mismatch still leaves the decrypted text in the
// output. The two entry points share their codes but not their limit: the memory one stops the
// text at 1023 characters. VerifyContainerFile is held to the same code and length as a full
// decryption. The remaining tests cover inputs refused before any decryption, such as wrong
// lengths, FIFOs and folders, and the format of the key file.
ContainerKey FixtureKey() {
    std::optional<ContainerKey> key = ReadContainerKey(Fixture("container_fixture.key"));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(key.has_value());
    return key.value_or(ContainerKey{});
}

// Takes the memory entry point, so `out` gets at most 1023 characters however long the container
// is.
int32_t DecryptBytes(const std::vector<uint8_t>& bytes, const ContainerKey& key, std::string& out) {
    return DecryptContainerBlock(bytes.data(), bytes.size(), key, out);
}

// 1280 characters, which is 80 full blocks and more than the memory entry point returns. It has to
// match the text inside container_big.bin character for character.
std::string BigText() {
    std::string text;
    for (int i = 0; i < 80 * 16; ++i) text.push_back(static_cast<char>('A' + i % 26));
    return text;
}

// One expected outcome, which both entry points have to give.
struct KnownAnswer {
    const char* fixture;
    int32_t result;
    std::string text;
};

TEST(DecryptContainer, KnownAnswersFromFileAndMemory) {
    const KnownAnswer cases[] = {
        {"container_empty.bin", kContainerOk, ""},
        {"container_empty_badtag.bin", kContainerTagMismatch, ""},
        // IV byte 15 low bits 0101: the last block gives 5 of its 16 bytes.
        {"container_37.bin", kContainerOk, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijk"},
        // The zero in the middle block ends that block's bytes only.
        {"container_zero.bin", kContainerOk, "0123456789abcdefwxyztail-of-the-text"},
    };
    const ContainerKey key = FixtureKey();
    for (const KnownAnswer& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The old content shows that the output is replaced: a call that appended or left it alone
        // would fail the comparison.
        std::string fromFile = "stale";
        EXPECT_EQ(DecryptContainerFile(Fixture(c.fixture), key, fromFile), c.result);
        EXPECT_EQ(fromFile, c.text);

        std::string fromMemory = "stale";
        EXPECT_EQ(DecryptBytes(test::ReadBytes(Fixture(c.fixture)), key, fromMemory), c.result);
        EXPECT_EQ(fromMemory, c.text);
    }
    // Ties the text to the IV comment above: 37 is two full blocks and 5 characters, the 5 stored
    // in the IV's low bits.
    EXPECT_EQ(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijk").size(), 37u);
}

// The caller has to look at the code, not at the text, to know whether the content is genuine: on
// a mismatch the text is still filled in.
TEST(DecryptContainer, DamageOrWrongKeyIsATagMismatchThatKeepsTheText) {
    const ContainerKey key = FixtureKey();
    std::vector<uint8_t> bytes = test::ReadBytes(Fixture("container_37.bin"));

    ContainerKey wrong = key;
    // A single bit of the key is enough to fail the tag.
    wrong[7] ^= 0x40;
    std::string text;
    EXPECT_EQ(DecryptBytes(bytes, wrong, text), kContainerTagMismatch);
    EXPECT_EQ(DecryptContainerFile(Fixture("container_37.bin"), wrong, text), kContainerTagMismatch);

    // One flipped bit in the second ciphertext block: that block turns to noise, the first stays.
    bytes[16 + 16 + 3] ^= 0x08;
    // The flipped byte is at offset 35: 16 bytes of IV, 16 of the first block, then the fourth
    // byte of the second block.
    EXPECT_EQ(DecryptBytes(bytes, key, text), kContainerTagMismatch);
    EXPECT_EQ(text.substr(0, 16), "ABCDEFGHIJKLMNOP");

    test::ScratchDir dir;
    test::WriteBytes(dir.file("flipped.bin"), bytes);
    EXPECT_EQ(DecryptContainerFile(dir.file("flipped.bin"), key, text), kContainerTagMismatch);
    EXPECT_EQ(text.substr(0, 16), "ABCDEFGHIJKLMNOP");

    // A flipped tag bit.
    bytes = test::ReadBytes(Fixture("container_37.bin"));
    // The tag is the last 32 bytes. Here the ciphertext is intact and only the stored tag is
    // wrong, which gives the same code.
    bytes.back() ^= 0x80;
    EXPECT_EQ(DecryptBytes(bytes, key, text), kContainerTagMismatch);
}

// The smallest container is 48 bytes, a 16-byte IV and a 32-byte tag. The minimum is tested before
// the block size: 47 is not a multiple of 16 either, yet it counts as too short, while 49, 56 and
// 100 pass the minimum and fail the second check.
TEST(DecryptContainer, LengthChecks) {
    const ContainerKey key = FixtureKey();
    test::ScratchDir dir;
    const struct {
        std::size_t length;
        int32_t result;
    } cases[] = {{0, kContainerTooShort}, {47, kContainerTooShort}, {56, kContainerNotMultipleOf16},
                 {49, kContainerNotMultipleOf16}, {100, kContainerNotMultipleOf16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes(c.length, 0x5A);
        test::WriteBytes(dir.file("short.bin"), bytes);
        std::string text = "stale";
        EXPECT_EQ(DecryptContainerFile(dir.file("short.bin"), key, text), c.result);
        // A wrong length clears the output, unlike a tag mismatch, which keeps what was decrypted.
        EXPECT_EQ(text, "");
        text = "stale";
        // For length 0 the vector's data pointer may be null, so the length has to be refused
        // before a byte is read.
        EXPECT_EQ(DecryptContainerBlock(bytes.data(), bytes.size(), key, text), c.result);
        EXPECT_EQ(text, "");
    }
}

TEST(DecryptContainer, FileThatCannotBeOpenedOrMeasured) {
    const ContainerKey key = FixtureKey();
    test::ScratchDir dir;
    std::string text;
    EXPECT_EQ(DecryptContainerFile(dir.file("missing.bin"), key, text), kContainerCannotOpen);

    // Only a regular file is a container file: a FIFO (with or without a writer) and a folder
    // cannot be opened, and nothing waits on the FIFO.
    const std::string fifo = dir.file("pipe");
    test::MakeFifo(fifo);
    uint64_t length = 99;
    // Both start at a value that is not the expected code, so a call that never finished cannot
    // pass the checks below.
    int32_t result = -1, verified = -1;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { result = DecryptContainerFile(fifo, key, text); }));
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { verified = VerifyContainerFile(fifo, key, length); }));
    EXPECT_EQ(result, kContainerCannotOpen);
    EXPECT_EQ(verified, kContainerCannotOpen);
    // On Linux, opening a FIFO for reading and writing does not wait, and it makes this process a
    // writer. From here on a plain open for reading would succeed, so the refusal has to come from
    // the file type.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(DecryptContainerFile(fifo, key, text), kContainerCannotOpen);
    close(writer);
    EXPECT_EQ(DecryptContainerFile(dir.path(), key, text), kContainerCannotOpen);
    EXPECT_EQ(VerifyContainerFile(dir.path(), key, length), kContainerCannotOpen);

    // The key file follows the same rule as the container: a FIFO gives no key and no wait.
    std::optional<ContainerKey> fromFifo;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { fromFifo = ReadContainerKey(fifo); }));
    EXPECT_FALSE(fromFifo);
}

TEST(DecryptContainer, VerifyGivesTheResultAndLengthOfTheFullDecryption) {
    const ContainerKey key = FixtureKey();
    for (const char* name : {"container_37.bin", "container_big.bin", "container_empty.bin",
                             "container_empty_badtag.bin", "container_zero.bin"}) {
        SCOPED_TRACE(name);
        std::string text;
        const int32_t full = DecryptContainerFile(Fixture(name), key, text);
        // A start value that matches no fixture, so that a length of 0 for the empty containers
        // must really have been written. For container_big.bin the length is the full 1280, not
        // the 1023 of the memory entry point.
        uint64_t length = 12345;
        EXPECT_EQ(VerifyContainerFile(Fixture(name), key, length), full);
        EXPECT_EQ(length, text.size());
    }
}

TEST(DecryptContainer, MemoryContainerHoldsAtMost1023Characters) {
    const ContainerKey key = FixtureKey();
    const std::string big = BigText();

    std::string fromFile;
    EXPECT_EQ(DecryptContainerFile(Fixture("container_big.bin"), key, fromFile), kContainerOk);
    EXPECT_EQ(fromFile, big);

    // The tag still covers every block past the cut.
    std::vector<uint8_t> bytes = test::ReadBytes(Fixture("container_big.bin"));
    std::string fromMemory;
    EXPECT_EQ(DecryptBytes(bytes, key, fromMemory), kContainerOk);
    EXPECT_EQ(fromMemory, big.substr(0, 1023));
    // The last ciphertext byte, just before the 32-byte tag. It belongs to the last of the 80
    // blocks, far behind character 1023, so the text returned is unaffected and only the tag can
    // show the change.
    bytes[bytes.size() - 32 - 1] ^= 0x01;
    EXPECT_EQ(DecryptBytes(bytes, key, fromMemory), kContainerTagMismatch);
    EXPECT_EQ(fromMemory.size(), 1023u);
}

// White space around the key and either letter case are accepted. The digits must be exactly 32
// with nothing between them: 31, 33, a 'g' or a space in the middle give no key.
TEST(ReadContainerKey, AcceptsOnly32HexDigits) {
    test::ScratchDir dir;
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"00112233445566778899aabbccddeeff", true},
        {"  00112233445566778899AABBCCDDEEFF\r\n", true},
        {"00112233445566778899aabbccddeef", false},
        {"00112233445566778899aabbccddeeff0", false},
        {"00112233445566778899aabbccddeefg", false},
        {"0011223344556677 8899aabbccddeeff", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        test::WriteBytes(dir.file("key"), std::vector<uint8_t>(text.begin(), text.end()));
        std::optional<ContainerKey> key = ReadContainerKey(dir.file("key"));
        // Has to stop the test on a difference, since the lines below dereference the key.
        ASSERT_EQ(key.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ((*key)[0], 0x00);
            EXPECT_EQ((*key)[10], 0xAA);
            EXPECT_EQ((*key)[15], 0xFF);
        }
    }
    // A missing file gives the same empty result as a malformed one; the caller cannot tell them
    // apart.
    EXPECT_FALSE(ReadContainerKey(dir.file("absent")).has_value());
}

}  // namespace
}  // namespace vq
