// The simulated VQ's replies as bytes on the wire: counts, memory blocks, clock, settings,
// printer address, version, live samples and result records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "measure/record.h"
#include "measure/set_file.h"

namespace vq::sim {

std::string EncodeCount(int count);                        // "#" hex4: 5 bytes
std::string EncodeMemoryBlock(const RecordSlot& slot);     // "#" 4096 hex: 4097 bytes
std::string EncodeClock(const std::array<uint8_t, 7>& bcd);  // "#" seven pairs: 15 bytes
std::string EncodeSettings(int autoOffMinutes, int printerWord);  // "#" hex4 hex4: 9 bytes
std::string EncodePrinterAddress(const std::string& twelveHex);   // "#NNNN:UU:LLLLLL": 15 bytes
std::string EncodeVersion(const std::string& version);     // "#" 4 characters: 5 bytes
std::string EncodeSample(uint8_t flags, uint16_t channel1, uint16_t channel2);  // 11 bytes
std::string EncodeResultRecord(const MeasurementRecord& record);  // 97 bytes

}  // namespace vq::sim
