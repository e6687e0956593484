// Field encodings of the VQ's messages: hex digits, command composers and reply parsers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "measure/record.h"
#include "measure/set_file.h"

namespace vq {

inline constexpr std::size_t kLiveSampleSize = 11;
inline constexpr std::size_t kResultRecordSize = 97;
inline constexpr std::size_t kMemoryBlockSize = 4097;
// The VQ holds at most this many results; a larger count in a reply does not convert.
inline constexpr int kMaxStoredCount = 62;

// 0..15 for a hex digit of either case, -1 for anything else.
int HexDigitValue(uint8_t c);
// Four upper-case hex digits of the low 16 bits.
std::string hex4(uint32_t value);
// Letters count as code - 55, anything else as code - 48; modulo 256.
uint8_t HexPairValue(char high, char low);

// scanf-like "%Nx" conversions over `text` with the given widths, stopping at the first field
// that does not convert. Returns the number of converted fields; values are written in order.
int ScanHexFields(std::string_view text, const int* widths, int fieldCount, uint32_t* values);

struct LiveSample {
    uint8_t flags = 0;
    uint16_t channel1 = 0;
    uint16_t channel2 = 0;
};
// "#%2x%4x%4x" over the 11 bytes at `p`; returns the number of converted fields (0..3).
int ParseLiveSample(const uint8_t* p, std::size_t length, LiveSample& sample);

// The 96 characters after "#" into all 28 fields, or false (record untouched).
bool ParseResultRecord(const uint8_t* p, std::size_t length, MeasurementRecord& record);

// True when every character is "0"-"9" or "A"-"F", the digits the VQ writes in its memory dump
// and in firmware text (HexPairValue would turn any other character into a wrong value).
bool IsUpperHexText(std::string_view text);
// A memory block as it must come: "#" and 4096 upper-case hexadecimal digits.
bool IsMemoryBlock(const uint8_t* block);

// The 4096 characters after "#" pair by pair into one slot.
void DecodeMemoryBlock(const uint8_t* block, RecordSlot& slot);

// Replies read from the first byte of the reply buffer. A field converts only with all its
// digits (either case), as the VQ writes them: "#4.73" is no count, "#1:2:3" no printer address.
// "#" and four hex digits; a count above kMaxStoredCount is refused like one that does not convert.
bool ParseCountReply(const uint8_t* p, std::size_t length, int& count);
bool ParseSettingsReply(const uint8_t* p, std::size_t length, int& minutes, int& printerWord);  // "#" 4 + 4 digits
struct DeviceClock {
    std::array<uint8_t, 7> fields{};  // BCD: second, minute, hour, day, weekday slot, month, year
};
// "#" and seven fields of two digits: the number of whole fields before the first that is not.
int ParseClockReply(const uint8_t* p, std::size_t length, DeviceClock& clock);
bool ParsePrinterReply(const uint8_t* p, std::size_t length, std::string& address12);  // "#" 4:2:6 digits

// Rules for QueryDevice: true when the reply has the shape of its kind, whatever its values
// ("#FFFF" is a count reply, though no count).
bool IsCountReply(const uint8_t* p, std::size_t length);
bool IsPrinterReply(const uint8_t* p, std::size_t length);

// Commands.
std::string ComposeMemoryCountWrite(uint32_t count);                     // "#MW" hex4 "\r"
std::string ComposeSettingsWrite(uint32_t minutes, uint32_t printerWord);  // "#PW" hex4 hex4 "\r"
std::string ComposeClockWrite(const std::array<int, 7>& fields);         // "#TW" seven "%02d" "\r"
std::string ComposePrinterAddressWrite(std::string_view twelveChars);   // "#PMW" ... "\r"

}  // namespace vq
