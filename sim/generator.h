// Plausible results and vacuum curves for the simulated VQ's memory and live measurements,
// deterministic from a seed.
#pragma once

#include "measure/record.h"
#include "measure/set_file.h"

namespace vq::sim {

// Curve units per tenth of kPa: 50 kPa draws as about 720 units.
inline constexpr int kUnitsPer100Tenths = 144;

// Result `index` (0, 1, ...): number index + 1, time stamps 97 s apart; every 4th result
// fails one limit (phase B, vacuum, limping, rate in turn); `good` is the VQ's own verdict.
MeasurementRecord GenerateRecord(unsigned seed, int index);

// A stored curve is sampled every 10 ms, as the live samples come.
inline constexpr int kStoredSampleMs = 10;

// The stored curves: a sample each 10 ms from the start of a cycle, so at 60/min a cycle is 100
// samples and the 500 samples hold five; each cycle rises (A), holds (B), falls (C) and rests
// (D) per channel, phase lengths as in the record; the low 3 bits of each sample are noise.
PulsationCurve GenerateCurve(const MeasurementRecord& record, unsigned seed, int index);

// One pulsation cycle over the 500 samples, as GenerateCurve without its 10 ms scale: the live
// measurement sends every fifth of them, so that a cycle is 100 live samples.
PulsationCurve GenerateCycle(const MeasurementRecord& record, unsigned seed, int index);

RecordSlot MakeSlot(const MeasurementRecord& record, const PulsationCurve& curve);

// Sample index where each phase of `channel` begins in GenerateCycle's curve: A, B, C, D, and
// 500 at the end.
void PhaseBoundaries(const ChannelValues& channel, int out[5]);

}  // namespace vq::sim
