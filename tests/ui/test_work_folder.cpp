// The working folder rule: which folder, and filling a new one from the installed data without
// touching what the user has there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app_env/work_folder.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// An installed tree: PREFIX/bin and PREFIX/share/vq-service with its data.
struct Installed {
    Installed() {
        fs::create_directories(prefix.file("bin"));
        for (const char* name : {"languages/english.lang", "languages/polski.lang", "languages/english.bmp",
                                 "resources/settings.container", "resources/container.key",
                                 "VQ-SERVICE HELP-EN.html"}) {
            const fs::path path = fs::path(data()) / name;
            fs::create_directories(path.parent_path());
            WriteBytes(path.string(), Bytes(std::string("installed ") + name));
        }
    }
    std::string data() const { return prefix.file("share/vq-service"); }
    ScratchDir prefix;
};

TEST(WorkFolder, Choice) {
    ScratchDir current, home;
    // Without working files here: the per-user folder, to be filled.
    WorkFolderChoice choice = ChooseWorkFolder("", current.path(), home.path());
    EXPECT_EQ(choice.folder, home.file("VQ-SERVICE"));
    EXPECT_TRUE(choice.fill);
    // --workdir wins, relative to the folder started in, or absolute.
    choice = ChooseWorkFolder("site/a", current.path(), home.path());
    EXPECT_EQ(choice.folder, current.file("site/a"));
    EXPECT_TRUE(choice.fill);
    EXPECT_EQ(ChooseWorkFolder("/srv/vq", current.path(), home.path()).folder, "/srv/vq");
    // A languages folder alone is not enough; with the settings container the folder is used as it is.
    fs::create_directories(current.file("languages"));
    EXPECT_TRUE(ChooseWorkFolder("", current.path(), home.path()).fill);
    fs::create_directories(current.file("resources"));
    WriteBytes(current.file("resources/settings.container"), Bytes("c"));
    choice = ChooseWorkFolder("", current.path(), home.path());
    EXPECT_EQ(choice.folder, current.path());
    EXPECT_FALSE(choice.fill);
    EXPECT_EQ(ChooseWorkFolder("other", current.path(), home.path()).folder, current.file("other"));
}

TEST(WorkFolder, InstalledDataBesideBin) {
    Installed installed;
    EXPECT_EQ(InstalledDataFolderOf(installed.prefix.file("bin/vq-service")), installed.data());
    ScratchDir bare;
    EXPECT_EQ(InstalledDataFolderOf(bare.file("bin/vq-service")), "");
}

TEST(WorkFolder, FirstStartFillsLaterStartsKeepTheUsersFiles) {
    Installed installed;
    ScratchDir home;
    const std::string folder = home.file("VQ-SERVICE");
    std::string error;
    ASSERT_TRUE(FillWorkFolder(folder, installed.data(), "polski", error)) << error;
    EXPECT_EQ(ReadBytes(folder + "/resources/settings.container"), Bytes("installed resources/settings.container"));
    EXPECT_EQ(ReadBytes(folder + "/languages/polski.lang"), Bytes("installed languages/polski.lang"));
    EXPECT_TRUE(fs::exists(folder + "/VQ-SERVICE HELP-EN.html"));
    EXPECT_EQ(ReadBytes(folder + "/lang_choosed"), Bytes("polski\r\n"));
    EXPECT_TRUE(HoldsWorkingFiles(folder));

    // The user's own files stay as they are; what is missing comes back.
    WriteBytes(folder + "/languages/polski.lang", Bytes("edited by the user"));
    WriteBytes(folder + "/lang_choosed", Bytes("english\r\n"));
    WriteBytes(folder + "/kryteria", Bytes("123456789012"));
    fs::remove(folder + "/VQ-SERVICE HELP-EN.html");
    ASSERT_TRUE(FillWorkFolder(folder, installed.data(), "polski", error)) << error;
    EXPECT_EQ(ReadBytes(folder + "/languages/polski.lang"), Bytes("edited by the user"));
    EXPECT_EQ(ReadBytes(folder + "/lang_choosed"), Bytes("english\r\n"));
    EXPECT_EQ(ReadBytes(folder + "/kryteria"), Bytes("123456789012"));
    EXPECT_TRUE(fs::exists(folder + "/VQ-SERVICE HELP-EN.html"));
}

// Every file of the installed data, relative to its folder, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesUnder(const std::string& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    return files;
}

TEST(WorkFolder, AFillCutShortByAFullDiskIsMendedByTheNextStart) {
    Installed installed;
    // A language file larger than what a full disk let through.
    std::vector<uint8_t> large(20000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>('a' + i % 26);
    WriteBytes(installed.data() + "/languages/english.lang", large);
    ScratchDir home;
    const std::string folder = home.file("VQ-SERVICE");
    std::string error;
    {
        const test::FullDiskAfter full(4096);
        FillWorkFolder(folder, installed.data(), "english", error);
    }
    // No file under its final name is cut short, and no temporary is left.
    EXPECT_FALSE(fs::exists(folder + "/languages/english.lang"));
    EXPECT_EQ(ReadBytes(folder + "/lang_choosed"), Bytes("english\r\n"));
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".vq-", 0), 0u) << "a temporary stays: " << entry.path();

    // What an earlier, unguarded fill left: empty files and one cut at 4096 bytes.
    WriteBytes(folder + "/resources/settings.container", {});
    WriteBytes(folder + "/languages/english.lang", std::vector<uint8_t>(large.begin(), large.begin() + 4096));
    WriteBytes(folder + "/lang_choosed", {});
    // The user's own files, and a language file the user edited, stay whatever their size.
    WriteBytes(folder + "/languages/polski.lang", Bytes("edited"));
    WriteBytes(folder + "/kryteria", Bytes("123456789012"));
    WriteBytes(folder + "/vq_devices", {});
    WriteBytes(folder + "/obora (  1).meas", {});

    ASSERT_TRUE(FillWorkFolder(folder, installed.data(), "polski", error)) << error;
    for (const auto& [name, bytes] : FilesUnder(installed.data())) {
        SCOPED_TRACE(name);
        if (name == "languages/polski.lang") continue;
        EXPECT_EQ(ReadBytes(folder + "/" + name), bytes);
    }
    EXPECT_EQ(ReadBytes(folder + "/languages/polski.lang"), Bytes("edited"));
    EXPECT_EQ(ReadBytes(folder + "/lang_choosed"), Bytes("polski\r\n")) << "an empty choice is no choice";
    EXPECT_EQ(ReadBytes(folder + "/kryteria"), Bytes("123456789012"));
    EXPECT_TRUE(ReadBytes(folder + "/vq_devices").empty());
    EXPECT_TRUE(ReadBytes(folder + "/obora (  1).meas").empty());
}

TEST(WorkFolder, DefaultLanguageOnlyWhenOffered) {
    Installed installed;
    ScratchDir home;
    fs::remove(installed.data() + "/languages/polski.lang");
    std::string error;
    ASSERT_TRUE(FillWorkFolder(home.file("w"), installed.data(), "polski", error));
    EXPECT_EQ(ReadBytes(home.file("w/lang_choosed")), Bytes("english\r\n"));
    // Without installed data the folder is still made, with the default choice only.
    ASSERT_TRUE(FillWorkFolder(home.file("bare"), "", "english", error));
    EXPECT_EQ(ReadBytes(home.file("bare/lang_choosed")), Bytes("english\r\n"));
}

TEST(WorkFolder, FolderThatCannotBeMade) {
    ScratchDir home;
    WriteBytes(home.file("VQ-SERVICE"), Bytes("a file in the way"));
    std::string error;
    EXPECT_FALSE(FillWorkFolder(home.file("VQ-SERVICE"), "", "english", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(home.file("VQ-SERVICE")), Bytes("a file in the way"));
}

TEST(WorkFolder, LanguageOfTheLocale) {
    struct Case {
        const char *all, *messages, *lang, *expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "pl_PL.UTF-8", "polski"}, {nullptr, nullptr, "de_DE.UTF-8", "english"},
        {"", "pl_PL", "en_US", "polski"},            {"C", nullptr, "pl_PL.UTF-8", "english"},
        {nullptr, nullptr, nullptr, "english"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultLanguageForLocale(c.all, c.messages, c.lang), c.expected) << (c.lang ? c.lang : "-");
}

}  // namespace
}  // namespace vq
