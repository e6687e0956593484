// Reading measurement-set files, curve and slot access, the rating of a read set and the naming of
// the next set file.
#include "measure/set_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// A slot whose record carries `number` and `good` and whose curve samples tell slot and pair apart.
std::vector<uint8_t> MakeSlot(uint16_t number, uint8_t good, bool passes = true) {
    // Fields not set here keep the defaults of MeasurementRecord, so the tests compare only what
    // is set below or the whole slot as bytes.
    MeasurementRecord r;
    r.number = number;
    r.day = 17;
    // Both channels get the same values, so a failing slot fails on each of them. With default
    // WorkingValues a vacuum of 500 passes the rating and 600 does not, the other values being
    // equal.
    for (ChannelValues* c : {&r.channel1, &r.channel2}) {
        c->phaseB = 500;
        c->phaseD = 300;
        c->phaseAB = 650;
        c->vacuum = passes ? 500 : 600;
    }
    r.rate = 600;
    r.good = good;
    // The vector starts out zeroed, so bytes that neither the record nor the curve covers are the
    // same in each slot.
    std::vector<uint8_t> slot(kSlotSize);
    PackRecord(r, slot.data());
    for (std::size_t k = 0; k < kCurvePairs; ++k) {
        // The value tells where a sample came from: slot 4, pair 250 gives 4250 on channel 1 and
        // 0x8000 + 4250 on channel 2. The cast keeps the low 16 bits, so large slot numbers wrap.
        const uint16_t c1 = static_cast<uint16_t>(number * 1000 + k);
        const uint16_t c2 = static_cast<uint16_t>(0x8000 + number * 1000 + k);
        // A pair takes four bytes, channel 1 before channel 2 and the low byte first: 4000 is
        // 0x0FA0 and is stored as A0 0F.
        uint8_t* p = slot.data() + kCurveOffset + 4 * k;
        p[0] = c1 & 0xFF;
        p[1] = c1 >> 8;
        p[2] = c2 & 0xFF;
        p[3] = c2 >> 8;
    }
    return slot;
}

// Joins the parts without padding, so slot i starts at i * kSlotSize, as in a set file.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The 100 bytes at the end are less than a slot and add no record, nor do they make the read fail.
// A freshly read set has one mark per record, all 0.
TEST(SetFile, ReadsEveryWholeSlotAndIgnoresATrailingPart) {
    ScratchDir dir;
    const std::string path = dir.file("VQ (  1).meas");
    WriteBytes(path, Concat({MakeSlot(7, 1), MakeSlot(8, 0), MakeSlot(9, 1), std::vector<uint8_t>(100, 0xEE)}));

    std::optional<MeasurementSet> set = ReadSetFile(path);
    // An assertion rather than an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(set);
    EXPECT_EQ(set->count, 3);
    ASSERT_EQ(set->records.size(), 3u);
    EXPECT_EQ(set->records[0].number, 7);
    EXPECT_EQ(set->records[1].number, 8);
    EXPECT_EQ(set->records[1].good, 0);
    EXPECT_EQ(set->records[2].number, 9);
    EXPECT_EQ(set->records[2].day, 17);
    EXPECT_EQ(set->marked, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(set->markedCount(), 0);
    EXPECT_EQ(set->sourcePath, path);
    EXPECT_TRUE(set->sourceFile.isOpen());
}

// A file that opens but holds no whole slot gives a set with count 0, not an empty optional; that
// is kept for files that cannot be read as a set. The sizes cover nothing at all, one byte and one
// byte less than a slot. Index 0 is then already out of range for ReadCurve.
TEST(SetFile, FilesWithoutAWholeSlotReadAsEmptySets) {
    ScratchDir dir;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kSlotSize - 1}) {
        WriteBytes(dir.file("short.meas"), std::vector<uint8_t>(size, 0x11));
        std::optional<MeasurementSet> set = ReadSetFile(dir.file("short.meas"));
        ASSERT_TRUE(set) << size;
        EXPECT_EQ(set->count, 0) << size;
        EXPECT_TRUE(set->records.empty()) << size;
        PulsationCurve curve;
        uint16_t number = 0;
        EXPECT_FALSE(ReadCurve(*set, 0, curve, number)) << size;
    }
}

TEST(SetFile, UnopenableFileFails) {
    ScratchDir dir;
    EXPECT_FALSE(ReadSetFile(dir.file("missing.meas")));
    EXPECT_FALSE(ReadSetFile(dir.path()));
    // A FIFO is no set file: refused at once, as one that cannot be opened, not waited on.
    const std::string fifo = dir.file("fifo.meas");
    test::MakeFifo(fifo);
    // Starts as true so that the false expected below can only come from ReadSetFile having run
    // and refused the FIFO.
    bool read = true;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { read = ReadSetFile(fifo).has_value(); }));
    EXPECT_FALSE(read);
}

// What stands in a set's place is named: a folder, a file larger than any set, no file at all;
// vqtool show says the same in words.
TEST(SetFile, WhatIsNoSetIsNamed) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder.meas").c_str(), 0755), 0);
    WriteBytes(dir.file("huge.meas"), {});
    // Truncate extends the empty file to the wanted length without writing data, so the test needs
    // no real space. One slot over the limit is too large, while a file of exactly kMaxSetFileSize
    // is still well formed.
    ASSERT_EQ(::truncate(dir.file("huge.meas").c_str(), static_cast<off_t>(kMaxSetFileSize + kSlotSize)), 0);
    WriteBytes(dir.file("largest.meas"), {});
    ASSERT_EQ(::truncate(dir.file("largest.meas").c_str(), static_cast<off_t>(kMaxSetFileSize)), 0);
    struct Case {
        const char* name;
        SetFileCheck check;
        FileProblem problem;
        const char* said;  // by vqtool show
        int status;
    } cases[] = {
        {"folder.meas", SetFileCheck::CannotOpen, FileProblem::Folder, "it is a folder, not a file", 74},
        {"missing.meas", SetFileCheck::CannotOpen, FileProblem::Missing, "there is no such file", 74},
        {"huge.meas", SetFileCheck::TooLarge, FileProblem::TooLarge, "are more than a set can hold (131072 results", 65},
        {"largest.meas", SetFileCheck::WellFormed, FileProblem::None, nullptr, 0},
    };
    const std::string vqtool = std::string(VQ_BINARY_DIR) + "/tools/vqtool";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetFileVerdict verdict = CheckSetFile(dir.file(c.name));
        EXPECT_EQ(verdict.check, c.check);
        EXPECT_EQ(verdict.problem, c.problem);
        // CheckSetFile and ReadSetFile must agree: a set is read exactly when the verdict is
        // WellFormed.
        EXPECT_EQ(ReadSetFile(dir.file(c.name)).has_value(), c.check == SetFileCheck::WellFormed);
        // The well-formed file has no message to look for, so the tool is not run on it.
        if (!c.said) continue;
        const test::CommandRun run = test::Shell("'" + vqtool + "' --workdir '" + dir.path() + "' show '" + c.name + "'");
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // The tool has to name the actual problem; the system's general error text would not tell
        // a folder from a missing file.
        EXPECT_EQ(run.out.find("Input/output error"), std::string::npos) << run.out;
    }
}

// The two slots carry a good byte opposite to what the rating finds, so both must change: the
// first from 1 to 0, the second from 0 to 1. RateSet returns 2, the number of records rated,
// although just one of them passes.
TEST(SetFile, RatingChangesOnlyTheCopyInMemory) {
    ScratchDir dir;
    const std::string path = dir.file("set.meas");
    const auto bytes = Concat({MakeSlot(1, 1, false), MakeSlot(2, 0, true)});
    WriteBytes(path, bytes);

    std::optional<MeasurementSet> set = ReadSetFile(path);
    ASSERT_TRUE(set);
    EXPECT_EQ(RateSet(*set, WorkingValues{}), 2);
    EXPECT_EQ(set->records[0].good, 0);
    EXPECT_EQ(set->records[1].good, 1);
    EXPECT_EQ(set->records[0].number, 1);
    // The file must stay byte for byte as written, since the rating belongs to the set in memory
    // only.
    EXPECT_EQ(ReadBytes(path), bytes);

    RecordSlot slot;
    // ReadSlot goes to the file, so it returns the slot as it was before the rating, while
    // records[0] already says 0.
    ASSERT_TRUE(ReadSlot(*set, 0, slot));
    EXPECT_EQ(slot[47], 1) << "the slot keeps the VQ's own good byte";
    EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.end()), std::vector<uint8_t>(bytes.begin(), bytes.begin() + kSlotSize));
}

TEST(SetFile, CurvesComeFromTheOpenFile) {
    ScratchDir dir;
    const std::string path = dir.file("set.meas");
    WriteBytes(path, Concat({MakeSlot(3, 1), MakeSlot(4, 1), MakeSlot(5, 1)}));
    std::optional<MeasurementSet> set = ReadSetFile(path);
    ASSERT_TRUE(set);
    set->records[1].number = 999;  // the label's number is read from the file, not from memory
    std::filesystem::remove(path);  // the kept-open file still reads

    PulsationCurve curve;
    uint16_t number = 0;
    ASSERT_TRUE(ReadCurve(*set, 1, curve, number));
    EXPECT_EQ(number, 4);
    EXPECT_EQ(curve.channel1[0], 4000);
    EXPECT_EQ(curve.channel1[499], 4499);
    EXPECT_EQ(curve.channel2[0], 0x8000 + 4000);
    EXPECT_EQ(curve.channel2[499], 0x8000 + 4499);

    // With three slots the valid indexes are 0 to 2; both the count itself and a negative index
    // are refused.
    EXPECT_FALSE(ReadCurve(*set, 3, curve, number));
    EXPECT_FALSE(ReadCurve(*set, -1, curve, number));

    // Releasing empties the records and closes the file. As the path is already removed, the
    // curves cannot be reached after this.
    set->release();
    EXPECT_EQ(set->count, 0);
    EXPECT_TRUE(set->records.empty());
    EXPECT_FALSE(set->sourceFile.isOpen());
    EXPECT_FALSE(ReadCurve(*set, 0, curve, number));
}

// Index 0 is within the count here, so the refusal comes from the missing source file and not from
// the range check. Marks work without a file.
TEST(SetFile, LiveSetWithoutFileHasNoCurve) {
    MeasurementSet live;
    live.records.push_back(MeasurementRecord{});
    live.count = 1;
    live.marked = {1};
    EXPECT_EQ(live.markedCount(), 1);
    PulsationCurve curve;
    uint16_t number = 0;
    EXPECT_FALSE(ReadCurve(live, 0, curve, number));
    RecordSlot slot;
    EXPECT_FALSE(ReadSlot(live, 0, slot));
}

TEST(SetFile, SlotSplitsIntoRecordAndCurve) {
    const auto bytes = MakeSlot(12, 1);
    RecordSlot slot;
    // Copies the whole slot, so RecordSlot must hold as many bytes as MakeSlot returns, which is
    // kSlotSize.
    std::copy(bytes.begin(), bytes.end(), slot.begin());
    EXPECT_EQ(SlotRecord(slot).number, 12);
    EXPECT_EQ(SlotRecord(slot).channel2.vacuum, 500);
    const PulsationCurve curve = SlotCurve(slot);
    EXPECT_EQ(curve.channel1[250], 12250);
    EXPECT_EQ(curve.channel2[250], 0x8000 + 12250);
}

// The count of 102400 does not fit in 16 bits, so indexes and counts need a wider type than the
// record's own number. The file size also puts the last slot far from the start, which tests the
// offset calculation.
TEST(SetFile, ReadsAFileOf200Megabytes) {
    ScratchDir dir;
    const std::string path = dir.file("big.meas");
    constexpr off_t kSize = 200 * 1024 * 1024;  // 102400 slots, a sparse file
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length only; the unwritten part reads as zeros, which is why record 0 has the
    // number 0.
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    // Only the last slot gets data. It is written at the file size less one slot, the place of
    // index 102399.
    const auto last = MakeSlot(0xBEEF, 1);
    ASSERT_EQ(::pwrite(fd, last.data(), last.size(), kSize - static_cast<off_t>(kSlotSize)),
              static_cast<ssize_t>(kSlotSize));
    ::close(fd);

    std::optional<MeasurementSet> set = ReadSetFile(path);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->count, 102400);
    EXPECT_EQ(set->records[0].number, 0);
    EXPECT_EQ(set->records[102399].number, 0xBEEF);
    PulsationCurve curve;
    uint16_t number = 0;
    ASSERT_TRUE(ReadCurve(*set, 102399, curve, number));
    EXPECT_EQ(number, 0xBEEF);
    // The sample wraps at 16 bits: 48879 * 1000 + 1 is 48879001, which leaves 54681. The cast here
    // must match the one in MakeSlot.
    EXPECT_EQ(curve.channel1[1], static_cast<uint16_t>(0xBEEF * 1000 + 1));
}

// Numbering starts after the count of matching files, not at the first gap. Two names match, so 3
// is tried first, found taken, and 4 is used; the free number 2 is passed over. The .csv file and
// the name starting with X belong to no set of this device.
TEST(NextSetFileName, SkipsTakenNamesAfterCounting) {
    ScratchDir dir;
    WriteBytes(dir.file("VQ (  1).meas"), {});
    WriteBytes(dir.file("VQ (  3).meas"), {});
    WriteBytes(dir.file("VQ (  1).csv"), {});
    WriteBytes(dir.file("XVQ (  2).meas"), {});
    EXPECT_EQ(NextSetFileName("VQ", dir.path()), "VQ (  4).meas");
}

// The number is padded with blanks to three characters and simply grows wider beyond 999.
TEST(NextSetFileName, PadsToThreeCharacters) {
    ScratchDir dir;
    EXPECT_EQ(NextSetFileName("VQ", dir.path()), "VQ (  1).meas");
    for (int n = 1; n <= 11; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "VQ (%3d).meas", n);
        WriteBytes(dir.file(name), {});
    }
    EXPECT_EQ(NextSetFileName("VQ", dir.path()), "VQ ( 12).meas");
    // Goes on from the files of the first loop, so that all numbers from 1 to 999 are taken.
    for (int n = 12; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "VQ (%3d).meas", n);
        WriteBytes(dir.file(name), {});
    }
    EXPECT_EQ(NextSetFileName("VQ", dir.path()), "VQ (1000).meas");
}

TEST(NextSetFileName, ComparesTheDeviceNameLiterally) {
    ScratchDir dir;
    // These would match a glob "VQ[1]*" built from the name, but not the literal name.
    WriteBytes(dir.file("VQ1 (  1).meas"), {});
    // Neither file begins with the literal name, so the count stays 0 and the first number is 1.
    WriteBytes(dir.file("VQ1x.meas"), {});
    EXPECT_EQ(NextSetFileName("VQ[1]*", dir.path()), "VQ[1]* (  1).meas");
    WriteBytes(dir.file("VQ[1]*.meas"), {});  // matches the pattern, follows no rule
    // The file without a number still counts, since it begins with the name and ends in .meas.
    // That makes the next number 2 although number 1 was never used.
    EXPECT_EQ(NextSetFileName("VQ[1]*", dir.path()), "VQ[1]* (  2).meas");
}

// The slash of the device name becomes an underscore while the dots stay, so the name can no
// longer lead out of the folder.
TEST(NextSetFileName, KeepsTheFileInsideTheFolder) {
    ScratchDir dir;
    EXPECT_EQ(NextSetFileName("../VQ", dir.path()), ".._VQ (  1).meas");
}

// A path that is not a folder cannot be listed, so the caller gets an empty string and must check
// for it before writing.
TEST(NextSetFileName, FolderThatIsAFileGivesNoName) {
    ScratchDir dir;
    WriteBytes(dir.file("plain"), {1});
    EXPECT_EQ(NextSetFileName("VQ", dir.file("plain")), "");
}

TEST(NextSetFileName, DefaultsToTheWorkingDirectory) {
    ScratchDir dir;
    // Has to live until the call below, because both the relative path of WriteBytes and the
    // default folder depend on the working directory.
    test::WorkingDir here(dir.path());
    WriteBytes("VQ 7 (  1).meas", {});
    EXPECT_EQ(NextSetFileName("VQ 7"), "VQ 7 (  2).meas");
}

}  // namespace
}  // namespace vq
