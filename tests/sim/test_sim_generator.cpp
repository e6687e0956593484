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

// The live cycle: one pulsation cycle over the 500 samples, every fifth sent live.
TEST(SimGenerator, LiveCycleFollowsThePhases) {
    for (int i = 0; i < kMaxStoredResults; ++i) {
        SCOPED_TRACE(i);
        const MeasurementRecord r = GenerateRecord(1, i);
        const PulsationCurve curve = GenerateCycle(r, 1, i);
        for (int ch = 0; ch < 2; ++ch) {
            const ChannelValues& c = ch == 0 ? r.channel1 : r.channel2;
            const auto& s = ch == 0 ? curve.channel1 : curve.channel2;
            int b[5];
            PhaseBoundaries(c, b);
            const int full = c.vacuum * kUnitsPer100Tenths / 100;
            EXPECT_GT(full, 650);
            EXPECT_LT(full, 800);
            // Rising in A, falling in C (allowing the 3 noise bits), high in B, low in D.
            for (int k = b[0] + 1; k < b[1]; ++k) EXPECT_GE(s[k] | 7, s[k - 1] & ~7) << k;
            for (int k = b[2] + 1; k < b[3]; ++k) EXPECT_LE(s[k] & ~7, s[k - 1] | 7) << k;
            EXPECT_LT(s[b[0]], full / 10);
            EXPECT_GT(s[b[1] - 1], full * 9 / 10);
            for (int k = b[1]; k < b[2]; ++k) EXPECT_GE(s[k], full - 8) << k;
            for (int k = b[3]; k < 500; ++k) EXPECT_LT(s[k], full / 10) << k;
            EXPECT_NEAR(b[1] - b[0], c.phaseA / 2, 1);
            EXPECT_NEAR(b[2] - b[1], c.phaseB / 2, 1);
            EXPECT_NEAR(b[4] - b[3], c.phaseD / 2, 1);
        }
        EXPECT_NE(curve.channel1, curve.channel2) << "the channels differ";
    }
}

// Stored curves: a sample each 10 ms, so a cycle takes 6000 / R samples (100 at 60/min) and
// each phase its share of it, cycle after cycle.
TEST(SimGenerator, StoredCurvesAreSampledEvery10Ms) {
    for (int i = 0; i < kMaxStoredResults; ++i) {
        SCOPED_TRACE(i);
        const RecordSlot slot = GenerateSlot(1, i);
        const MeasurementRecord r = SlotRecord(slot);
        const PulsationCurve curve = SlotCurve(slot);
        const double cycle = 60000.0 / (r.rate / 10.0) / 10.0;
        for (int ch = 0; ch < 2; ++ch) {
            const ChannelValues& c = ch == 0 ? r.channel1 : r.channel2;
            const auto& s = ch == 0 ? curve.channel1 : curve.channel2;
            const int full = c.vacuum * kUnitsPer100Tenths / 100;
            const int middle = full / 2;
            // Rises through the middle: one a cycle, a cycle apart.
            std::vector<int> rises;
            for (int k = 1; k < 500; ++k)
                if (s[k - 1] < middle && s[k] >= middle) rises.push_back(k);
            ASSERT_GE(rises.size(), 4u);
            EXPECT_LE(rises.size(), 6u);
            for (std::size_t k = 1; k < rises.size(); ++k) EXPECT_NEAR(rises[k] - rises[k - 1], cycle, 1.5);
            // Within each whole cycle: samples held high for B, low for D, in their shares.
            for (int start = 0; start + cycle <= 500; start += static_cast<int>(cycle) + 1) {
                int high = 0, low = 0;
                for (int k = start; k < start + static_cast<int>(cycle); ++k) {
                    high += s[k] >= full - 8 ? 1 : 0;
                    low += s[k] < full / 10 ? 1 : 0;
                }
                // High: B, and the tops of the ramps A and C within the noise of full.
                EXPECT_GE(high, c.phaseB * cycle / 1000 - 2) << start;
                EXPECT_LE(high, (c.phaseB + 0.21 * (c.phaseA + c.phaseC)) * cycle / 1000 + 2) << start;
                // Low: D, and the ends of the ramps C and A that are still under a tenth.
                EXPECT_GE(low, c.phaseD * cycle / 1000 - 2) << start;
                EXPECT_LE(low, (c.phaseD + 0.21 * (c.phaseA + c.phaseC)) * cycle / 1000 + 2) << start;
            }
        }
    }
    // The left half of the chart (250 samples) holds two and a half cycles at 60/min.
    MeasurementRecord r = GenerateRecord(1, 0);
    r.rate = 600;
    const PulsationCurve curve = GenerateCurve(r, 1, 0);
    int rises = 0;
    for (int k = 1; k < 250; ++k) rises += curve.channel1[k - 1] < 300 && curve.channel1[k] >= 300 ? 1 : 0;
    EXPECT_EQ(rises, 3);  // at 0+, 100+ and 200+
}

}  // namespace
}  // namespace vq::sim
