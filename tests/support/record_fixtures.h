// Results, slots and set files built for the tests of the measurement core and its windows.
// Header-only: only the test programs that link the measurement core include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "measure/record.h"
#include "measure/set_file.h"
#include "tests/support/test_support.h"

namespace vq::test {

// The result whose exported line is known byte for byte (data/csv_golden_polish_comma.csv).
inline MeasurementRecord GoldenRecord() {
    MeasurementRecord r;
    r.number = 7;
    r.good = 1;
    r.rate = 602;
    r.limping = 12;
    r.channel1 = {152, 498, 150, 200, 650, 350, 475};
    r.channel2 = {150, 500, 151, 199, 650, 350, 476};
    r.day = 5;
    r.month = 3;
    r.year = 21;
    r.hour = 14;
    r.minute = 7;
    r.second = 9;
    return r;
}

// The working values of the golden line: V 48.0, A+B 65.0, R 60.0.
inline WorkingValues GoldenWorkingValues() { return WorkingValues{480, 650, 600}; }

// A result with the same values on both channels.
inline MeasurementRecord BothChannels(const ChannelValues& channel, int16_t rate, int16_t limping) {
    MeasurementRecord r;
    r.channel1 = channel;
    r.channel2 = channel;
    r.rate = rate;
    r.limping = limping;
    return r;
}

// The date and time of a result to the minute; the year counts from 2000.
inline void Stamp(MeasurementRecord& r, uint8_t day, uint8_t month, uint8_t year, uint8_t hour, uint8_t minute) {
    r.day = day;
    r.month = month;
    r.year = year;
    r.hour = hour;
    r.minute = minute;
}

// A set held in memory under `path`: every record counted, none marked.
inline MeasurementSet SetOf(const std::string& path, std::vector<MeasurementRecord> records) {
    MeasurementSet set;
    set.sourcePath = path;
    set.count = static_cast<int32_t>(records.size());
    set.marked.assign(records.size(), 0);
    set.records = std::move(records);
    return set;
}

// One slot of a set file: the packed result, then for every byte offset k past it `curve(k)`
// (zero bytes without one).
inline std::vector<uint8_t> PackSlot(const MeasurementRecord& r,
                                     const std::function<uint8_t(std::size_t)>& curve = {}) {
    std::vector<uint8_t> slot(kSlotSize, 0);
    PackRecord(r, slot.data());
    if (curve) {
        for (std::size_t k = kCurveOffset; k < kSlotSize; ++k) slot[k] = curve(k);
    }
    return slot;
}

// The slots of `indexes`, one after another.
inline std::vector<uint8_t> JoinSlots(std::initializer_list<int> indexes,
                                      const std::function<std::vector<uint8_t>(int)>& slotOf) {
    std::vector<uint8_t> bytes;
    for (int i : indexes) {
        const std::vector<uint8_t> slot = slotOf(i);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    return bytes;
}

// Writes `bytes` as the set file `path`, opens it and marks the records at `marked`.
inline MeasurementSet WriteAndOpenSet(const std::string& path, const std::vector<uint8_t>& bytes,
                                      std::initializer_list<int> marked) {
    WriteBytes(path, bytes);
    std::optional<MeasurementSet> set = ReadSetFile(path);
    EXPECT_TRUE(set) << path;
    if (!set) return {};
    for (int i : marked) set->marked[i] = 1;
    return std::move(*set);
}

}  // namespace vq::test
