// The record's byte layout, the rating rule and the criteria file.
#include "measure/record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>

#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// Every field distinct, several negative, so a swapped or mis-sized field shows.
MeasurementRecord SampleRecord() {
    MeasurementRecord r;
    r.number = 0xABCD;
    r.second = 1;
    r.minute = 2;
    r.hour = 3;
    r.day = 4;
    r.month = 5;
    r.year = 6;
    // The two bytes of each value differ, so a swapped byte order shows as well as a swapped
    // field.
    r.channel1 = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E};
    // Negative values test the sign: -300 is 0xFED4 and is stored as D4 FE.
    r.channel2 = {-1, -2, 0x1112, 0x1314, 0x1516, 0x1718, -300};
    r.rate = 0x1A1B;
    r.limping = -5;
    r.deviceWord1 = 0xC1C2;
    r.deviceWord2 = 0xC3C4;
    r.deviceWord3 = 0xC5C6;
    r.deviceByte = 0xC7;
    r.good = 1;
    return r;
}

// Written out by hand, not made by PackRecord, so that packing and unpacking are each checked
// against a fixed layout and cannot share the same mistake unseen.
const uint8_t kSampleBytes[kRecordSize] = {
    0xCD, 0xAB, 1, 2, 3, 4, 5, 6,                                                     // number, time
    0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D,  // channel 1
    0xFF, 0xFF, 0xFE, 0xFF, 0x12, 0x11, 0x14, 0x13, 0x16, 0x15, 0x18, 0x17, 0xD4, 0xFE,  // channel 2
    0x1B, 0x1A, 0xFB, 0xFF,                                                           // rate, limping
    0xC2, 0xC1, 0xC4, 0xC3, 0xC6, 0xC5, 0xC7, 0x01};                                  // device, good

TEST(Record, PacksFieldByFieldLittleEndian) {
    uint8_t out[kRecordSize] = {};
    PackRecord(SampleRecord(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + kRecordSize), std::vector<uint8_t>(kSampleBytes, kSampleBytes + kRecordSize));
}

TEST(Record, UnpacksTheSameBytesBack) {
    const MeasurementRecord r = UnpackRecord(kSampleBytes);
    EXPECT_EQ(r.number, 0xABCD);
    EXPECT_EQ(r.year, 6);
    EXPECT_EQ(r.channel1.phaseA, 0x0102);
    EXPECT_EQ(r.channel1.vacuum, 0x0D0E);
    // FF FF has to come back as -1, not 65535, so these fields must be read as signed 16-bit
    // values.
    EXPECT_EQ(r.channel2.phaseA, -1);
    EXPECT_EQ(r.channel2.phaseB, -2);
    EXPECT_EQ(r.channel2.vacuum, -300);
    EXPECT_EQ(r.rate, 0x1A1B);
    EXPECT_EQ(r.limping, -5);
    EXPECT_EQ(r.deviceWord3, 0xC5C6);
    EXPECT_EQ(r.deviceByte, 0xC7);
    EXPECT_EQ(r.good, 1);
    // Packing again covers the fields not checked one by one above, such as the time and the
    // middle phases: a value lost in unpacking would change the bytes.
    uint8_t again[kRecordSize];
    PackRecord(r, again);
    EXPECT_EQ(std::vector<uint8_t>(again, again + kRecordSize),
              std::vector<uint8_t>(kSampleBytes, kSampleBytes + kRecordSize));
}

// A record that passes every check against the default working values.
MeasurementRecord GoodRecord() { return test::BothChannels({100, 500, 100, 300, 650, 400, 500}, 600, 10); }

TEST(Rating, InclusiveLimitsOfEveryCheck) {
    struct Case {
        // Printed when a case fails, as the change itself is a function and cannot be shown.
        const char* what;
        std::function<void(MeasurementRecord&)> change;
        bool good;
    };
    // Values are in tenths. Most limits are tested in pairs, on the limit and one step past it:
    // with a working vacuum of 500, 520 and 480 pass while 521 and 479 fail. Limits are tried on
    // one channel at a time, so a check that looks at only one channel is noticed. Limping has an
    // upper limit only, so even -32768 passes.
    const Case cases[] = {
        {"unchanged", [](MeasurementRecord&) {}, true},
        {"channel 2 vacuum +20", [](MeasurementRecord& r) { r.channel2.vacuum = 520; }, true},
        {"channel 2 vacuum +21", [](MeasurementRecord& r) { r.channel2.vacuum = 521; }, false},
        {"channel 1 vacuum -20", [](MeasurementRecord& r) { r.channel1.vacuum = 480; }, true},
        {"channel 1 vacuum -21", [](MeasurementRecord& r) { r.channel1.vacuum = 479; }, false},
        {"channel 1 A+B +50", [](MeasurementRecord& r) { r.channel1.phaseAB = 700; }, true},
        {"channel 2 A+B -51", [](MeasurementRecord& r) { r.channel2.phaseAB = 599; }, false},
        {"channel 1 B 300", [](MeasurementRecord& r) { r.channel1.phaseB = 300; }, true},
        {"channel 1 B 299", [](MeasurementRecord& r) { r.channel1.phaseB = 299; }, false},
        {"channel 2 B 299", [](MeasurementRecord& r) { r.channel2.phaseB = 299; }, false},
        {"channel 2 D 150", [](MeasurementRecord& r) { r.channel2.phaseD = 150; }, true},
        {"channel 2 D 149", [](MeasurementRecord& r) { r.channel2.phaseD = 149; }, false},
        {"channel 1 D negative", [](MeasurementRecord& r) { r.channel1.phaseD = -150; }, false},
        {"rate +30", [](MeasurementRecord& r) { r.rate = 630; }, true},
        {"rate -31", [](MeasurementRecord& r) { r.rate = 569; }, false},
        {"limping 50", [](MeasurementRecord& r) { r.limping = 50; }, true},
        {"limping 51", [](MeasurementRecord& r) { r.limping = 51; }, false},
        {"limping negative", [](MeasurementRecord& r) { r.limping = -32768; }, true},
        {"vacuum far negative", [](MeasurementRecord& r) { r.channel1.vacuum = -32768; }, false},
        {"A, C, C+D, device fields", [](MeasurementRecord& r) {
             // These fields take no part in the rating. Extreme values in all of them at once must
             // leave a good record good.
             r.channel1.phaseA = r.channel2.phaseA = -32768;
             r.channel1.phaseC = r.channel2.phaseC = 32767;
             r.channel1.phaseCD = r.channel2.phaseCD = -1;
             r.deviceWord1 = r.deviceWord2 = r.deviceWord3 = 0xFFFF;
             r.deviceByte = 0xFF;
             r.number = 40000;
         }, true},
    };
    const WorkingValues wv;  // 500 / 650 / 600
    for (const Case& c : cases) {
        // Each case starts from a fresh good record, so exactly one change decides the result.
        MeasurementRecord r = GoodRecord();
        c.change(r);
        EXPECT_EQ(RateRecord(r, wv), c.good) << c.what;
    }
}

TEST(Rating, UsesTheWorkingValuesAsStored) {
    MeasurementRecord r = GoodRecord();
    // Against the defaults the vacuum is 80 too low and the rate 600 too high, so the first rating
    // fails.
    r.channel1.vacuum = r.channel2.vacuum = 420;
    r.rate = 1200;
    EXPECT_FALSE(RateRecord(r, WorkingValues{}));
    // Both values lie exactly on their limits here: 420 is 400 + 20 and 1200 is 1230 - 30. With
    // 1231 the rate is 31 off and the record fails.
    EXPECT_TRUE(RateRecord(r, WorkingValues{400, 650, 1230}));
    EXPECT_FALSE(RateRecord(r, WorkingValues{400, 650, 1231}));
}

TEST(Rating, ExtremeWorkingValuesRateWrong) {
    // The criteria file is taken without a range check: any 32-bit value must still rate.
    struct Case {
        const char* what;
        WorkingValues wv;
        int16_t vacuum;
    };
    // Each difference here lies far outside the tolerance, and some do not fit in 32 bits: -1000 -
    // 2147483000 is below INT32_MIN, and 0 - INT32_MIN is one more than INT32_MAX. Wrapped to 32
    // bits, that last one is INT32_MIN again, whose absolute value may stay negative and so pass a
    // "not above 20" check. The difference needs a wider type.
    const Case cases[] = {
        {"vacuum near the top, value negative", {2147483000, 650, 600}, -1000},
        {"vacuum at the bottom, value 0", {INT32_MIN, 650, 600}, 0},
        {"vacuum at the bottom, value positive", {INT32_MIN, 650, 600}, 500},
        {"A+B at the bottom", {500, INT32_MIN, 600}, 500},
        {"rate at the bottom", {500, 650, INT32_MIN}, 500},
    };
    for (const Case& c : cases) {
        MeasurementRecord r = GoodRecord();
        // Both channels get the value, so neither can fail for another reason than the case names.
        r.channel1.vacuum = r.channel2.vacuum = c.vacuum;
        EXPECT_FALSE(RateRecord(r, c.wv)) << c.what;
    }
}

TEST(Criteria, MissingFileIsCreatedWithTheDefaultsInFileOrder) {
    ScratchDir dir;
    // Starting values that are no defaults show that the call really sets all three.
    WorkingValues wv{1, 2, 3};
    LoadCriteria(wv, dir.file("kryteria"));
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(wv.AB_work, 650);
    EXPECT_EQ(wv.R_work, 600);
    // Three 32-bit integers, lowest byte first, in the order vacuum, A+B, rate: F4 01 is 0x01F4,
    // or 500, then 0x028A is 650 and 0x0258 is 600.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")),
              (std::vector<uint8_t>{0xF4, 0x01, 0, 0, 0x8A, 0x02, 0, 0, 0x58, 0x02, 0, 0}));
}

TEST(Criteria, ReadOnlyUseGivesTheDefaultsWithoutMakingTheFile) {
    ScratchDir dir;
    WorkingValues wv{1, 2, 3};
    // Unlike LoadCriteria, which writes a missing file, ReadCriteria only fills in the values and
    // leaves the folder as it was.
    ReadCriteria(wv, dir.file("kryteria"));
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(wv.AB_work, 650);
    EXPECT_EQ(wv.R_work, 600);
    EXPECT_FALSE(std::filesystem::exists(dir.file("kryteria")));
    SaveCriteria(WorkingValues{510, 640, 590}, dir.file("kryteria"));
    // Once a file exists its values win over the defaults.
    ReadCriteria(wv, dir.file("kryteria"));
    EXPECT_EQ(wv.V_work, 510);
}

TEST(Criteria, FifoOrFolderInPlaceOfTheFileGivesTheDefaultsWithoutWaiting) {
    ScratchDir dir;
    const std::string fifo = dir.file("kryteria");
    // A plain open of a FIFO for reading waits until some process opens the other end, which would
    // hang the program at this point.
    test::MakeFifo(fifo);
    WorkingValues wv{1, 2, 3};
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { LoadCriteria(wv, fifo); }));
    EXPECT_EQ(wv.V_work, 500);
    EXPECT_EQ(wv.R_work, 600);
    // Set to true first, so that the false checked below can only come from SaveCriteria.
    bool saved = true;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { saved = SaveCriteria(wv, fifo); }));
    EXPECT_FALSE(saved);  // never written through
    // The FIFO is also not replaced by a regular file; the save leaves the name as it found it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // Reset, because the FIFO case has already put the defaults in and would hide a call that does
    // nothing for a folder.
    wv = WorkingValues{1, 2, 3};
    LoadCriteria(wv, dir.path());
    EXPECT_EQ(wv.AB_work, 650);
}

TEST(Criteria, DefaultNameIsInTheWorkingDirectory) {
    ScratchDir dir;
    // The default name is relative, so without this the file would be made in whatever folder the
    // tests are started from.
    test::WorkingDir here(dir.path());
    WorkingValues wv;
    LoadCriteria(wv);
    // Twelve bytes are three values of four bytes each.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")).size(), 12u);
}

TEST(Criteria, StoredValuesAreTakenWithoutRangeCheck) {
    ScratchDir dir;
    // Read as signed integers, lowest byte first: four FF bytes are -1, 10 27 is 0x2710, or 10000,
    // and a last byte of 80 alone gives INT32_MIN. The rating has to cope with such values, as
    // nothing is clamped here.
    WriteBytes(dir.file("kryteria"), {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x27, 0, 0, 0, 0, 0, 0x80});
    WorkingValues wv;
    LoadCriteria(wv, dir.file("kryteria"));
    EXPECT_EQ(wv.V_work, -1);
    EXPECT_EQ(wv.AB_work, 10000);
    EXPECT_EQ(wv.R_work, INT32_MIN);
}

TEST(Criteria, ShortFileReplacesOnlyWhatItHolds) {
    ScratchDir dir;
    const std::string path = dir.file("kryteria");
    // None of these is a default, so a value that was kept can be told from one that was reset.
    WorkingValues wv{510, 660, 610};

    // An empty file is not a missing one: it holds no values, so all three stay as they were and
    // no defaults are written.
    WriteBytes(path, {});
    LoadCriteria(wv, path);
    EXPECT_EQ(wv.V_work, 510);
    EXPECT_EQ(wv.AB_work, 660);
    EXPECT_EQ(wv.R_work, 610);
    EXPECT_TRUE(ReadBytes(path).empty()) << "an existing file is not rewritten";

    WriteBytes(path, {0xBC, 0x02, 0, 0});  // 700
    LoadCriteria(wv, path);
    EXPECT_EQ(wv.V_work, 700);
    EXPECT_EQ(wv.AB_work, 660);
    EXPECT_EQ(wv.R_work, 610);

    // Two bytes of A+B: its low half comes from the file, its high half stays.
    WriteBytes(path, {0xBC, 0x02, 0, 0, 0x34, 0x12});
    // The high half must not be zero. Starting from plain 660, a high half that was wrongly
    // cleared would look the same as one that was kept.
    wv = WorkingValues{510, 0x00AB0294, 610};
    LoadCriteria(wv, path);
    EXPECT_EQ(wv.AB_work, 0x00AB1234);
    EXPECT_EQ(wv.R_work, 610);
}

TEST(Criteria, SaveThenLoadRoundTripsAndFailureIsReported) {
    ScratchDir dir;
    const WorkingValues saved{550, 600, 1200};
    ASSERT_TRUE(SaveCriteria(saved, dir.file("kryteria")));
    // The bytes are checked before loading, since a save and a load that shared a wrong order
    // would still agree with each other. 550 is 0x0226, 600 is 0x0258 and 1200 is 0x04B0.
    EXPECT_EQ(ReadBytes(dir.file("kryteria")),
              (std::vector<uint8_t>{0x26, 0x02, 0, 0, 0x58, 0x02, 0, 0, 0xB0, 0x04, 0, 0}));
    WorkingValues loaded;
    LoadCriteria(loaded, dir.file("kryteria"));
    EXPECT_EQ(loaded.V_work, 550);
    EXPECT_EQ(loaded.AB_work, 600);
    EXPECT_EQ(loaded.R_work, 1200);

    // A missing folder is not created; the caller learns of the failure from the return value
    // alone.
    EXPECT_FALSE(SaveCriteria(saved, dir.file("no-such-folder/kryteria")));
}

}  // namespace
}  // namespace vq
