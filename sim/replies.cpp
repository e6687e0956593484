// Encoding of the simulated VQ's replies; fields go out most significant digit first.
#include "sim/replies.h"

#include "link/encodings.h"

namespace vq::sim {
namespace {

// Keeps the last two of the four digits: 7 becomes 0007, then 07.
std::string hex2(uint32_t value) { return hex4(value & 0xFF).substr(2); }

}  // namespace

std::string EncodeCount(int count) { return "#" + hex4(static_cast<uint32_t>(count)); }

std::string EncodeMemoryBlock(const RecordSlot& slot) {
    std::string out;
    out.reserve(1 + 2 * slot.size());
    out += '#';
    for (uint8_t byte : slot) out += hex2(byte);
    return out;
}

std::string EncodeClock(const std::array<uint8_t, 7>& bcd) {
    std::string out = "#";
    for (uint8_t field : bcd) out += hex2(field);
    return out;
}

std::string EncodeSettings(int autoOffMinutes, int printerWord) {
    return "#" + hex4(static_cast<uint32_t>(autoOffMinutes)) + hex4(static_cast<uint32_t>(printerWord));
}

std::string EncodePrinterAddress(const std::string& twelveHex) {
    std::string digits = twelveHex;
    // Cuts or pads with zeros to twelve digits, so the substr() calls below stay in range;
    // 001122334455 goes out as #0011:22:334455.
    digits.resize(12, '0');
    return "#" + digits.substr(0, 4) + ":" + digits.substr(4, 2) + ":" + digits.substr(6, 6);
}

std::string EncodeVersion(const std::string& version) {
    std::string four = version.substr(0, 4);
    // Pads with spaces to keep the reply at five bytes: a version 1.2 goes out with one space
    // after it.
    four.resize(4, ' ');
    return "#" + four;
}

std::string EncodeSample(uint8_t flags, uint16_t channel1, uint16_t channel2) {
    return "#" + hex2(flags) + hex4(channel1) + hex4(channel2);
}

std::string EncodeResultRecord(const MeasurementRecord& r) {
    // Casting to 16 bits first keeps a negative value at four digits: -1 becomes 65535 instead of
    // being sign-extended to 32 bits.
    auto u16 = [](int16_t v) { return hex4(static_cast<uint16_t>(v)); };
    std::string out = "#";
    out += hex4(r.number);
    for (uint8_t v : {r.second, r.minute, r.hour, r.day, r.month, r.year}) out += hex2(v);
    for (const ChannelValues* c : {&r.channel1, &r.channel2}) {
        for (int16_t v : {c->phaseA, c->phaseB, c->phaseC, c->phaseD, c->phaseAB, c->phaseCD, c->vacuum})
            out += u16(v);
    }
    // Up to here the reply has 1 + 4 + 12 + 2 * 7 * 4 = 73 characters; five words and two bytes
    // bring it to 97.
    out += u16(r.rate) + u16(r.limping) + hex4(r.deviceWord1) + hex4(r.deviceWord2) + hex4(r.deviceWord3);
    out += hex2(r.deviceByte) + hex2(r.good);
    return out;
}

}  // namespace vq::sim
