// The update-server settings read at start-up from resources/settings.container.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "container/container.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Builds small installation folders from fixture containers and keys, loads the update-server
// settings from them and checks the result, the settings and the messages shown. Install puts the
// files under the names the loader looks for, and RecordingMessages stands in for the user
// interface. The three results differ in what the user sees: a missing container or unusable key
// shows one error, an unreadable container is reported by the result alone, and a loaded one is
// silent. Each case has its own folder and recorder, so nothing carries over.
struct Shown {
    std::u16string text, title;
    MessageIcon icon;
};

// Keeps messages in the order they were shown instead of displaying them, so a test can check both
// their content and that there were none.
class RecordingMessages : public Messages {
public:
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        // The views are copied into strings because they need not stay valid after the call.
        shown.push_back({std::u16string(text), std::u16string(title), icon});
    }
    // Answers no at once, so a test never waits for a user. Questions are not added to `shown`.
    bool askYesNo(std::u16string_view, std::u16string_view, MessageIcon) override { return false; }
    std::vector<Shown> shown;
};

using test::Fixture;

// An installation folder with the given container and key files (empty name: leave it out).
void Install(const test::ScratchDir& dir, const std::string& container, const std::string& key) {
    // copy_file does not create the folders above its target, so this has to come first.
    fs::create_directories(dir.file("resources"));
    if (!container.empty()) fs::copy_file(Fixture(container), dir.file(kSettingsContainer));
    if (!key.empty()) fs::copy_file(Fixture(key), dir.file(kContainerKeyFile));
}

// For the pattern check and the failure output only. A character outside ASCII becomes '?', which
// the server pattern does not allow, so the conversion cannot make a bad address pass.
std::string Narrow(const std::u16string& wide) {
    std::string narrow;
    for (char16_t c : wide) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

// Loads the container and key that come with the source tree. Only the form of the settings is
// checked, so their values can change without breaking the test.
TEST(LoadServerSettings, DemoInstallationGivesFourSettings) {
    RecordingMessages messages;
    ServerSettings settings;
    ASSERT_EQ(LoadServerSettings(settings, messages, VQ_SOURCE_DIR), LoadSettingsResult::Loaded);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(settings.UpdateUserName.empty());
    EXPECT_FALSE(settings.UpdatePassword.empty());
    EXPECT_FALSE(settings.UpdateDirectory.empty());
    // The whole setting has to match: a host name or number, then optionally a colon and digits.
    EXPECT_TRUE(std::regex_match(Narrow(settings.UpdateServer), std::regex(R"([A-Za-z0-9.\-]+(:[0-9]+)?)")))
        << Narrow(settings.UpdateServer);
}

// A key file that is there but malformed counts as missing, with the same result and message as no
// file.
TEST(LoadServerSettings, MissingContainerOrKeyShowsTheErrorAndEndsTheProgram) {
    const struct {
        const char* container;
        const char* key;
    } cases[] = {
        {"", "container_fixture.key"},
        {"container_37.bin", ""},
        {"container_37.bin", "container_empty.bin"},  // a key file that is not 32 hex digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " / " + c.key);
        test::ScratchDir dir;
        Install(dir, c.container, c.key);
        RecordingMessages messages;
        // Filled beforehand so that the empty user name at the end shows the loader cleared it.
        ServerSettings settings{u"x", u"x", u"x", u"x", u""};
        EXPECT_EQ(LoadServerSettings(settings, messages, dir.path()), LoadSettingsResult::MissingContainer);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!");
        EXPECT_EQ(messages.shown[0].title, u"BŁĄD!");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
        EXPECT_TRUE(settings.UpdateUserName.empty());
    }
}

// The lines go to user name, password, server and directory in that order. A carriage return is
// looked for only from a line's second character on: a text of an empty line followed by b, c and
// d gives the user name "\r\nb", then c as password and d as server, and leaves the directory
// empty.
TEST(LoadServerSettings, SplitsLinesAtCarriageReturns) {
    const struct {
        const char* container;
        ServerSettings expected;
    } cases[] = {
        // A line longer than 63 characters is cut; the next line still starts after its CR LF.
        {"container_settings_long.bin", {u"u", std::u16string(63, u'p'), u"host:21", u"dir", u""}},
        // Two lines, the last without CR LF: the other settings stay empty.
        {"container_settings_two_lines.bin", {u"alice", u"secret", u"", u"", u""}},
        // UTF-8 where the bytes are UTF-8, Latin-1 otherwise.
        {"container_settings_text.bin", {u"Łódź", u"café", u"h", u"d", u""}},
        // A line takes at least one character, even when that is the CR of an empty line.
        {"container_settings_empty_line.bin", {u"\r\nb", u"c", u"d", u"", u""}},
        // No ciphertext: nothing to split.
        {"container_empty.bin", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.container);
        test::ScratchDir dir;
        Install(dir, c.container, "container_fixture.key");
        RecordingMessages messages;
        ServerSettings settings;
        // Too few lines, or none, are no error: the result is Loaded and the settings without a
        // line stay empty.
        EXPECT_EQ(LoadServerSettings(settings, messages, dir.path()), LoadSettingsResult::Loaded);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(settings.UpdateUserName, c.expected.UpdateUserName);
        EXPECT_EQ(settings.UpdatePassword, c.expected.UpdatePassword);
        EXPECT_EQ(settings.UpdateServer, c.expected.UpdateServer);
        EXPECT_EQ(settings.UpdateDirectory, c.expected.UpdateDirectory);
    }
}

// Decryption hands back text even when the tag does not match. The loader must drop it, so no part
// of a container made with another key or damaged since ends up in the settings.
TEST(LoadServerSettings, ContainerThatFailsItsCheckLeavesTheSettingsEmpty) {
    const struct {
        const char* container;
        const char* key;
    } cases[] = {
        {"container_settings_long.bin", "../../resources/container.key"},  // another installation's key
        {"container_empty_badtag.bin", "container_fixture.key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.container);
        test::ScratchDir dir;
        Install(dir, c.container, c.key);
        RecordingMessages messages;
        ServerSettings settings;
        EXPECT_EQ(LoadServerSettings(settings, messages, dir.path()), LoadSettingsResult::Unreadable);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(settings.UpdateUserName.empty());
        EXPECT_TRUE(settings.UpdatePassword.empty());
        EXPECT_TRUE(settings.UpdateServer.empty());
        EXPECT_TRUE(settings.UpdateDirectory.empty());
    }

    // A container that exists but cannot be read.
    test::ScratchDir dir;
    Install(dir, "", "container_fixture.key");
    // A folder under the container's name: the path exists, so it is not reported as missing, but
    // it is no regular file and cannot be opened as a container.
    fs::create_directory(dir.file(kSettingsContainer));
    RecordingMessages messages;
    ServerSettings settings;
    EXPECT_EQ(LoadServerSettings(settings, messages, dir.path()), LoadSettingsResult::Unreadable);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vq
