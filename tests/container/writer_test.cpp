// The writing side of the container and the settings container a site writes for its own server,
// read back by the reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/container_writer.h"
#include "lang/caption_table.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Writes containers and settings with the writer and reads them back with the reader, which holds
// both sides to one format: a 16-byte IV, whole ciphertext blocks and a 32-byte tag. The settings
// test goes through a real installation folder, where the key file has to exist before the first
// write and each later write moves the previous container to the backup. The last parts cover what
// is refused before anything is written: settings that do not fit a line and malformed server
// addresses.
const ContainerKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The loader needs somewhere to send its messages; here they are only counted and their text is
// dropped.
class SilentMessages : public Messages {
public:
    void show(std::u16string_view, std::u16string_view, MessageIcon) override { ++shown; }
    bool askYesNo(std::u16string_view, std::u16string_view, MessageIcon) override { return false; }
    int shown = 0;
};

// The lengths sit on both sides of the block edges, where the padding and the stored remainder
// change.
TEST(ContainerWriter, WhatItWritesTheReaderReadsWhateverTheLength) {
    for (const std::size_t length : {0u, 1u, 5u, 15u, 16u, 17u, 37u, 1000u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        const std::vector<uint8_t> container = EncryptContainer(text, kKey);
        // The text is rounded up to whole blocks: 17 characters take 32 bytes, so the container
        // has 80, and an empty text gives just the 48 of IV and tag.
        ASSERT_EQ(container.size(), 48 + (length + 15) / 16 * 16) << length;
        // The low four bits of the IV's last byte hold the length modulo 16: 5 for 37 characters,
        // 0 for 16, where the last block is full.
        EXPECT_EQ(container[15] & 0x0F, length % 16) << length;
        std::string read;
        EXPECT_EQ(DecryptContainerBlock(container.data(), container.size(), kKey, read), kContainerOk) << length;
        EXPECT_EQ(read, text.substr(0, 1023)) << length;
        // Another key, or one changed bit, fails the tag.
        ContainerKey other = kKey;
        other[0] ^= 1;
        EXPECT_EQ(DecryptContainerBlock(container.data(), container.size(), other, read), kContainerTagMismatch);
        // Byte 16 is the first ciphertext byte. An empty text has none, and the flip would hit the
        // tag instead.
        if (length > 0) {
            std::vector<uint8_t> flipped = container;
            flipped[16] ^= 0x80;
            EXPECT_EQ(DecryptContainerBlock(flipped.data(), flipped.size(), kKey, read), kContainerTagMismatch);
        }
    }
    // A fresh IV each time: the same text never gives the same bytes.
    EXPECT_NE(EncryptContainer("same", kKey), EncryptContainer("same", kKey));
}

// The limit is 63 bytes of UTF-8, not 63 characters, and matches the length at which the reader
// cuts a line. A lone LF and a NUL are refused like a CR LF. The NUL row gives its length
// explicitly, since the string would otherwise end before it.
TEST(ContainerWriter, SettingsThatDoNotFitALineAreRefused) {
    const struct {
        std::u16string setting;
        ServerSettingProblem problem;
    } table[] = {
        {u"user", ServerSettingProblem::None},
        {u"", ServerSettingProblem::Empty},
        {std::u16string(63, u'x'), ServerSettingProblem::None},
        {std::u16string(64, u'x'), ServerSettingProblem::TooLong},
        {std::u16string(32, u'ż'), ServerSettingProblem::TooLong},  // 64 bytes of UTF-8
        {u"pass\r\nword", ServerSettingProblem::LineBreak},
        {u"pass\nword", ServerSettingProblem::LineBreak},
        {std::u16string(u"a\0b", 3), ServerSettingProblem::LineBreak},
    };
    for (const auto& row : table) EXPECT_EQ(CheckServerSetting(row.setting), row.problem) << ToUtf8(row.setting);
}

TEST(ContainerWriter, NewSettingsAreReadAtStartAndTheOldContainerIsKept) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("resources"));
    {
        // The same 16 bytes as kKey, written in hex. The reader accepts the line end after the
        // digits.
        std::FILE* key = std::fopen(dir.file(kContainerKeyFile).c_str(), "w");
        std::fputs("0102030405060708090a0b0c0d0e0f10\n", key);
        std::fclose(key);
    }
    ServerSettings before{u"olduser", u"oldpass", u"old.example:21", u"fw"};
    std::string error;
    ASSERT_EQ(WriteServerSettings(before, dir.path(), error), WriteSettingsResult::Written) << error;
    EXPECT_FALSE(fs::exists(dir.file(kSettingsContainerBackup)));  // nothing before it
    const std::vector<uint8_t> oldBytes = test::ReadBytes(dir.file(kSettingsContainer));

    // The password has letters outside ASCII, so the round trip also covers the conversion to
    // UTF-8 and back.
    ServerSettings site{u"technik", u"Hasło-Zakładu", u"192.0.2.7:2121", u"oprogramowanie"};
    ASSERT_EQ(WriteServerSettings(site, dir.path(), error), WriteSettingsResult::Written) << error;
    // Each encryption uses a fresh IV, so equal bytes prove that the backup is the old file itself
    // and not its settings written again.
    EXPECT_EQ(test::ReadBytes(dir.file(kSettingsContainerBackup)), oldBytes);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(kSettingsContainer).c_str(), &info), 0);
    // Only the owner may read or write the container, as it holds a password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SilentMessages messages;
    ServerSettings read;
    ASSERT_EQ(LoadServerSettings(read, messages, dir.path()), LoadSettingsResult::Loaded);
    EXPECT_EQ(read.UpdateUserName, site.UpdateUserName);
    EXPECT_EQ(read.UpdatePassword, site.UpdatePassword);
    EXPECT_EQ(read.UpdateServer, site.UpdateServer);
    EXPECT_EQ(read.UpdateDirectory, site.UpdateDirectory);

    // A setting that does not fit, or no key: nothing is written, the container stays.
    const std::vector<uint8_t> current = test::ReadBytes(dir.file(kSettingsContainer));
    // One cause at a time: first a bad setting with the key in place, then good settings without
    // the key.
    ServerSettings broken = site;
    broken.UpdatePassword = u"two\r\nlines";
    EXPECT_EQ(WriteServerSettings(broken, dir.path(), error), WriteSettingsResult::BadSetting);
    fs::remove(dir.file(kContainerKeyFile));
    EXPECT_EQ(WriteServerSettings(site, dir.path(), error), WriteSettingsResult::NoKey);
    EXPECT_EQ(test::ReadBytes(dir.file(kSettingsContainer)), current);
    // A refused write must not touch the backup either; otherwise the current container would
    // replace the older one there.
    EXPECT_EQ(test::ReadBytes(dir.file(kSettingsContainerBackup)), oldBytes);
}

// The host must not be empty, and a port, if there is a colon, is a number from 1 to 65535. A
// scheme, a user name or white space makes the address invalid.
TEST(ContainerWriter, AServerIsAHostOrAHostWithAPort) {
    const struct {
        const char* server;
        bool valid;
    } cases[] = {
        {"ftp.example.com", true}, {"127.0.0.1:2121", true}, {"h:1", true}, {"h:65535", true},
        {"", false}, {"h:", false}, {":21", false}, {"h:0", false}, {"h:65536", false}, {"h:123456", false},
        {"h:2x", false}, {"ftp://h", false}, {"user@h", false}, {"a host", false}, {"h:\t21", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsServerAddress(c.server), c.valid) << c.server;
}

}  // namespace
}  // namespace vq
