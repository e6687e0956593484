// `vqtool show`: the results table of a set file as text, run as the program a user runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "measure/record.h"
#include "measure/set_file.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

using ToolRun = test::CommandRun;

// Runs vqtool in `dir` with `args` (already quoted for the shell); stderr is dropped. A run that
// hangs is ended after 20 s (status 124).
ToolRun RunVqtool(const std::string& dir, const std::string& args) {
    // The command goes through a shell: dir is put in single quotes and must not contain one,
    // while args is pasted as it is. Because of the cd, relative paths in args, the languages
    // folder and the criteria file are all looked up in dir.
    return test::RunCommand("cd '" + dir + "' && timeout 20 '" + std::string(VQ_BINARY_DIR) + "/tools/vqtool' " + args +
                            " 2>/dev/null");
}

// A language file as the program ships them: UTF-16 LE, CR LF lines.
void WriteLanguage(const std::string& path, const std::u16string& text) {
    std::vector<uint8_t> bytes;
    // Writes each unit with its low byte first and puts no byte order mark in front.
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteBytes(path, bytes);
}

std::vector<uint8_t> Slot(uint16_t number, int16_t limping, uint8_t goodByte) {
    // Everything here passes the default criteria, so limping alone decides the rating: 50 is
    // still good, 51 is wrong.
    MeasurementRecord r = test::BothChannels({100, 400, 100, 200, 650, 300, 500}, 600, limping);
    r.number = number;
    test::Stamp(r, 1, 2, 25, 13, 4);
    // Stored apart from the values, so a test can see whether the tool shows this byte or its own
    // rating.
    r.good = goodByte;
    return test::PackSlot(r);
}

// Each test gets a new fixture object, and with it a fresh folder holding two languages and a set
// of two results. A test may therefore rename or replace these files without disturbing the
// others.
class VqtoolShow : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.file("languages"));
        WriteLanguage(dir.file("languages/english.lang"),
                      u"Form1_Good_Caption=good\r\n"
                      u"Form1_Wrong_Caption=wrong\r\n"
                      u"Form1_Criteria_Caption=Criteria:\r\n"
                      u"Form1_Table_Head_Caption=  No.  Rating      V 100%%\r\n");
        WriteLanguage(dir.file("languages/polski.lang"),
                      u"Form1_Good_Caption=Dobry\r\nForm1_Wrong_Caption=Z\u0142y\r\n"
                      u"Form1_Criteria_Caption=Kryteria:\r\nForm1_Table_Head_Caption=Nr\r\n");
        // Both good bytes contradict the values: 0 with limping 50, 1 with limping 51. The
        // expected "good" and "wrong" can thus only come from rating the set anew.
        auto bytes = Slot(5, 50, 0);
        auto second = Slot(6, 51, 1);
        bytes.insert(bytes.end(), second.begin(), second.end());
        WriteBytes(dir.file("set.meas"), bytes);
    }
    ScratchDir dir;
};

TEST_F(VqtoolShow, PrintsHeadCriteriaAndTwoLinesPerResultWithMarks) {
    const ToolRun run = RunVqtool(dir.path(), "show set.meas");
    ASSERT_EQ(run.status, 0);
    const std::string expected =
        "  No.  Rating      V 100%\n"
        "             Criteria:    50 \u00B12     60 \u00B13     <=5            >=30            >=15    65 \u00B15\n"
        "   5 good          1      50.0      60.0      5.0    10.0    40.0    10.0    20.0    65.0    30.0"
        "       1-02-2025 13:04\n"
        "                   2      50.0                       10.0    40.0    10.0    20.0    65.0    30.0\n"
        "   6 wrong         1      50.0      60.0      5.1    10.0    40.0    10.0    20.0    65.0    30.0"
        "       1-02-2025 13:04\n"
        "     ^^^^^                                    ^^^\n"
        "                   2      50.0                       10.0    40.0    10.0    20.0    65.0    30.0\n";
    EXPECT_EQ(run.out, expected);
    // A command that shows changes nothing: the defaults are used, no criteria file is made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("kryteria")));
}

TEST_F(VqtoolShow, FifosInPlaceOfItsFilesAreRefusedAtOnce) {
    test::MakeFifo(dir.file("fifo.meas"));
    // The exact status matters: a tool stuck on the FIFO would be ended by timeout with 124, which
    // is also non-zero.
    EXPECT_EQ(RunVqtool(dir.path(), "show fifo.meas").status, 74);  // as a set that cannot be opened

    // A FIFO "kryteria" is no criteria file: the defaults, and nothing written into it.
    test::MakeFifo(dir.file("kryteria"));
    const ToolRun run = RunVqtool(dir.path(), "show set.meas");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Criteria:    50 \u00B12     60 \u00B13"), std::string::npos) << run.out;

    // The regular file has to go first, because a FIFO cannot be created at a path that exists.
    std::filesystem::remove(dir.file("languages/english.lang"));
    test::MakeFifo(dir.file("languages/english.lang"));
    EXPECT_EQ(RunVqtool(dir.path(), "show set.meas").status, 74);  // as a missing language file
}

TEST_F(VqtoolShow, UsesTheStoredCriteriaAndTheChosenLanguage) {
    // Only the vacuum differs from the defaults. The stored 500 is 10 below 510 and within the
    // tolerance of 20, so the ratings stay the same and only the criteria row changes.
    WorkingValues wv{510, 650, 600};
    // Written by the test process and read by the tool, so this also checks that the two agree on
    // the file's format.
    SaveCriteria(wv, dir.file("kryteria"));
    const ToolRun run = RunVqtool(dir.path(), "show set.meas --language polski");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Kryteria:    51 \u00B12"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   5 Dobry "), std::string::npos) << run.out;
    // The letter is stored as UTF-16 in the language file and must come out as UTF-8.
    EXPECT_NE(run.out.find("   6 Z\u0142y "), std::string::npos) << run.out;
}

// A file with no whole result is no set: refused, nothing shown (the languages are found first
// elsewhere, so it is the file that is refused).
TEST_F(VqtoolShow, AFileWithoutAWholeResultIsRefused) {
    WriteBytes(dir.file("short.meas"), std::vector<uint8_t>(100, 0));
    std::filesystem::rename(dir.file("languages"), dir.file("lang-elsewhere"));
    const ToolRun run = RunVqtool(dir.path(), "show short.meas --languages lang-elsewhere");
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.out, "");
}

TEST_F(VqtoolShow, FailuresExitNonZero) {
    // 64 is the conventional exit status for wrong usage: no file, an unknown option, an option
    // without its value, or two files.
    EXPECT_EQ(RunVqtool(dir.path(), "show").status, 64);
    EXPECT_EQ(RunVqtool(dir.path(), "show set.meas --bogus").status, 64);
    EXPECT_EQ(RunVqtool(dir.path(), "show set.meas --language").status, 64);
    EXPECT_EQ(RunVqtool(dir.path(), "show a.meas b.meas").status, 64);
    // 74 is the conventional status for an input or output error. The command line is well formed
    // here, but the set, the language or the languages folder cannot be read.
    EXPECT_EQ(RunVqtool(dir.path(), "show missing.meas").status, 74);
    EXPECT_EQ(RunVqtool(dir.path(), "show set.meas --language deutsch").status, 74);
    EXPECT_EQ(RunVqtool(dir.path(), "show set.meas --languages nowhere").status, 74);
    // Asking for help is no failure, even without a set file.
    EXPECT_EQ(RunVqtool(dir.path(), "show --help").status, 0);
}

}  // namespace
}  // namespace vq
