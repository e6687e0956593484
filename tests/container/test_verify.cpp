// vqtool verify: the result code as output and exit code, the plaintext length, never the plaintext.
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

struct ToolRun {
    int exitCode;
    std::string out;
};

// Runs vqtool with stderr dropped; arguments are fixed test paths without quotes in them.
ToolRun Vqtool(const std::string& args) {
    std::string command = std::string(VQ_BINARY_DIR) + "/tools/vqtool " + args + " 2>/dev/null";
    ToolRun run{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using vq::test::Fixture;

TEST(VqtoolVerify, PrintsResultAndLengthButNotThePlaintext) {
    const std::string key = " --key " + Fixture("container_fixture.key");

    ToolRun ok = Vqtool("verify " + Fixture("container_37.bin") + key);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "result 0 (decrypted, tag matches)\nplaintext length 37\n");
    EXPECT_EQ(ok.out.find("ABCDEF"), std::string::npos);

    ToolRun bad = Vqtool("verify " + Fixture("container_empty_badtag.bin") + key);
    EXPECT_EQ(bad.exitCode, 65);  // bad data: the tag does not match
    EXPECT_EQ(bad.out, "result 8 (tag mismatch: wrong key or damaged container)\nplaintext length 0\n");

    ToolRun missing = Vqtool("verify " + Fixture("no_such_container.bin") + key);
    EXPECT_EQ(missing.exitCode, 74);  // a file that cannot be read
    EXPECT_EQ(missing.out.rfind("result 1 ", 0), 0u) << missing.out;
}

TEST(VqtoolVerify, DefaultKeyIsTheInstallationsKey) {
    vq::test::WorkingDir here(VQ_SOURCE_DIR);
    ToolRun demo = Vqtool("verify resources/settings.container");
    EXPECT_EQ(demo.exitCode, 0);
    EXPECT_EQ(demo.out.rfind("result 0 ", 0), 0u) << demo.out;

    // The fixtures were made with another key.
    EXPECT_EQ(Vqtool("verify " + Fixture("container_37.bin")).exitCode, 65);
}

TEST(VqtoolVerify, BigContainerIsCheckedWithoutHoldingItsText) {
    // 48 MiB of ciphertext decrypt to about 45 MB of text: the check keeps none of it.
    vq::test::ScratchDir dir;
    const std::string big = dir.file("big.bin");
    {
        std::vector<uint8_t> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        std::FILE* file = std::fopen(big.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 48; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size());
        std::fclose(file);
    }
    const std::string key = " --key " + Fixture("container_fixture.key");
    ASSERT_EQ(Vqtool("verify " + Fixture("container_37.bin") + key).exitCode, 0);
    struct rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    ToolRun run = Vqtool("verify " + big + key);
    struct rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    EXPECT_EQ(run.exitCode, 65);
    EXPECT_NE(run.out.find("plaintext length "), std::string::npos);
    // The peak of the children so far (kB): the small run's, plus far less than the text.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << run.out;
}

TEST(VqtoolVerify, FirmwareFileOverTheProgrammingLimitIsRefusedUnread) {
    vq::test::ScratchDir dir;
    const std::string key = " --key " + Fixture("container_fixture.key");
    vq::test::WriteBytes(dir.file("limit.efeed"), std::vector<uint8_t>(64256, 0x33));
    vq::test::WriteBytes(dir.file("over.efeed"), std::vector<uint8_t>(64257, 0x33));
    vq::test::WriteBytes(dir.file("over.bin"), std::vector<uint8_t>(64257 + 15, 0x33));
    EXPECT_EQ(Vqtool("verify " + dir.file("limit.efeed") + key).exitCode, 65);  // read and checked: tag mismatch
    ToolRun over = Vqtool("verify " + dir.file("over.efeed") + key);
    EXPECT_EQ(over.exitCode, 65);
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(Vqtool("verify " + dir.file("over.bin") + key).exitCode, 65);  // not a firmware file
}

TEST(VqtoolVerify, BadArgumentsAndKeyFilesHaveTheirOwnCodes) {
    const std::string container = Fixture("container_37.bin");
    const struct {
        std::string args;
        int exitCode;
    } cases[] = {
        {"verify", 64},
        {"verify " + container + " --key", 64},
        {"verify " + container + " " + container, 64},
        {"verify " + container + " --frobnicate", 64},
        {"verify " + container + " --key " + Fixture("no_such.key"), 74},
        {"verify " + container + " --key " + container, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ToolRun run = Vqtool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
