// vq-service's start in a working folder: the hidden temporaries that a whole-file replacement
// killed midway left behind (a minute old or more) are removed; a fresh one, which another
// program may be writing now, and the user's own hidden files stay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace vq::test {
namespace {

void Age(const std::string& path, int seconds) {
    const std::time_t then = std::time(nullptr) - seconds;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST(StartTidies, StaleTemporariesOfTheWorkingFolderGoAtStart) {
    const std::string program = VQ_BINARY_DIR "/app/vq-service";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "built without the windows";
    ScratchDir dir;
    for (const char* name : {".vq-a1B2c3", ".vq-fresh1", ".vq-toolong7", ".mine"}) WriteBytes(dir.file(name), Bytes("x"));
    Age(dir.file(".vq-a1B2c3"), 120);
    Age(dir.file(".vq-toolong7"), 120);  // not the pattern: six letters or digits
    Age(dir.file(".mine"), 120);
    // The start goes as far as it can in a bare folder; what matters here is the folder after it.
    Shell("HOME='" + dir.path() + "' QT_QPA_PLATFORM=offscreen timeout 60 '" + program + "' --workdir '" + dir.path() +
          "' --check-start");
    EXPECT_FALSE(std::filesystem::exists(dir.file(".vq-a1B2c3")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".vq-fresh1")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".vq-toolong7")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".mine")));
}

}  // namespace
}  // namespace vq::test
