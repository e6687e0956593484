// `vqtool archive`, run as the program a user runs, on sets the simulated VQ generates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "measure/set_file.h"
#include "sim/generator.h"
#include "sim/simulator.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

// Runs the built vqtool through the shell inside a scratch folder and checks its output, its exit
// status and the files it leaves. WriteVisit makes a set file with its `.report` file beside it;
// the commands then carry their state from one to the next only through that folder and the
// archive.sqlite in it, so the steps within a test depend on their order. The change of folder
// comes first so that the arguments can name the sets by bare file names. A time limit ends a
// command that hangs.
test::CommandRun Vqtool(const std::string& dir, const std::string& args) {
    return test::Shell("cd '" + dir + "' && timeout 20 '" + std::string(VQ_BINARY_DIR) + "/tools/vqtool' archive " + args);
}

// Three units; `bOfStall3` is result 3's phase B on channel 1 (channel 2 keeps 45 %, so the
// unit's figure, the lower of the two, is 45 % at most).
void WriteVisit(const std::string& path, int day, int month, int16_t bOfStall3, const std::string& customer) {
    // The set file is three slots back to back, in unit order, with nothing between them.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3; ++i) {
        RecordSlot slot = sim::GenerateSlot(3, i);
        // The generated slot supplies the curve and the record fields that are not set below. The
        // record is changed as a copy and packed again at the end of the loop body, because
        // editing the copy does not touch the slot.
        MeasurementRecord r = SlotRecord(slot);
        // Phases are in tenths of a percent: 450 is shown as 45.0.
        r.channel1 = r.channel2 = {120, 450, 80, 350, 650, 350, 500};
        // Only channel 1 of the third unit varies. With 455 the lower channel is still channel 2,
        // so the figure is 45.0; with 281 channel 1 is the lower one and the figure is 28.1, under
        // the limit of 30.0.
        if (i == 2) r.channel1.phaseB = bOfStall3;
        r.rate = 600;
        r.limping = 10;
        r.day = static_cast<uint8_t>(day);
        r.month = static_cast<uint8_t>(month);
        // Two digits in the record; the tool shows 25 as 2025.
        r.year = 25;
        r.hour = 8;
        r.minute = 0;
        slot = sim::MakeSlot(r, SlotCurve(slot));
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    test::WriteBytes(path, bytes);
    // The archive takes the customer and the unit names from this file. The next test date lies in
    // the past on purpose, so that the customer is overdue on whatever day the test runs.
    test::WriteBytes(path + ".report", test::Bytes("customer = " + customer +
                                                   "\nunit.1 = Stall 1\nunit.2 = Stall 2\nunit.3 = Stall 3\n"
                                                   "next_test = 2020-01-01\n"));
}

// Follows one archive through its life: two visits added, the figures read back in three formats,
// then a set file that changes, goes missing and drops out at the rebuild.
TEST(VqtoolArchive, AddsVisitsAndGivesAUnitsFigurePerVisit) {
    test::ScratchDir dir;
    // The spaces and brackets in the names are why each argument below puts the file name in
    // single quotes.
    WriteVisit(dir.file("VQ-1 (  1).meas"), 10, 3, 455, "Farm A");
    WriteVisit(dir.file("VQ-1 (  2).meas"), 12, 9, 281, "Farm A");
    test::CommandRun run = Vqtool(dir.path(), "add 'VQ-1 (  1).meas'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("added as a new visit (3 results"), std::string::npos) << run.out;
    EXPECT_EQ(Vqtool(dir.path(), "add 'VQ-1 (  2).meas'").status, 0);

    run = Vqtool(dir.path(), "history 'Farm A' --unit 'Stall 3' --json");
    EXPECT_EQ(run.status, 0) << run.out;
    // The whole line is compared, so key order, spacing and the one decimal are part of what a
    // caller may rely on. The visits come oldest first.
    EXPECT_EQ(run.out,
              "{\"customer\": \"Farm A\", \"unit\": \"Stall 3\", \"figure\": \"B\", \"unit_of_measure\": \"%\", "
              "\"limit\": {\"low\": 30.0}, \"visits\": [{\"date\": \"2025-03-10 08:00\", \"value\": 45.0, \"fails\": "
              "false, \"good\": true}, {\"date\": \"2025-09-12 08:00\", \"value\": 28.1, \"fails\": true, \"good\": "
              "false}]}\n");

    run = Vqtool(dir.path(), "history 'Farm A' --csv");
    // In the CSV the asterisk marks a value that fails its limit: 28.1 gets one, 45.0 does not.
    EXPECT_EQ(run.out, "unit,2025-03-10 08:00,2025-09-12 08:00\nStall 1,45.0,45.0\nStall 2,45.0,45.0\nStall 3,45.0,28.1*\n");
    // A part of the name in lower case is enough to find the customer.
    run = Vqtool(dir.path(), "customers farm");
    EXPECT_NE(run.out.find("Farm A  visits 2  last 2025-09-12 08:00  next test 2020-01-01  overdue"), std::string::npos)
        << run.out;

    // A changed set is refused (exit 1) and says so; the set file gone leaves its visit marked.
    test::WriteBytes(dir.file("VQ-1 (  2).meas"), std::vector<uint8_t>(4096, 1));
    run = Vqtool(dir.path(), "add 'VQ-1 (  2).meas'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("changed since it was archived"), std::string::npos) << run.out;
    std::filesystem::remove(dir.file("VQ-1 (  2).meas"));
    run = Vqtool(dir.path(), "visits 'Farm A'");
    EXPECT_NE(run.out.find("VQ-1 (  2).meas  (set file missing)"), std::string::npos) << run.out;

    // Rebuild from the folder: the missing set's visit is gone with its file.
    run = Vqtool(dir.path(), "rebuild");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("rebuilt: 1 visits"), std::string::npos) << run.out;
}

// The report needs the caption files, which a scratch folder lacks, so they come from the source
// tree. The option is appended after `args`; callers give the set, the PDF and their own flags
// only.
test::CommandRun VqtoolReport(const std::string& dir, const std::string& args) {
    return test::Shell("cd '" + dir + "' && timeout 60 '" + std::string(VQ_BINARY_DIR) + "/tools/vqtool' report " + args +
                       " --languages '" + std::string(VQ_SOURCE_DIR) + "/languages'");
}

// `vqtool report` adds its visit to an archive that is there, never makes one, and its exit
// status is the report's whatever the archive says.
TEST(VqtoolArchive, AReportAddsItsVisitToAnArchiveThatIsThere) {
    test::ScratchDir dir;
    WriteVisit(dir.file("spring.meas"), 10, 3, 455, "Farm A");
    WriteVisit(dir.file("autumn.meas"), 12, 9, 281, "Farm A");
    test::CommandRun run = VqtoolReport(dir.path(), "spring.meas spring.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    // Without an archive the run does not even mention one, so the bare word is searched for, not
    // the file name.
    EXPECT_EQ(run.out.find("archive"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("archive.sqlite")));

    // An assertion that stops the test, because each step below needs this archive with both
    // visits in it.
    ASSERT_EQ(Vqtool(dir.path(), "rebuild").status, 0);  // the archive made on purpose: both sets
    EXPECT_NE(Vqtool(dir.path(), "visits 'Farm A'").out.find("autumn.meas"), std::string::npos);
    // Only the `.report` file changes here, the measurements do not. The set's hash still matches,
    // so the visit is updated with the new unit name instead of being refused as a changed set.
    test::WriteBytes(dir.file("autumn.meas.report"),
                     test::Bytes("customer = Farm A\nunit.1 = Stall 1\nunit.2 = Stall 2\nunit.3 = Claw 3\n"));
    run = VqtoolReport(dir.path(), "autumn.meas autumn.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("archive.sqlite: autumn.meas: the visit was brought up to date"), std::string::npos) << run.out;
    // The old measurement follows the renamed unit: autumn's 28.1 is now found under Claw 3.
    EXPECT_NE(Vqtool(dir.path(), "history 'Farm A' --unit 'Claw 3' --csv").out.find("2025-09-12 08:00,28.1"),
              std::string::npos);

    // Not archived: skipped on request, fields given on the command line, a changed set, a
    // damaged archive; the report written each time.
    WriteVisit(dir.file("winter.meas"), 2, 12, 455, "Farm B");
    run = VqtoolReport(dir.path(), "winter.meas winter.pdf --no-archive");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("archive.sqlite"), std::string::npos) << run.out;
    run = VqtoolReport(dir.path(), "winter.meas winter.pdf --unit 1=Other");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("not archived: the report's fields came from --info or --unit"), std::string::npos) << run.out;
    // Farm B occurs in the winter set alone, so its absence shows that neither of the two runs
    // above archived the visit.
    EXPECT_EQ(Vqtool(dir.path(), "visits 'Farm B'").status, 1);  // no such customer

    std::vector<uint8_t> bytes = test::ReadBytes(dir.file("spring.meas"));
    // One bit in the second slot (slots are kSlotSize bytes, so this is its byte 40) is enough to
    // change the hash of the file.
    bytes[kSlotSize + 40] ^= 1;
    test::WriteBytes(dir.file("spring.meas"), bytes);
    run = VqtoolReport(dir.path(), "spring.meas spring.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("the set file changed since it was archived (another SHA-256); not imported; "
                           "'vqtool archive add SET --replace' archives it anew"),
              std::string::npos)
        << run.out;

    const std::vector<uint8_t> before = test::ReadBytes(dir.file("archive.sqlite"));
    std::vector<uint8_t> damaged = before;
    // An SQLite database starts with a 100-byte header. Overwriting just that makes the file
    // unreadable as a database while its size and the rest of its bytes stay.
    for (std::size_t i = 0; i < 100; ++i) damaged[i] = 0x5A;
    test::WriteBytes(dir.file("archive.sqlite"), damaged);
    run = VqtoolReport(dir.path(), "autumn.meas autumn.pdf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("not archived: the archive is damaged"), std::string::npos) << run.out;
    // The report must neither repair nor replace a damaged archive, so the file is compared byte
    // for byte.
    EXPECT_EQ(test::ReadBytes(dir.file("archive.sqlite")), damaged);
    EXPECT_TRUE(std::filesystem::exists(dir.file("autumn.pdf")));
}

// The codes tell a caller what kind of failure it was: 64 for wrong arguments, 1 for a valid
// request that finds nothing, 74 for a file that cannot be read and 65 for damaged data. The table
// runs before the archive is damaged, since that would change the answers.
TEST(VqtoolArchive, ArgumentsAndFailuresGiveTheirExitCodes) {
    test::ScratchDir dir;
    WriteVisit(dir.file("a.meas"), 1, 2, 400, "Farm A");
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"", 64, "no subcommand"},
        {"history 'Farm A' --figure Q", 64, "--figure takes"},
        {"customers --json --csv", 64, "exclude each other"},
        {"rebuild now", 64, "takes no arguments"},
        {"visits 'Farm Z'", 1, "no customer 'Farm Z'"},
        {"add missing.meas --customer X", 74, "cannot be read"},
    };
    for (const auto& c : cases) {
        const test::CommandRun run = Vqtool(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
    // A damaged archive: said, offered the rebuild, left as it is.
    test::WriteBytes(dir.file("archive.sqlite"), test::Bytes(std::string(8192, 'Z')));
    // A file of nothing but 'Z' has no SQLite header, so even a command that only lists customers
    // has to report the damage.
    const test::CommandRun run = Vqtool(dir.path(), "customers");
    EXPECT_EQ(run.status, 65);
    EXPECT_NE(run.out.find("damaged"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vqtool archive rebuild"), std::string::npos) << run.out;
    EXPECT_EQ(test::FileText(dir.file("archive.sqlite")), std::string(8192, 'Z'));
}

}  // namespace
}  // namespace vq
