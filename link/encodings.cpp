// Field encodings of the VQ's messages: hex digits, command composers and reply parsers.
#include "link/encodings.h"

#include <cstdio>

namespace vq {

// Converts between the VQ's messages, mostly hex text led by "#", and the program's numbers and
// records, and composes commands that end in a carriage return. Replies are read in two ways:
// ScanHexFields skips blanks and accepts short fields, for live samples and result records, while
// the exact readers want every digit in place, for count, settings, clock and printer replies.
// Memory blocks take a third path, a check of the whole text and then a plain decoding by pairs.
// No state is kept between calls.
int HexDigitValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

namespace {

// The same characters as isspace() in the C locale, whatever locale the program runs in.
bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%Nx" conversion at `pos`: leading blanks skipped, then 1..width hex digits.
bool ScanOneField(std::string_view text, std::size_t& pos, int width, uint32_t& value) {
    while (pos < text.size() && IsBlank(static_cast<uint8_t>(text[pos]))) ++pos;
    uint32_t v = 0;
    int digits = 0;
    while (digits < width && pos < text.size()) {
        int d = HexDigitValue(static_cast<uint8_t>(text[pos]));
        // A character that is no hex digit ends the field but does not spoil it: "1G" at width 4
        // gives 1 and leaves pos at the G, where the next field then fails. A "0x" prefix is not
        // skipped as scanf would; it reads as 0 and stops at the x.
        if (d < 0) break;
        v = (v << 4) | static_cast<uint32_t>(d);
        ++pos;
        ++digits;
    }
    if (digits == 0) return false;
    value = v;
    return true;
}

std::string_view AsText(const uint8_t* p, std::size_t length) {
    return std::string_view(reinterpret_cast<const char*>(p), length);
}

// "#" then the fields; 0 when the first byte is not "#".
int ScanAfterHash(const uint8_t* p, std::size_t length, const int* widths, int fieldCount,
                  uint32_t* values) {
    if (p == nullptr || length == 0 || p[0] != '#') return 0;
    return ScanHexFields(AsText(p + 1, length - 1), widths, fieldCount, values);
}

// "#" then fields of exactly their width in hex digits, one after the other: the replies as the
// VQ writes them. Returns the fields converted before the first that is not whole.
int ExactFieldsAfterHash(const uint8_t* p, std::size_t length, const int* widths, int fieldCount, uint32_t* values) {
    if (p == nullptr || length == 0 || p[0] != '#') return 0;
    std::size_t pos = 1;
    for (int i = 0; i < fieldCount; ++i) {
        const std::size_t width = static_cast<std::size_t>(widths[i]);
        // pos starts at 1 with length at least 1 and moves only after this test, so the unsigned
        // subtraction cannot wrap.
        if (length - pos < width) return i;
        uint32_t v = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const int d = HexDigitValue(p[pos + k]);
            // The fields before this one are already stored; this one and those after it keep what
            // the caller had in values.
            if (d < 0) return i;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        values[i] = v;
        pos += width;
    }
    return fieldCount;
}

// Exactly `width` hex digits at `pos`, then `pos` moves past them.
bool ExactField(std::string_view text, std::size_t& pos, std::size_t width, uint32_t& value) {
    // Needs pos no greater than the text's size, or the subtraction wraps. On failure neither pos
    // nor value changes.
    if (text.size() - pos < width) return false;
    uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const int d = HexDigitValue(static_cast<uint8_t>(text[pos + k]));
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    pos += width;
    value = v;
    return true;
}

}  // namespace

// Fills the four digits from the right and drops anything above 16 bits: 0x12345 gives "2345".
std::string hex4(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Expects digits and the capitals A to F, which is what IsMemoryBlock tests for; it has no way to
// report anything else. 'A' is 65 - 55 = 10, so "3F" gives 3 * 16 + 15 = 63.
uint8_t HexPairValue(char high, char low) {
    auto nibble = [](char c) -> int {
        unsigned char u = static_cast<unsigned char>(c);
        bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        return letter ? u - 55 : u - 48;
    };
    return static_cast<uint8_t>((nibble(high) * 16 + nibble(low)) & 0xFF);
}

// Fields may touch or have blanks between them: with widths 2 and 4, "0112" gives 0x01 and 0x12.
// Entries of values past the returned count are left as they were.
int ScanHexFields(std::string_view text, const int* widths, int fieldCount, uint32_t* values) {
    std::size_t pos = 0;
    int converted = 0;
    for (int i = 0; i < fieldCount; ++i) {
        uint32_t v = 0;
        if (!ScanOneField(text, pos, widths[i], v)) break;
        values[i] = v;
        ++converted;
    }
    return converted;
}

// Returns how many fields were read, and the members for the rest keep their old values, so a
// caller wanting a full sample must look for 3. "#01" returns 1 and sets only flags.
int ParseLiveSample(const uint8_t* p, std::size_t length, LiveSample& sample) {
    static const int kWidths[] = {2, 4, 4};
    uint32_t v[3] = {};
    int n = ScanAfterHash(p, length < kLiveSampleSize ? length : kLiveSampleSize, kWidths, 3, v);
    if (n >= 1) sample.flags = static_cast<uint8_t>(v[0]);
    if (n >= 2) sample.channel1 = static_cast<uint16_t>(v[1]);
    if (n >= 3) sample.channel2 = static_cast<uint16_t>(v[2]);
    return n;
}

bool ParseResultRecord(const uint8_t* p, std::size_t length, MeasurementRecord& record) {
    // One 16-bit field, six bytes, nineteen 16-bit fields, two bytes: 96 characters after "#".
    int widths[28];
    widths[0] = 4;
    for (int i = 1; i <= 6; ++i) widths[i] = 2;
    for (int i = 7; i <= 25; ++i) widths[i] = 4;
    widths[26] = widths[27] = 2;
    if (p == nullptr || length < 2) return false;
    std::size_t textLength = length - 1 < kResultRecordSize - 1 ? length - 1 : kResultRecordSize - 1;
    uint32_t v[28] = {};
    // All or nothing: record stays untouched unless all 28 fields convert.
    if (ScanHexFields(AsText(p + 1, textLength), widths, 28, v) != 28) return false;

    uint8_t bytes[kRecordSize];
    std::size_t at = 0;
    for (int i = 0; i < 28; ++i) {
        // The text has the high digits first, the packed record the low byte first: "1234" becomes
        // 0x34, 0x12. Twenty such words and eight single bytes fill 48 bytes, which kRecordSize
        // must cover.
        if (widths[i] == 4) {
            bytes[at++] = static_cast<uint8_t>(v[i] & 0xFF);
            bytes[at++] = static_cast<uint8_t>((v[i] >> 8) & 0xFF);
        } else {
            bytes[at++] = static_cast<uint8_t>(v[i] & 0xFF);
        }
    }
    record = UnpackRecord(bytes);
    return true;
}

// Lower-case digits fail, and an empty text passes.
bool IsUpperHexText(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// There is no length to check, so block must point to kMemoryBlockSize readable bytes.
bool IsMemoryBlock(const uint8_t* block) {
    return block[0] == '#' && IsUpperHexText(AsText(block + 1, kMemoryBlockSize - 1));
}

// Slot byte i comes from characters 2i and 2i + 1 after the first: "#3F0A" starts the slot with
// 63, 10. The digits are not checked here.
void DecodeMemoryBlock(const uint8_t* block, RecordSlot& slot) {
    const uint8_t* text = block + 1;
    for (std::size_t i = 0; i < kSlotSize; ++i) {
        slot[i] = HexPairValue(static_cast<char>(text[2 * i]), static_cast<char>(text[2 * i + 1]));
    }
}

bool ParseCountReply(const uint8_t* p, std::size_t length, int& count) {
    static const int kWidths[] = {4};
    uint32_t v = 0;
    // The limit is tested while v is still unsigned, and count changes only on success. Text after
    // the four digits is ignored.
    if (ExactFieldsAfterHash(p, length, kWidths, 1, &v) != 1 || v > static_cast<uint32_t>(kMaxStoredCount)) return false;
    count = static_cast<int>(v);
    return true;
}

bool ParseSettingsReply(const uint8_t* p, std::size_t length, int& minutes, int& printerWord) {
    static const int kWidths[] = {4, 4};
    uint32_t v[2] = {};
    if (ExactFieldsAfterHash(p, length, kWidths, 2, v) != 2) return false;
    minutes = static_cast<int>(v[0]);
    printerWord = static_cast<int>(v[1]);
    return true;
}

// Returns 0 to 7, the leading fields that were whole; later clock fields keep their old values.
int ParseClockReply(const uint8_t* p, std::size_t length, DeviceClock& clock) {
    static const int kWidths[] = {2, 2, 2, 2, 2, 2, 2};
    uint32_t v[7] = {};
    int n = ExactFieldsAfterHash(p, length, kWidths, 7, v);
    for (int i = 0; i < n; ++i) clock.fields[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v[i]);
    return n;
}

bool ParsePrinterReply(const uint8_t* p, std::size_t length, std::string& address12) {
    if (p == nullptr || length == 0 || p[0] != '#') return false;
    std::string_view text = AsText(p + 1, length - 1);
    std::size_t pos = 0;
    uint32_t nap = 0, uap = 0, lap = 0;
    auto colon = [&] { return pos < text.size() && text[pos++] == ':'; };
    // The order matters, as each step moves pos for the next and the first failure ends the parse.
    // "#1234:56:789ABC" gives "123456789ABC", in capitals whatever the reply used.
    if (!ExactField(text, pos, 4, nap) || !colon() || !ExactField(text, pos, 2, uap) || !colon() ||
        !ExactField(text, pos, 6, lap))
        return false;
    char out[16];
    std::snprintf(out, sizeof out, "%04X%02X%06X", nap, uap, lap);
    address12 = out;
    return true;
}

// Tests the shape alone: a count above kMaxStoredCount passes here, though ParseCountReply refuses
// it.
bool IsCountReply(const uint8_t* p, std::size_t length) {
    static const int kWidths[] = {4};
    uint32_t v = 0;
    return ExactFieldsAfterHash(p, length, kWidths, 1, &v) == 1;
}

bool IsPrinterReply(const uint8_t* p, std::size_t length) {
    std::string address;
    return ParsePrinterReply(p, length, address);
}

std::string ComposeMemoryCountWrite(uint32_t count) { return "#MW" + hex4(count) + "\r"; }

std::string ComposeSettingsWrite(uint32_t minutes, uint32_t printerWord) {
    return "#PW" + hex4(minutes) + hex4(printerWord) + "\r";
}

std::string ComposeClockWrite(const std::array<int, 7>& fields) {
    std::string out = "#TW";
    char two[16];
    for (int f : fields) {
        // The fields go out in decimal, while ParseClockReply reads its pairs as hex. Two
        // characters hold only 0 to 99; a larger value would lengthen the command.
        std::snprintf(two, sizeof two, "%02d", f);
        out += two;
    }
    return out + "\r";
}

// The text goes in as given, so the caller answers for its twelve characters; ParsePrinterReply
// produces that form.
std::string ComposePrinterAddressWrite(std::string_view twelveChars) {
    return "#PMW" + std::string(twelveChars) + "\r";
}

}  // namespace vq
