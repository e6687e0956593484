// The simulated VQ's generated memory: plausible results with varied ratings and curves whose
// shape agrees with the phase values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "measure/record.h"
#include "measure/set_file.h"
#include "sim/generator.h"
#include "sim/simulator.h"

namespace vq::sim {
namespace {

// Checks generated results by working out again whatever can be derived from them: phase sums,
// limping, the verdict and the shape of the curves. The first test reads the slots through a
// VqDevice, the others call GenerateSlot directly with a seed and an index, and no link is
// involved. SlotRecord and SlotCurve unpack the same slot, which lets the curve be held against
// its own record. Verdicts are judged with default WorkingValues.
TEST(SimGenerator, ResultsArePlausibleAndSomeFailALimit) {
    const WorkingValues wv;
    int good = 0;
    for (unsigned seed : {1u, 2u, 12345u}) {
        SCOPED_TRACE(seed);
        SimConfig config;
        config.storedCount = 62;
        config.seed = seed;
        VqDevice device(config);
        // Below any possible time, so the first result passes the strict comparison.
        int previousTime = -1;
        good = 0;
        for (int i = 0; i < kMaxStoredResults; ++i) {
            SCOPED_TRACE(i);
            const RecordSlot slot = device.slot(i);
            const MeasurementRecord r = SlotRecord(slot);
            EXPECT_EQ(r.number, i + 1);
            for (const ChannelValues* c : {&r.channel1, &r.channel2}) {
                // Phases are thousandths of one cycle, so they must add up to exactly 1000, with
                // no rounding remainder.
                EXPECT_EQ(c->phaseA + c->phaseB + c->phaseC + c->phaseD, 1000);
                EXPECT_EQ(c->phaseAB, c->phaseA + c->phaseB);
                EXPECT_EQ(c->phaseCD, c->phaseC + c->phaseD);
                EXPECT_GE(c->vacuum, 470);
                EXPECT_LE(c->vacuum, 530);
                EXPECT_GT(c->phaseA, 0);
                EXPECT_GT(c->phaseC, 0);
            }
            EXPECT_NEAR(r.rate, 600, 50);
            EXPECT_GE(r.limping, 0);
            EXPECT_LE(r.limping, 60);
            EXPECT_EQ(r.limping, std::abs(r.channel1.phaseAB - r.channel2.phaseAB));
            // Month and year are left out, so the comparison needs the results of one seed to lie
            // within one month.
            const int t = r.day * 86400 + r.hour * 3600 + r.minute * 60 + r.second;
            EXPECT_GT(t, previousTime) << "time stamps follow each other";
            previousTime = t;
            EXPECT_EQ(r.good, RateRecord(r, wv) ? 1 : 0) << "the VQ's own verdict";
            good += RateRecord(r, wv) ? 1 : 0;
        }
        EXPECT_LT(good, kMaxStoredResults) << "some results fail";
        EXPECT_GT(good, kMaxStoredResults / 2) << "most results pass";
    }
    // The same seed gives the same memory; another seed another.
    EXPECT_EQ(GenerateSlot(5, 7), GenerateSlot(5, 7));
    EXPECT_NE(GenerateSlot(5, 7), GenerateSlot(6, 7));
}

TEST(SimGenerator, EachFailingResultFailsExactlyOneKindOfCheck) {
    const WorkingValues wv;
    // The failing results sit at every fourth index from 3 on: 3, 7 and so on up to 59, which
    // makes 15 of 62 for each seed.
    for (unsigned seed : {1u, 2u, 99u, 4242u})
    for (int i = 3; i < kMaxStoredResults; i += 4) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " result " << i);
        const MeasurementRecord r = SlotRecord(GenerateSlot(seed, i));
        int failures = 0;
        for (const ChannelValues* c : {&r.channel1, &r.channel2}) {
            // Each negated check adds 1 when it fails. Two channels give eight checks, rate and
            // limping two more, and exactly one of the ten may fail, so a phase pushed past its
            // limit must not drag phaseAB or the limping with it.
            failures += !VacuumPasses(c->vacuum, wv) + !PhaseABPasses(c->phaseAB, wv) +
                        !PhaseBPasses(c->phaseB) + !PhaseDPasses(c->phaseD);
        }
        failures += !RatePasses(r.rate, wv) + !LimpingPasses(r.limping);
        EXPECT_EQ(failures, 1);
    }
}

TEST(SimGenerator, CurvesFollowThePhases) {
    for (int i = 0; i < kMaxStoredResults; ++i) {
        SCOPED_TRACE(i);
        const RecordSlot slot = GenerateSlot(1, i);
        const MeasurementRecord r = SlotRecord(slot);
        const PulsationCurve curve = SlotCurve(slot);
        for (int ch = 0; ch < 2; ++ch) {
            const ChannelValues& c = ch == 0 ? r.channel1 : r.channel2;
            const auto& s = ch == 0 ? curve.channel1 : curve.channel2;
            // Sample indexes where the phases meet: A runs from b[0] up to b[1], B to b[2], C to
            // b[3] and D to b[4].
            int b[5];
            PhaseBoundaries(c, b);
            // The top level of the curve, which is the record's vacuum converted to sample units.
            const int full = c.vacuum * kUnitsPer100Tenths / 100;
            EXPECT_GT(full, 650);
            EXPECT_LT(full, 800);
            // Rising in A, falling in C (allowing the 3 noise bits), high in B, low in D.
            for (int k = b[0] + 1; k < b[1]; ++k) EXPECT_GE(s[k] | 7, s[k - 1] & ~7) << k;
            // Clearing the low three bits of one value and setting them in the other keeps noise
            // from counting as a rise: 203 after 200 compares as 200 <= 207.
            for (int k = b[2] + 1; k < b[3]; ++k) EXPECT_LE(s[k] & ~7, s[k - 1] | 7) << k;
            EXPECT_LT(s[b[0]], full / 10);
            EXPECT_GT(s[b[1] - 1], full * 9 / 10);
            for (int k = b[1]; k < b[2]; ++k) EXPECT_GE(s[k], full - 8) << k;
            for (int k = b[3]; k < 500; ++k) EXPECT_LT(s[k], full / 10) << k;
            // The 500 samples span 1000 thousandths, so a phase of 300 covers 150 samples, give or
            // take one for rounding.
            EXPECT_NEAR(b[1] - b[0], c.phaseA / 2, 1);
            EXPECT_NEAR(b[2] - b[1], c.phaseB / 2, 1);
            EXPECT_NEAR(b[4] - b[3], c.phaseD / 2, 1);
        }
        EXPECT_NE(curve.channel1, curve.channel2) << "the channels differ";
    }
}

}  // namespace
}  // namespace vq::sim
