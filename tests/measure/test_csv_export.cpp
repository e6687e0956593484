// The CSV export: the exact bytes of record lines, the rating words, and the written file.
#include "measure/csv_export.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "measure/result_rows.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::GoldenRecord;
using test::GoldenWorkingValues;
using test::ReadBytes;
using test::ScratchDir;

// Copies the raw bytes into a string with no text conversion, so "\r\n" endings and bytes above
// 0x7F are compared just as they lie in the file.
std::string FileText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(CsvExport, GoldenLinePolishWithComma) {
    // The first flag turns the rating word on, the last one picks the decimal comma. The day is
    // padded with a blank to two places, so the time field starts with " 5", and the line closes
    // with a semicolon before "\r\n".
    EXPECT_EQ(CsvRecordLine(GoldenRecord(), true, "polski", GoldenWorkingValues(), true),
              "7;Dobry;60,2;1,2;47,5;15,2;49,8;15,0;20,0;65,0;35,0;47,6;15,0;50,0;15,1;19,9;65,0;"
              "35,0;48,0;60,0;65,0; 5-03-2021 14:07:09;\r\n");
}

TEST(CsvExport, DotAndNoRatingLeaveAnEmptyRatingField) {
    std::string line = CsvRecordLine(GoldenRecord(), false, "polski", GoldenWorkingValues(), false);
    // rfind with position 0 can match only at the very start, so this is a prefix test. With the
    // rating switch off the field stays in place but empty, hence "7;;", and later columns do not
    // shift.
    EXPECT_EQ(line.rfind("7;;60.2;1.2;47.5;15.2;", 0), 0u) << line;
    const std::string tail = ";48.0;60.0;65.0; 5-03-2021 14:07:09;\r\n";
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

TEST(CsvExport, RatingWordsFollowTheLanguageName) {
    // Polish words are chosen when the name contains "polski" in lower case: "mypolski2" matches,
    // "Polski" does not and gets the English word. With the switch off the word is empty whatever
    // the language and rating. The lone byte \xB3 shows that the word is written in a single-byte
    // encoding, not UTF-8.
    struct Case {
        const char* language;
        bool ratingSwitch;
        bool good;
        const char* word;
    } cases[] = {
        {"polski", true, true, "Dobry"},       {"polski", true, false, "Z\xB3y"},
        {"mypolski2", true, false, "Z\xB3y"},  {"english", true, true, "Good"},
        {"english", true, false, "Wrong"},     {"Polski", true, false, "Wrong"},
        {"polski", false, true, ""},           {"english", false, false, ""},
    };
    for (const Case& c : cases) {
        MeasurementRecord r = GoldenRecord();
        // Only the stored rating changes; the measurements and working values stay the same. Both
        // words therefore have to come from this field, not from rating the record again.
        r.good = c.good ? 1 : 0;
        std::string line = CsvRecordLine(r, c.ratingSwitch, c.language, GoldenWorkingValues(), true);
        // The record's number is 7, so "7;" fills positions 0 and 1 and the search from 2 finds
        // the semicolon that ends the rating field. For an empty word that is position 2 itself,
        // and the compared text is "7;;".
        EXPECT_EQ(line.substr(0, line.find(';', 2) + 1), std::string("7;") + c.word + ";")
            << c.language << " switch " << c.ratingSwitch << " good " << c.good;
    }
}

TEST(CsvExport, EveryStoredValuePrintsItsExactTenths) {
    // Covers the whole range of a signed 16-bit value. The counter is an int because an int16_t
    // could never exceed 32767, and the loop would not end.
    for (int v = -32768; v <= 32767; ++v) {
        // Reference built from the digits alone.
        int magnitude = v < 0 ? -v : v;
        // The sign is put in front separately because integer division drops it for small values:
        // -5 / 10 is 0, yet the text has to be "-0.5".
        std::string expected = (v < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
                               std::to_string(magnitude % 10);
        // ASSERT stops at the first wrong value; EXPECT could report up to 65536 failures.
        ASSERT_EQ(FormatTenths(v, 1), expected) << v;
        char printed[32];
        // A second reference, the printf format. Its width of 2 never pads, as the shortest
        // result, "0.0", already has three characters. It prints a dot only while the program's
        // numeric locale uses one.
        std::snprintf(printed, sizeof printed, "%2.1f", v / 10.0);
        ASSERT_EQ(FormatTenths(v, 1), printed) << v;
    }
    EXPECT_EQ(FormatTenths(-5, 1), "-0.5");
    EXPECT_EQ(FormatTenths(5, 1), "0.5");
}

TEST(CsvExport, NegativeValuesAndNumbersPrintSigned) {
    MeasurementRecord r = GoldenRecord();
    // The number is held unsigned but printed as a signed 16-bit value, so 0xFFFF comes out as -1.
    r.number = 0xFFFF;
    r.limping = -5;
    std::string line = CsvRecordLine(r, false, "english", GoldenWorkingValues(), true);
    EXPECT_EQ(line.rfind("-1;;60,2;-0,5;", 0), 0u) << line;
}

// A five-record set file named like a real one, records numbered 10 to 14.
MeasurementSet FiveRecords(const ScratchDir& dir) {
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < 5; ++i) {
        MeasurementRecord r = GoldenRecord();
        r.number = static_cast<uint16_t>(10 + i);
        // Rates 600 to 604 print as 60.0 to 60.4, so a line can be traced to its record by the
        // rate as well as by the number.
        r.rate = static_cast<int16_t>(600 + i);
        records.push_back(r);
    }
    return test::SetOf(dir.file("obora (  1).meas"), records);
}

TEST(CsvExport, FileHoldsHeaderAndTheGoldenLine) {
    ScratchDir dir;
    MeasurementSet set = test::SetOf(dir.file("obora.meas"), {GoldenRecord()});
    CsvExportResult result = ExportCsv(set, false, true, "polski", GoldenWorkingValues(), true);
    EXPECT_EQ(result.status, CsvExportStatus::Created);
    // ".csv" is added to the full source name; the ".meas" ending is kept, not replaced.
    EXPECT_EQ(result.path, dir.file("obora.meas.csv"));
    EXPECT_EQ(ReadBytes(result.path), ReadBytes(std::string(VQ_TEST_DATA) + "/csv_golden_polish_comma.csv"));
}

TEST(CsvExport, OnlyMarkedWritesThoseWithoutGapsAndASecondExportReplacesTheFile) {
    ScratchDir dir;
    MeasurementSet set = FiveRecords(dir);
    const WorkingValues wv = GoldenWorkingValues();

    CsvExportResult all = ExportCsv(set, false, true, "english", wv, false);
    ASSERT_EQ(all.status, CsvExportStatus::Created);
    // The count covers record lines only, not the header.
    EXPECT_EQ(all.lines, 5);

    // Marks are indexed like the records, from 0, so these two select the records numbered 11 and
    // 13.
    set.marked[1] = 1;
    set.marked[3] = 1;
    int pauses = 0;
    CsvExportResult marked = ExportCsv(set, true, true, "english", wv, false, [&] { ++pauses; });
    ASSERT_EQ(marked.status, CsvExportStatus::Created);
    // The callback runs once per export, not once per line.
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(marked.lines, 2);
    // Comparing the whole text shows two things: unmarked records leave no blank lines, and
    // nothing of the longer five-line export remains behind the shorter one.
    EXPECT_EQ(FileText(marked.path), CsvHeaderLine() + CsvRecordLine(set.records[1], true, "english", wv, false) +
                                         CsvRecordLine(set.records[3], true, "english", wv, false));
    // The leading "\r\n" ties the match to the start of a line, so "11;" cannot be found inside
    // another field.
    EXPECT_NE(FileText(marked.path).find("\r\n11;Good;60.1;"), std::string::npos);
    EXPECT_NE(FileText(marked.path).find("\r\n13;Good;60.3;"), std::string::npos);
}

TEST(CsvExport, HeaderHasTwentyTwoFieldsAndAnEmptySetWritesItAlone) {
    ScratchDir dir;
    MeasurementSet set;
    set.sourcePath = dir.file("empty.meas");
    const std::string header = CsvHeaderLine();
    // Each field ends with a semicolon, the last one too, so 22 semicolons mean 22 fields and not
    // 23.
    EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 22);
    EXPECT_EQ(header.substr(header.size() - 3), ";\r\n");

    CsvExportResult result = ExportCsv(set, false, false, "english", WorkingValues{}, true);
    // An empty set is no error when all records are asked for; NothingMarked belongs to the
    // marked-only choice.
    EXPECT_EQ(result.status, CsvExportStatus::Created);
    EXPECT_EQ(FileText(result.path), header);
}

TEST(CsvExport, FailuresWriteNothingOrReportNotCreated) {
    ScratchDir dir;
    MeasurementSet set = FiveRecords(dir);

    // Marked-only with no marks is refused before a file is made, which the next check confirms.
    EXPECT_EQ(ExportCsv(set, true, false, "english", WorkingValues{}, true).status,
              CsvExportStatus::NothingMarked);
    EXPECT_FALSE(std::filesystem::exists(CsvFileName(set)));

    MeasurementSet elsewhere = FiveRecords(dir);
    elsewhere.sourcePath = dir.file("no-such-folder/obora.meas");
    // The folder is missing, so the export cannot even begin. That has its own status, apart from
    // NotCreated, which the later case gets when no finished file is found at the end.
    EXPECT_EQ(ExportCsv(elsewhere, false, false, "english", WorkingValues{}, true).status,
              CsvExportStatus::CannotCreate);

    // The file vanishes before it is opened again.
    CsvExportResult gone = ExportCsv(set, false, false, "english", WorkingValues{}, true,
                                     [&] { std::filesystem::remove(CsvFileName(set)); });
    EXPECT_EQ(gone.status, CsvExportStatus::NotCreated);
}

TEST(CsvExport, ALinkAtTheNameIsReplacedAndItsTargetNeverWritten) {
    ScratchDir dir;
    MeasurementSet set = FiveRecords(dir);
    test::WriteBytes(dir.file("victim"), {'k', 'e', 'e', 'p'});
    // The link sits at the export's own name. Opening that name for writing would follow the link
    // and overwrite the victim file, so the export has to replace the directory entry instead.
    std::filesystem::create_symlink(dir.file("victim"), CsvFileName(set));
    ASSERT_EQ(ExportCsv(set, false, false, "english", WorkingValues{}, true).status, CsvExportStatus::Created);
    EXPECT_EQ(ReadBytes(dir.file("victim")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::is_symlink(CsvFileName(set)));
    EXPECT_EQ(FileText(CsvFileName(set)).rfind(CsvHeaderLine(), 0), 0u);
}

TEST(CsvExport, AFailedWriteKeepsTheEarlierExportWithItsMode) {
    ScratchDir dir;
    MeasurementSet set = FiveRecords(dir);
    ASSERT_EQ(ExportCsv(set, false, false, "english", WorkingValues{}, true).status, CsvExportStatus::Created);
    const std::string earlier = FileText(CsvFileName(set));
    // The mode is set by hand so that the last check can tell a kept mode from one given to a new
    // file.
    std::filesystem::permissions(CsvFileName(set), std::filesystem::perms(0640));

    // A file size limit below the export's size stands for a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, since a process without privileges can raise it again up to
    // the unchanged hard limit.
    small.rlim_cur = 300;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // export can report, so it has to be set before the limit is lowered.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const CsvExportResult full = ExportCsv(set, false, true, "polski", WorkingValues{}, false);
    // The limit and the signal action hold for the whole process. Both are restored before the
    // result is checked, so that later writes, in this test or another, are not cut off at 300
    // bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(full.status, CsvExportStatus::NotCreated);
    EXPECT_EQ(FileText(CsvFileName(set)), earlier);
    // A leftover temporary file would be known by the leading dot in its name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file is left";

    // A complete export replaces it and keeps the mode it had.
    ASSERT_EQ(ExportCsv(set, false, true, "polski", WorkingValues{}, false).status, CsvExportStatus::Created);
    EXPECT_NE(FileText(CsvFileName(set)), earlier);
    EXPECT_EQ(std::filesystem::status(CsvFileName(set)).permissions(), std::filesystem::perms(0640));
}

TEST(CsvExport, NameOf255CharactersIsWritten) {
    ScratchDir dir;
    MeasurementSet set = FiveRecords(dir);
    // 246 letters, ".meas" (5) and the added ".csv" (4) make 255, the usual limit for one file
    // name on Linux. A temporary name made by lengthening the final name would not fit.
    set.sourcePath = dir.file(std::string(255 - 9, 'n') + ".meas");  // the export's name: 255 characters
    const CsvExportResult result = ExportCsv(set, false, false, "english", WorkingValues{}, true);
    EXPECT_EQ(result.status, CsvExportStatus::Created);
    EXPECT_EQ(ShortFileName(result.path).size(), 255u);
}

TEST(CsvExport, ShortNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(ShortFileName("/home/u/obora.meas.csv"), "obora.meas.csv");
    EXPECT_EQ(ShortFileName("obora.meas.csv"), "obora.meas.csv");
}

// vqtool csv writes what the window writes with the same choices.
TEST(CsvExport, VqtoolWritesTheWindowsFile) {
    ScratchDir dir;
    // The tool and the direct calls use relative names, so both have to run in the same folder,
    // where they also share the criteria file.
    test::WorkingDir cwd(dir.path());
    const std::string tool = std::string(VQ_BINARY_DIR) + "/tools/vqtool";
    std::vector<uint8_t> bytes;
    MeasurementSet set;
    for (int i = 0; i < 5; ++i) {
        MeasurementRecord r = GoldenRecord();
        r.number = static_cast<uint16_t>(20 + i);
        r.channel1.vacuum = static_cast<int16_t>(490 + 5 * i);
        // The input file is just the packed slots one after another, with nothing before or
        // between them.
        const std::vector<uint8_t> slot = test::PackSlot(r);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
        set.records.push_back(r);
    }
    test::WriteBytes("obora.meas", bytes);
    set.count = 5;
    // Indexes 1 and 3 are results 2 and 4 for the tool. It is given "4,2" below, and the equal
    // files show that lines follow the order of the records, not of the argument.
    set.marked = {0, 1, 0, 1, 0};
    // A different source name gives "expected.csv", so the tool's "obora.meas.csv" does not
    // overwrite the file it is compared with.
    set.sourcePath = "expected";
    WorkingValues wv;
    LoadCriteria(wv);
    RateSet(set, wv);
    ASSERT_EQ(ExportCsv(set, true, true, "polski", wv, true).status, CsvExportStatus::Created);

    ASSERT_EQ(std::system((tool + " csv obora.meas --rate --language polski --only 4,2 >/dev/null").c_str()), 0);
    EXPECT_EQ(ReadBytes("obora.meas.csv"), ReadBytes("expected.csv"));

    set.marked.assign(5, 0);
    // These are the tool's defaults apart from --dot: all records and no rating word.
    ASSERT_EQ(ExportCsv(set, false, false, "english", wv, false).status, CsvExportStatus::Created);
    ASSERT_EQ(std::system((tool + " csv obora.meas --dot >/dev/null").c_str()), 0);
    EXPECT_EQ(ReadBytes("obora.meas.csv"), ReadBytes("expected.csv"));

    // Results are numbered from 1, as the table numbers them.
    const struct {
        // With five results, 6 and 0 lie just outside the range. Code 64 is for wrong usage, 74
        // for an input that cannot be read, as in sysexits.h.
        const char* args;
        int exitCode;
    } bad[] = {{" csv", 64}, {" csv obora.meas --only 6", 64}, {" csv obora.meas --only 0", 64},
               {" csv obora.meas --only 1,x", 64}, {" csv obora.meas --language", 64}, {" csv obora.meas --comma", 64},
               {" csv missing.meas", 74}};
    for (const auto& c : bad) {
        // std::system returns a wait status, not the exit code. A tool killed by a signal is
        // turned into -1, which matches no expected code.
        const int status = std::system((tool + c.args + " 2>/dev/null").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.args;
    }
}

}  // namespace
}  // namespace vq
