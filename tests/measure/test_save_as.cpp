// Save-as: the name rule and the byte-for-byte slot copy, also onto the set's own file.
#include "measure/save_as.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// Slot `i`: a record with its own number, the VQ's own good byte (1, although the values would be
// rated wrong) and curve bytes that differ from slot to slot and pair to pair.
std::vector<uint8_t> Slot(int i) {
    MeasurementRecord r;
    r.number = static_cast<uint16_t>(100 + i);
    r.channel1.vacuum = static_cast<int16_t>(300 + i);
    // Non-zero device fields let the byte comparison notice a copy that rebuilds the record and
    // loses them.
    r.deviceWord2 = 0xBEEF;
    r.deviceByte = 0x5A;
    r.good = 1;
    // The cast wraps at 256, yet ten slots still differ at every k, because no multiple of 31 from
    // 31 to 279 is divisible by 256.
    return test::PackSlot(r, [i](std::size_t k) { return static_cast<uint8_t>(k * 7 + i * 31); });
}

std::vector<uint8_t> Slots(std::initializer_list<int> indexes) { return test::JoinSlots(indexes, Slot); }

std::vector<uint8_t> TenSlots() { return Slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); }

// Ten slots with 2, 5 and 9 marked; the tests rely on exactly these indexes when they save only
// the marked ones.
MeasurementSet OpenTen(const std::string& path) { return test::WriteAndOpenSet(path, TenSlots(), {2, 5, 9}); }

// A temporary is recognised by a leading dot in its name, and only directly in this folder. Test
// files must therefore not start with a dot.
bool NoTemporaryLeft(const ScratchDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().front() == '.') return false;
    return true;
}

// The extension is matched with case and anywhere in the name: "results.MEAS" gets a second one,
// "a.meas.bak" stays as it is.
TEST(SaveAs, NameGetsTheExtensionUnlessItContainsIt) {
    struct Case {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"results", "results.meas"},
        {"results.MEAS", "results.MEAS.meas"},
        {"a.meas.bak", "a.meas.bak"},
        {"/home/u/obora.meas", "/home/u/obora.meas"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveAsName(c.chosen), c.saved) << c.chosen;
}

TEST(SaveAs, MarkedSlotsAreCopiedByteForByteInSetOrder) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"));
    const std::string target = dir.file("copy.meas");

    // The flag chooses between the marked slots (true) and all slots (false).
    EXPECT_EQ(SaveSlots(set, true, target), SaveSlotsResult::Saved);
    EXPECT_EQ(ReadBytes(target), Slots({2, 5, 9}));
    EXPECT_EQ(ReadBackSlotCount(target), 3);

    // Saves ten slots over the three just written, so the target must be replaced as a whole.
    EXPECT_EQ(SaveSlots(set, false, target), SaveSlotsResult::Saved);
    EXPECT_EQ(ReadBytes(target), TenSlots());
    EXPECT_TRUE(NoTemporaryLeft(dir));
}

TEST(SaveAs, SavingOntoTheSetsOwnFileKeepsItsBytes) {
    ScratchDir dir;
    const std::string path = dir.file("own.meas");
    MeasurementSet set = OpenTen(path);

    EXPECT_EQ(SaveSlots(set, false, path), SaveSlotsResult::Saved);
    EXPECT_EQ(ReadBytes(path), TenSlots());

    // Through another spelling of the same file.
    EXPECT_EQ(SaveSlots(set, true, dir.path() + "/./own.meas"), SaveSlotsResult::Saved);
    EXPECT_EQ(ReadBytes(path), Slots({2, 5, 9}));
    // The shown set still reads the slots it shows.
    RecordSlot slot;
    // The file at this path now has three slots, so slot 7 can only come from the source the set
    // opened before the save.
    ASSERT_TRUE(ReadSlot(set, 7, slot));
    EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.end()), Slot(7));
    EXPECT_TRUE(NoTemporaryLeft(dir));
}

TEST(SaveAs, AFailedCopyLeavesTheOldTargetAndNoTemporary) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"));
    const std::string target = dir.file("old.meas");
    // One slot, different in length from anything the failing save could write.
    WriteBytes(target, Slots({4}));

    set.count = 11;  // one slot more than the file holds
    EXPECT_EQ(SaveSlots(set, false, target), SaveSlotsResult::ReadFailed);
    EXPECT_EQ(ReadBytes(target), Slots({4}));
    EXPECT_EQ(ReadBackSlotCount(target), 1);
    EXPECT_TRUE(NoTemporaryLeft(dir));

    // The count is still 11, so CannotCreate also shows that a target that cannot be created is
    // reported before the unreadable slot.
    EXPECT_EQ(SaveSlots(set, false, dir.file("no-folder/x.meas")), SaveSlotsResult::CannotCreate);
}

TEST(SaveAs, ReplacingAFileKeepsItsMode) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"));
    const std::string target = dir.file("shared.meas");
    WriteBytes(target, Slots({4}));
    // Others may read but the group may not, a mode that a newly created file would hardly get
    // from a usual umask.
    std::filesystem::permissions(target, std::filesystem::perms(0604));
    ASSERT_EQ(SaveSlots(set, true, target), SaveSlotsResult::Saved);
    EXPECT_EQ(ReadBytes(target), Slots({2, 5, 9}));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0604));
}

// 255 bytes is the usual limit for one file name on Linux, so a temporary name made by lengthening
// the target's name would not fit here.
TEST(SaveAs, NamesOf248To255CharactersAreSaved) {
    ScratchDir dir;
    MeasurementSet set = OpenTen(dir.file("source.meas"));
    for (std::size_t length : {248u, 251u, 255u}) {
        SCOPED_TRACE(length);
        // The extension takes 5 of the characters: length 248 means 243 times x.
        const std::string target = dir.file(std::string(length - 5, 'x') + ".meas");
        ASSERT_EQ(SaveSlots(set, false, target), SaveSlotsResult::Saved);
        EXPECT_EQ(ReadBackSlotCount(target), 10);
        std::filesystem::remove(target);
    }
    EXPECT_TRUE(NoTemporaryLeft(dir));
}

TEST(SaveAs, ALiveResultWritesNoFile) {
    ScratchDir dir;
    MeasurementSet live;
    // A record held only in memory, with no source file to copy slot bytes from.
    live.records.resize(1);
    live.count = 1;
    live.marked = {1};
    const std::string target = dir.file("live.meas");
    EXPECT_EQ(SaveSlots(live, false, target), SaveSlotsResult::NoSourceFile);
    EXPECT_FALSE(std::filesystem::exists(target));
    // Both a missing file and a folder give -1, which cannot be mistaken for a slot count.
    EXPECT_EQ(ReadBackSlotCount(target), -1);
    EXPECT_EQ(ReadBackSlotCount(dir.path()), -1);
}

}  // namespace
}  // namespace vq
