// The chooser's side of the language files, the help file of a language and the about texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app_env/about.h"
#include "lang/caption_table.h"
#include "app_env/help_file.h"
#include "lang/language_choice.h"
#include "tests/lang/lang_test_support.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::RecordingMessages;
using test::ScratchDir;
using test::Utf16LeFile;
using test::WriteBytes;

TEST(LanguageFiles, OnlyRegularLangFilesAreOffered) {
    ScratchDir dir;
    // Creates the languages folder on the way, so the files below have a parent to go into. The
    // subfolder carries a valid extension, so only its type can keep it out of the list.
    fs::create_directories(dir.file("languages/folder.lang"));
    // Each name to be refused fails in its own way: another extension, .lang not at the end,
    // nothing before the extension, and no dot.
    for (const char* name : {"english.lang", "polski.lang", "my lang.lang", "english.bmp", "notes.lang.txt",
                             ".lang", "xlang"})
        WriteBytes(dir.file(std::string("languages/") + name), Bytes("x"));
    std::vector<std::string> files = ListLanguageFiles(dir.path());
    // In the order the folder lists them: the same order as a plain walk of the folder.
    std::vector<std::string> walk;
    // The order of a directory walk is unspecified, so the expected order is taken from a second
    // walk of the unchanged folder. Keeping only names already in the list makes this a check of
    // order and duplicates; which names belong is settled after the sort.
    for (const auto& entry : fs::directory_iterator(dir.file("languages"))) {
        const std::string name = entry.path().filename().string();
        if (std::find(files.begin(), files.end(), name) != files.end()) walk.push_back(name);
    }
    EXPECT_EQ(files, walk);
    // Sorting has to wait until the order has been compared with the walk.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"english.lang", "my lang.lang", "polski.lang"}));
    // A folder without a languages subfolder gives an empty list, not an exception.
    EXPECT_TRUE(ListLanguageFiles(dir.file("missing")).empty());
}

TEST(LanguageFiles, NameOfAFileIsCutAtItsFirstExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"english.lang", "english"},
        {"my lang.lang", "my lang"},
        {"a.lang.lang", "a"},
        {std::string(100, 'x') + ".lang", std::string(79, 'x')},
    };
    // The cut is at the first extension, so a.lang.lang gives a and not a.lang. Long names are
    // shortened: 100 letters before the extension come back as 79.
    for (const auto& [file, name] : cases) EXPECT_EQ(LanguageNameOfFile(file), name) << file;
}

TEST(LanguageChoice, WrittenWholeWithCrLf) {
    ScratchDir dir;
    ASSERT_TRUE(WriteLanguageChoice("polski", dir.path()));
    EXPECT_EQ(ReadBytes(dir.file("lang_choosed")), Bytes("polski\r\n"));
    // The second write replaces the first: the file then holds 9 bytes, with nothing left of
    // polski.
    ASSERT_TRUE(WriteLanguageChoice("my lang", dir.path()));
    EXPECT_EQ(ReadBytes(dir.file("lang_choosed")), Bytes("my lang\r\n"));
    EXPECT_FALSE(WriteLanguageChoice("polski", dir.file("missing")));
    fs::create_directory(dir.file("blocked"));
    // A folder sitting under the choice file's own name makes the write fail whatever the user's
    // permissions are.
    fs::create_directory(dir.file("blocked/lang_choosed"));
    EXPECT_FALSE(WriteLanguageChoice("polski", dir.file("blocked")));
}

// Writing keeps the whole name but reading stops at the blank, so a language that loads in the
// running program is not found at the next start.
TEST(LanguageChoice, NameWithABlankFailsAtTheNextStart) {
    ScratchDir dir;
    fs::create_directory(dir.file("languages"));
    WriteBytes(dir.file("languages/my lang.lang"), Utf16LeFile(u"Form1_Good_Caption=Fine\r\n"));
    CaptionTable table;
    RecordingMessages messages;
    // Chosen in the running program: loaded by its whole name.
    table.languageName = "my lang";
    ASSERT_TRUE(WriteLanguageChoice(table.languageName, dir.path()));
    ASSERT_EQ(LoadNamedLanguage(table, messages, dir.path()), LoadLanguageResult::Loaded);
    EXPECT_EQ(LookupCaption(table, "Form1_Good_Caption"), u"Fine");
    // The next start reads the name only up to the blank.
    CaptionTable next;
    // Drops anything recorded by the first load, so that shown[0] below belongs to the second.
    messages.shown.clear();
    EXPECT_EQ(LoadLanguage(next, messages, dir.path()), LoadLanguageResult::MissingLanguageFile);
    EXPECT_EQ(next.languageName, "my");
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text, u"Brak pliku języka");
    // The failed start also removes the choice file, so the unusable name is not read again.
    EXPECT_FALSE(fs::exists(dir.file("lang_choosed")));
}

TEST(HelpFile, PolishOnlyForLowerCasePolski) {
    const std::pair<const char*, const char*> cases[] = {
        {"polski", "VQ-SERVICE HELP-PL.html"}, {"Polski", "VQ-SERVICE HELP-EN.html"},
        {"POLSKI", "VQ-SERVICE HELP-EN.html"}, {"english", "VQ-SERVICE HELP-EN.html"},
        {"polski2", "VQ-SERVICE HELP-PL.html"}, {"", "VQ-SERVICE HELP-EN.html"},
    };
    // Case matters, but the match is not on the whole name: polski2 still gets the Polish help.
    for (const auto& [language, file] : cases) EXPECT_EQ(HelpFileName(language), file) << language;
}

TEST(HelpFile, FirstFolderThatHoldsItWins) {
    ScratchDir work, data;
    const std::string name = kHelpFileEnglish;
    WriteBytes(data.file(name), Bytes("<html/>"));
    EXPECT_EQ(FindHelpFile(name, {work.path(), data.path()}), data.file(name));
    fs::create_directory(work.file(name));  // a folder of that name is no help file
    EXPECT_EQ(FindHelpFile(name, {work.path(), data.path()}), data.file(name));
    // The folder must go first, since a file cannot be created under a name a folder holds.
    fs::remove(work.file(name));
    WriteBytes(work.file(name), Bytes("<html/>"));
    EXPECT_EQ(FindHelpFile(name, {work.path(), data.path()}), work.file(name));
    // Neither folder holds the Polish file, and the English one present in both is not given in
    // its place.
    EXPECT_EQ(FindHelpFile(kHelpFilePolish, {work.path(), "", data.path()}), "");
}

TEST(About, FourTextsInOrder) {
    // An empty caption table makes the texts fall back to their built-in English wording.
    const std::vector<std::string> texts = AboutTexts(CaptionTable{}, "/home/user/VQ-SERVICE");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "VQ-SERVICE version 7.72 " + std::to_string(sizeof(void*) * 8) + "-bit\r\n");
    if (sizeof(void*) == 8) {
        // The line above computes the width as the pointer size times 8; here the result for
        // 8-byte pointers is spelled out.
        EXPECT_EQ(texts[0], "VQ-SERVICE version 7.72 64-bit\r\n");
    }
    EXPECT_EQ(texts[1], std::string(kMakerNotice) + "\r\n");
    // The comparison above would follow any change to the constant, so the year is checked
    // separately.
    EXPECT_NE(texts[1].find("2022"), std::string::npos);
    EXPECT_EQ(texts[2], std::string("e-mail: ") + kContactAddress + "\r\n");
    // Unlike the other three, the last text has no line end after it.
    EXPECT_EQ(texts[3], "Program directory:\r\n/home/user/VQ-SERVICE");
}

TEST(About, TitleAndTextsInTheChosenLanguage) {
    // The version strings stop before the bit width, which lets the same table serve every build.
    const struct {
        const char* language;
        std::string title, version, notice, folder;
    } cases[] = {
        {"english", "About VQ-SERVICE", "VQ-SERVICE version 7.72 ", kMakerNotice, "Program directory:"},
        {"polski", "O VQ-SERVICE", "VQ-SERVICE wersja 7.72 ", "(c) 2022 twórcy VQ-SERVICE", "Katalog programu:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        CaptionTable captions;
        // Reads the language files of the source tree, so changing one of these captions there
        // means changing this table too.
        ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + c.language + ".lang", captions));
        EXPECT_EQ(ToUtf8(AboutTitle(captions)), c.title);
        const std::vector<std::string> texts = AboutTexts(captions, "/w");
        ASSERT_EQ(texts.size(), 4u);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(texts[0].rfind(c.version, 0), 0u) << texts[0];
        EXPECT_EQ(texts[1], c.notice + "\r\n");
        EXPECT_EQ(texts[3], c.folder + "\r\n/w");
    }
}

}  // namespace
}  // namespace vq
