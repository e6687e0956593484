// Generated results and curves of the simulated VQ.
#include "sim/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "sim/simulator.h"

namespace vq::sim {
namespace {

// Uniform integer in [lo, hi] from the raw generator (distributions differ between libraries).
int pick(std::mt19937& rng, int lo, int hi) {
    // Needs hi >= lo. For -8 to 8 the remainder is 0 to 16, shifted down by 8. Each call draws
    // exactly one number, so an added or removed call changes the values drawn after it.
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

// Each record has its own generator, so record 50 comes out the same whether or not the others
// were made. The stream number keeps the record's draws (1) apart from the curve's (2).
std::mt19937 rngFor(unsigned seed, int index, unsigned stream) {
    std::seed_seq seq{seed, static_cast<unsigned>(index), stream};
    return std::mt19937(seq);
}

void fillChannel(ChannelValues& c, int a, int b, int cc, int vacuum) {
    c.phaseA = static_cast<int16_t>(a);
    c.phaseB = static_cast<int16_t>(b);
    c.phaseC = static_cast<int16_t>(cc);
    // D takes what is left, so the four phases add up to 1000 tenths of a percent: 150, 500 and
    // 130 leave 220, with A+B 650 and C+D 350.
    c.phaseD = static_cast<int16_t>(1000 - a - b - cc);
    c.phaseAB = static_cast<int16_t>(a + b);
    c.phaseCD = static_cast<int16_t>(c.phaseC + c.phaseD);
    c.vacuum = static_cast<int16_t>(vacuum);
}

}  // namespace

MeasurementRecord GenerateRecord(unsigned seed, int index) {
    std::mt19937 rng = rngFor(seed, index, 1);
    MeasurementRecord r;
    r.number = static_cast<uint16_t>(index + 1);

    // Time stamps: a day chosen by the seed, from 8:00, 97 s apart.
    const int dayOffset = static_cast<int>(seed % 28);
    long t = 8 * 3600L + 97L * index;
    r.second = static_cast<uint8_t>(t % 60);
    r.minute = static_cast<uint8_t>((t / 60) % 60);
    r.hour = static_cast<uint8_t>((t / 3600) % 24);
    // The day stays within 1 to 28, valid in every month. Index 594 is the first past midnight:
    // 28800 + 57618 = 86418 s, which is 00:00:18 on the next day; after 28 the day returns to 1 in
    // the same month.
    r.day = static_cast<uint8_t>(1 + (dayOffset + t / 86400) % 28);
    r.month = static_cast<uint8_t>(1 + (seed / 28) % 12);
    r.year = 24;

    const int a1 = pick(rng, 140, 170), b1 = pick(rng, 480, 510), c1 = pick(rng, 120, 150);
    // Channel 2 stays within 0.8 % of channel 1 in A and in B, so the A+B values of an ordinary
    // record differ by at most 1.6 %.
    int a2 = a1 + pick(rng, -8, 8), b2 = b1 + pick(rng, -8, 8);
    const int c2 = c1 + pick(rng, -8, 8);
    const int v1 = pick(rng, 485, 515);
    int rate = pick(rng, 590, 610);

    int failB = 0, limp = -1;
    int v2 = v1 + pick(rng, -5, 5);
    // Every fourth record gets one fault, in turn: index 3 phase B, 7 vacuum, 11 limping, 15 rate,
    // 19 phase B again. All draws are made before this, so the fault does not shift them.
    if (index % 4 == 3) {
        switch ((index / 4) % 4) {
        case 0: failB = 280; break;                   // phase B below 30 %
        case 1: v2 = 500 + 23; break;                 // channel 2 vacuum 2.3 kPa off
        case 2: limp = 55; break;                     // limping 5.5 %
        default: rate = 600 + 40; break;              // rate 4 1/min off
        }
    }
    fillChannel(r.channel1, a1, b1, c1, v1);
    if (failB) {
        // B falls short while A+B keeps its value: only the phase-B check fails.
        fillChannel(r.channel1, a1 + b1 - failB, failB, c1, v1);
    }
    if (limp > 0) {
        // Both A+B values stay inside their limit, and both D phases above theirs:
        // channel 1 at 66..68 %, channel 2 5.5 % below it.
        const int ab1 = std::max(a1 + b1, 660);
        fillChannel(r.channel1, ab1 - b1, b1, c1, v1);
        const int ab2 = ab1 - limp;
        b2 = ab2 - a2;
    }
    fillChannel(r.channel2, a2, b2, c2, v2);
    r.rate = static_cast<int16_t>(rate);
    // Taken from the stored channels, so it always agrees with them; the limping fault gives
    // exactly 55.
    r.limping = static_cast<int16_t>(std::abs(r.channel1.phaseAB - r.channel2.phaseAB));
    r.deviceWord1 = 0x0101;
    r.deviceWord2 = 0x0000;
    r.deviceWord3 = 0x00FA;
    r.deviceByte = 0x05;
    // The rating reads the record, so it comes after all the values have been set.
    r.good = RateRecord(r, WorkingValues{}) ? 1 : 0;
    return r;
}

// Turns phases in tenths of a percent into sample positions from 0 to 500, rounded to the nearest.
// Phases 150, 500, 130 and 220 give 0, 75, 325, 390, 500. A negative phase counts as empty, so the
// positions never go backwards.
void PhaseBoundaries(const ChannelValues& channel, int out[5]) {
    const int phases[4] = {channel.phaseA, channel.phaseB, channel.phaseC, channel.phaseD};
    int cumulative = 0;
    out[0] = 0;
    for (int i = 0; i < 4; ++i) {
        cumulative += std::max(0, static_cast<int>(phases[i]));
        out[i + 1] = std::min(500, static_cast<int>((cumulative * 500L + 500) / 1000));
    }
    out[4] = 500;
}

// Draws a single cycle stretched over all 500 samples, whatever the rate: rise in A, full vacuum
// in B, fall in C, rest in D.
PulsationCurve GenerateCycle(const MeasurementRecord& record, unsigned seed, int index) {
    std::mt19937 rng = rngFor(seed, index, 2);
    PulsationCurve curve;
    const ChannelValues* channels[2] = {&record.channel1, &record.channel2};
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelValues& c = *channels[ch];
        int bound[5];
        PhaseBoundaries(c, bound);
        const double full = std::max(0, static_cast<int>(c.vacuum)) * kUnitsPer100Tenths / 100.0;
        const double rest = 16.0;
        auto& out = ch == 0 ? curve.channel1 : curve.channel2;
        for (int k = 0; k < 500; ++k) {
            double level;
            auto ramp = [&](int from, int to) {
                const double t = to > from ? (k - from + 0.5) / (to - from) : 1.0;
                // Half a cosine wave, from 0 at the start of the phase to 1 at its end and 0.5
                // halfway, so the curve joins the flat parts without a corner.
                return 0.5 - 0.5 * std::cos(M_PI * t);
            };
            if (k < bound[1]) {
                level = rest + (full - rest) * ramp(bound[0], bound[1]);
            } else if (k < bound[2]) {
                level = full;
            } else if (k < bound[3]) {
                level = full - (full - rest) * ramp(bound[2], bound[3]);
            } else {
                level = rest;
            }
            // The noise fills only the three low bits cleared here: a level of 1003 becomes 1000
            // to 1007, and the rest level 16 to 23.
            const int base = static_cast<int>(level) & ~7;
            out[k] = static_cast<uint16_t>(base | pick(rng, 0, 7));
        }
    }
    return curve;
}

PulsationCurve GenerateCurve(const MeasurementRecord& record, unsigned seed, int index) {
    std::mt19937 rng = rngFor(seed, index, 2);
    PulsationCurve curve;
    // One sample each 10 ms: a cycle of 60 000 / R ms is 6000 / R samples (100 at 60/min).
    const double cycle = record.rate > 0 ? 60000.0 / (record.rate / 10.0) / kStoredSampleMs : 500.0;
    const ChannelValues* channels[2] = {&record.channel1, &record.channel2};
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelValues& c = *channels[ch];
        // The phase lengths stay fractions of a sample, so rounding does not add up over the
        // repeated cycles.
        const double a = std::max(0, static_cast<int>(c.phaseA)) / 1000.0 * cycle;
        const double b = std::max(0, static_cast<int>(c.phaseB)) / 1000.0 * cycle;
        const double cc = std::max(0, static_cast<int>(c.phaseC)) / 1000.0 * cycle;
        const double full = std::max(0, static_cast<int>(c.vacuum)) * kUnitsPer100Tenths / 100.0;
        const double rest = 16.0;
        auto& out = ch == 0 ? curve.channel1 : curve.channel2;
        for (int k = 0; k < 500; ++k) {
            // The middle of the sample within its cycle: at 100 samples a cycle, sample 100 is
            // back at 0.5. D is whatever A, B and C leave.
            const double t = std::fmod(k + 0.5, cycle);
            auto ramp = [](double into, double length) { return length > 0 ? 0.5 - 0.5 * std::cos(M_PI * std::min(1.0, into / length)) : 1.0; };
            double level;
            if (t < a) level = rest + (full - rest) * ramp(t, a);
            else if (t < a + b) level = full;
            else if (t < a + b + cc) level = full - (full - rest) * ramp(t - a - b, cc);
            else level = rest;
            const int base = static_cast<int>(level) & ~7;
            out[k] = static_cast<uint16_t>(base | pick(rng, 0, 7));
        }
    }
    return curve;
}

RecordSlot MakeSlot(const MeasurementRecord& record, const PulsationCurve& curve) {
    // Zeroed first, so bytes that neither the record nor the curve fills are 0.
    RecordSlot slot{};
    PackRecord(record, slot.data());
    for (std::size_t k = 0; k < kCurvePairs; ++k) {
        // Four bytes a pair, channel 1 before channel 2, low byte first whatever the host's byte
        // order: 0x0102 is stored as 02 01.
        uint8_t* p = slot.data() + kCurveOffset + 4 * k;
        p[0] = static_cast<uint8_t>(curve.channel1[k]);
        p[1] = static_cast<uint8_t>(curve.channel1[k] >> 8);
        p[2] = static_cast<uint8_t>(curve.channel2[k]);
        p[3] = static_cast<uint8_t>(curve.channel2[k] >> 8);
    }
    return slot;
}

RecordSlot GenerateSlot(unsigned seed, int index) {
    const MeasurementRecord record = GenerateRecord(seed, index);
    // The curve is drawn from this same record, so a fault shows in both: at index 3, B holds full
    // vacuum for only 28 % of each cycle in channel 1.
    return MakeSlot(record, GenerateCurve(record, seed, index));
}

}  // namespace vq::sim
