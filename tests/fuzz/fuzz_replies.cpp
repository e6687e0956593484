// Every reply parser on arbitrary bytes: no read past the given length, no crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Copies of exactly `size` bytes, so the sanitizer sees any read beyond them.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* p = copy.data();

    int count = 0, minutes = 0, word = 0;
    vq::ParseCountReply(p, size, count);
    vq::ParseSettingsReply(p, size, minutes, word);
    vq::DeviceClock clock;
    vq::ParseClockReply(p, size, clock);
    std::string address;
    vq::ParsePrinterReply(p, size, address);
    vq::LiveSample sample;
    vq::ParseLiveSample(p, size, sample);
    vq::MeasurementRecord record;
    vq::ParseResultRecord(p, size, record);
    if (size >= vq::kMemoryBlockSize) {
        vq::RecordSlot slot;
        vq::DecodeMemoryBlock(p, slot);
    }
    if (size >= 2) vq::HexPairValue(static_cast<char>(p[0]), static_cast<char>(p[1]));

    // Widths from the first bytes, the rest as text.
    if (size >= 1) {
        int fields = p[0] % 8;
        if (static_cast<std::size_t>(fields) + 1 <= size) {
            int widths[8];
            uint32_t values[8];
            for (int i = 0; i < fields; ++i) widths[i] = 1 + p[1 + i] % 8;
            std::string_view text(reinterpret_cast<const char*>(p + 1 + fields), size - 1 - fields);
            vq::ScanHexFields(text, widths, fields, values);
        }
    }
    return 0;
}
