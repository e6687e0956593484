// Loading a language: the choice file, the language file and the flag, in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "lang/caption_table.h"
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

// Loads languages from a scratch folder laid out like the program's own, then checks the result,
// the caption table, the messages shown and what became of the choice file. A test puts language
// files in place with addLanguage, stores a name with choose and calls load, which fills the
// shared table and recorder. These live for one test, so a test that loads several times clears
// messages.shown itself where it counts messages. A load can succeed and still show a message, as
// with a missing flag, so tests check both.
class LoadLanguageTest : public ::testing::Test {
protected:
    // addLanguage writes into this folder, so it has to exist before a test body runs.
    void SetUp() override { fs::create_directory(dir.file("languages")); }

    // A language with its own texts for the flag message, with or without its flag.
    void addLanguage(const std::string& name, bool withFlag = true) {
        // The name goes into each text, so a message or caption shows which language file it came
        // from.
        const std::u16string wide = ToU16(name);
        WriteBytes(dir.file("languages/" + name + ".lang"),
                   Utf16LeFile(u"Form1_Attention_Caption=Title " + wide + u"\r\nForm1_NoFile_Caption=No file " +
                               wide + u": \r\nForm1_Good_Caption=Good " + wide + u"\r\n"));
        // These two bytes are enough for a load without a message; the picture itself plays no
        // part here.
        if (withFlag) WriteBytes(dir.file("languages/" + name + ".bmp"), Bytes("BM"));
    }
    // The bytes are written as given, without a line end, so that a test can also store an empty
    // or oddly spaced choice.
    void choose(std::string_view content) { WriteBytes(dir.file("lang_choosed"), Bytes(content)); }
    LoadLanguageResult load() { return LoadLanguage(table, messages, dir.path()); }

    ScratchDir dir;
    CaptionTable table;
    RecordingMessages messages;
};

TEST_F(LoadLanguageTest, FifosInPlaceOfTheFilesAreMissingFilesAndNothingWaits) {
    // A FIFO language file: "Brak pliku języka", as a missing one.
    choose("english\r\n");
    const std::string lang = dir.file("languages/english.lang");
    // An ordinary open of a FIFO for reading waits until somebody writes to it, so a loader that
    // simply opened the file would hang at the start of the program.
    test::MakeFifo(lang);
    // Set to the opposite of what is expected, so a load that never ran to its end cannot pass.
    LoadLanguageResult result = LoadLanguageResult::Loaded;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(lang, [&] { result = load(); }));
    EXPECT_EQ(result, LoadLanguageResult::MissingLanguageFile);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, u"Brak pliku języka");

    // A FIFO choice file is no choice, and "english" is not written into it.
    fs::remove(lang);
    addLanguage("english");
    const std::string choice = dir.file("lang_choosed");
    // The failed load may have removed the choice file already; fs::remove just returns false
    // then, and the name is free for the FIFO either way.
    fs::remove(choice);
    test::MakeFifo(choice);
    CaptionTable fresh;
    RecordingMessages quiet;
    // Opening a FIFO for writing waits as well, so an attempt to store the default name would show
    // here just like an attempt to read.
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(choice, [&] { LoadLanguage(fresh, quiet, dir.path()); }));
    ASSERT_FALSE(quiet.shown.empty());
    EXPECT_EQ(quiet.shown.front().text, u"Błąd odczytu pliku języka");
}

TEST_F(LoadLanguageTest, ALanguageFileOverOneMebibyteIsRefusedUnread) {
    // The file's texts, padded with blanks to its size; the largest sizes are sparse, so a
    // reading of the whole file would show as memory and time.
    const std::vector<uint8_t> head = Utf16LeFile(u"Form1_Attention_Caption=Title\r\n");
    // The limit itself is still accepted; one byte more is refused.
    const struct {
        std::uintmax_t size;
        bool loaded;
    } cases[] = {{kMaxLanguageFileBytes, true}, {kMaxLanguageFileBytes + 1, false}, {std::uintmax_t{1} << 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A load that ends with MissingLanguageFile removes the choice, so each round has to store
        // it again.
        choose("english\r\n");
        const std::string lang = dir.file("languages/english.lang");
        std::vector<uint8_t> bytes = head;
        // Sizes below 2 MiB (1 << 21) are written out in full, while for 1 GiB only the head is
        // written and resize_file stretches the file. Two padding bytes 0x20 read as the unit
        // U+2020, not as a blank, which does no harm because the one line that is looked up has
        // ended before them.
        bytes.resize(c.size < (1u << 21) ? c.size : head.size(), ' ');
        WriteBytes(lang, bytes);
        fs::resize_file(lang, c.size);
        messages.shown.clear();
        // A refused load leaves the old texts in the table, so "Title" from the first round would
        // still be found in the later ones.
        table = CaptionTable{};
        EXPECT_EQ(load(), c.loaded ? LoadLanguageResult::Loaded : LoadLanguageResult::MissingLanguageFile);
        EXPECT_EQ(LookupCaption(table, "Form1_Attention_Caption"), c.loaded ? u"Title" : u"");
        if (!c.loaded) {
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown.front().text, u"Brak pliku języka");
        }
    }
}

TEST_F(LoadLanguageTest, MissingChoiceIsCreatedWithEnglish) {
    addLanguage("english");
    // One call does it all: it finds no choice, stores "english" and goes on to load that
    // language.
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    EXPECT_EQ(ReadBytes(dir.file("lang_choosed")), Bytes("english\r\n"));
    EXPECT_EQ(table.languageName, "english");
    EXPECT_EQ(LookupCaption(table, "Form1_Good_Caption"), u"Good english");
    EXPECT_EQ(table.flagPath, dir.file("languages/english.bmp"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LoadLanguageTest, ChosenLanguageReplacesTheLoadedOne) {
    addLanguage("english");
    addLanguage("polski");
    choose("polski\r\n");
    // Old contents are put in first, to show that a load replaces both the name and the whole
    // text.
    table.languageName = "english";
    table.languageText = u"Form1_Good_Caption=old\r\n";
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    EXPECT_EQ(table.languageName, "polski");
    EXPECT_EQ(LookupCaption(table, "Form1_Good_Caption"), u"Good polski");
    // A successful load leaves the choice file as it was.
    EXPECT_EQ(ReadBytes(dir.file("lang_choosed")), Bytes("polski\r\n"));
}

TEST_F(LoadLanguageTest, NameIsTheFirstWordOfTheChoice) {
    addLanguage("polski");
    // Blanks, tabs and line ends before the name are skipped, and the next one after it ends the
    // name.
    const char* contents[] = {"polski", "polski\r\n", "polski extra\r\n", "  polski\tenglish", "\r\npolski\r\n"};
    for (const char* content : contents) {
        choose(content);
        EXPECT_EQ(load(), LoadLanguageResult::Loaded) << content;
        EXPECT_EQ(table.languageName, "polski") << content;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LoadLanguageTest, NameIsCutTo79Characters) {
    const std::string name(79, 'n');  // "languages/" + 79 + ".lang" is cut to 79 characters
    // 79 + 4 = 83 characters are stored, and the last four are dropped on reading.
    choose(name + "more\r\n");
    // "languages/" takes 10 of the 79 characters, so 69 n's remain and the ending is lost. The
    // scratch folder in front does not count towards the limit.
    WriteBytes(dir.file(("languages/" + name).substr(0, 79)), Utf16LeFile(u"Form1_Good_Caption=cut\r\n"));
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    EXPECT_EQ(table.languageName, name);
    EXPECT_EQ(LookupCaption(table, "Form1_Good_Caption"), u"cut");
}

TEST_F(LoadLanguageTest, EmptyChoiceEndsWithMissingLanguageFile) {
    addLanguage("english");
    choose("");
    // An empty choice file is a choice without a name, not a missing one: "english" does not step
    // in although its file is there.
    EXPECT_EQ(load(), LoadLanguageResult::MissingLanguageFile);
    EXPECT_EQ(table.languageName, "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Brak pliku języka");
    EXPECT_EQ(messages.shown[0].title, u"UWAGA!");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    // With the choice gone, the next start finds none and goes back to "english", so a bad name
    // cannot block the program for good.
    EXPECT_FALSE(fs::exists(dir.file("lang_choosed")));
}

TEST_F(LoadLanguageTest, NameWithABlankIsMissingAtTheNextStart) {
    WriteBytes(dir.file("languages/my lang.lang"), Utf16LeFile(u"K=v\r\n"));
    choose("my lang\r\n");  // read back as "my"
    EXPECT_EQ(load(), LoadLanguageResult::MissingLanguageFile);
    EXPECT_EQ(table.languageName, "my");
    EXPECT_FALSE(fs::exists(dir.file("lang_choosed")));
}

TEST_F(LoadLanguageTest, NamesLeadingOutOfTheLanguagesFolderAreRefused) {
    // Files the names would reach if they were used as paths.
    WriteBytes(dir.file("outside.lang"), Utf16LeFile(u"K=outside\r\n"));
    fs::create_directory(dir.file("languages/sub"));
    WriteBytes(dir.file("languages/sub/inner.lang"), Utf16LeFile(u"K=inner\r\n"));
    // This file lies inside the folder and could be opened, yet its name is refused: two dots in a
    // row are not accepted anywhere in a name.
    WriteBytes(dir.file("languages/a..b.lang"), Utf16LeFile(u"K=dots\r\n"));
    const std::string absolute = dir.file("outside");
    for (const std::string& name : {std::string("../outside"), std::string("sub/inner"), absolute,
                                    std::string("a..b")}) {
        messages.shown.clear();
        choose(name + "\r\n");
        // Put in before each load, to show that a refused name leaves the texts already loaded
        // untouched.
        table.languageText = u"K=before\r\n";
        EXPECT_EQ(load(), LoadLanguageResult::MissingLanguageFile) << name;
        ASSERT_EQ(messages.shown.size(), 1u) << name;
        EXPECT_EQ(messages.shown[0].text, u"Brak pliku języka");
        EXPECT_EQ(LookupCaption(table, "K"), u"before") << name;
        EXPECT_FALSE(fs::exists(dir.file("lang_choosed"))) << name;
    }
}

TEST_F(LoadLanguageTest, MissingFlagIsReportedInTheNewLanguage) {
    addLanguage("polski", /*withFlag=*/false);
    choose("polski\r\n");
    // The flag of the earlier language; it must not stay beside the new texts, so the path is
    // emptied when the new flag is missing.
    table.flagPath = "languages/english.bmp";
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    EXPECT_EQ(table.flagPath, "");
    ASSERT_EQ(messages.shown.size(), 1u);
    // The wording comes from the language just loaded, so the texts have to be in the table before
    // the flag is looked for. The path is put straight after the caption, which ends with a blank.
    EXPECT_EQ(messages.shown[0].text, u"No file polski: " + ToU16(dir.file("languages/polski.bmp")));
    EXPECT_EQ(messages.shown[0].title, u"Title polski");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
}

TEST_F(LoadLanguageTest, ChoiceThatCannotBeCreatedKeepsTheCurrentName) {
    addLanguage("polski");
    fs::create_directory(dir.file("lang_choosed"));  // neither readable nor creatable as a file
    // Without a readable choice the load goes on under the name already in the table, after one
    // message about the choice file.
    table.languageName = "polski";
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Błąd odczytu pliku języka");
    EXPECT_EQ(messages.shown[0].title, u"UWAGA!");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(table.languageName, "polski");
    EXPECT_EQ(LookupCaption(table, "Form1_Good_Caption"), u"Good polski");
}

TEST_F(LoadLanguageTest, BytesAreReadLowByteFirstAndAnOddLastByteIsDropped) {
    choose("english\r\n");
    WriteBytes(dir.file("languages/english.bmp"), Bytes("BM"));
    // "K=Ł\r\n" with U+0141 as 41 01, then one stray byte.
    WriteBytes(dir.file("languages/english.lang"),
               {'K', 0, '=', 0, 0x41, 0x01, '\r', 0, '\n', 0, 'X'});
    // The file has 11 bytes and no byte order mark: five whole units are kept, and the eleventh
    // byte is half a unit.
    ASSERT_EQ(load(), LoadLanguageResult::Loaded);
    EXPECT_EQ(table.languageText, u"K=Ł\r\n");
    EXPECT_EQ(LookupCaption(table, "K"), u"Ł");
}

TEST_F(LoadLanguageTest, WorksRelativeToTheWorkingDirectory) {
    addLanguage("english");
    test::WorkingDir here(dir.path());
    // Without a folder argument the paths are relative, so the flag path comes back without the
    // scratch folder in front.
    ASSERT_EQ(LoadLanguage(table, messages), LoadLanguageResult::Loaded);
    EXPECT_EQ(table.flagPath, "languages/english.bmp");
    EXPECT_TRUE(fs::exists(dir.file("lang_choosed")));
}

}  // namespace
}  // namespace vq
