// BlueZ's replies as the program reads them, from arbitrary decoded D-Bus values: a device's
// properties (names, addresses, RSSI, flags) and the agent's calls. Nothing crashes, a device taken
// has a well-formed address and a name without control characters, and the agent never hands on a
// PIN of the wrong length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/bluez_adapter.h"
#include "link/bluez_replies.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Turns one flat run of fuzz bytes into typed values, then drives two parsers with them. The entry
// point first builds a property set and checks the device made from it, if one results. It then
// spends what is left on agent calls. The scripted agent reads from the same cursor as that loop,
// so its answers are interleaved with the calls, and changing any read shifts the meaning of all
// later bytes.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    // Past the end this yields 0 without moving the cursor, so a half-read value is completed with
    // zeros.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text() {
        const std::size_t length = std::min<std::size_t>(byte() % 40, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return out;
    }
    int64_t number() {
        // Big-endian: a single remaining byte 0x01 becomes 0x0100000000000000.
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
        return static_cast<int64_t>(v);
    }
    vq::BluezValue value() {
        switch (byte() % 5) {
            case 0: return std::monostate{};
            case 1: return (byte() & 1) != 0;
            case 2: return number();
            // Sign extension gives small negatives that suit RSSI: 0xC4 becomes -60, and 0x80
            // becomes -128, just below the range checked later.
            case 3: return static_cast<int64_t>(static_cast<int8_t>(byte()));
            default: return text();
        }
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class ScriptedAgent : public vq::PairingAgent {
public:
    explicit ScriptedAgent(Reader& reader) : reader_(reader) {}
    std::optional<std::string> pinCode(const std::string&) override {
        if (reader_.byte() & 1) return std::nullopt;
        return reader_.text();
    }
    std::optional<uint32_t> passkey(const std::string&) override {
        if (reader_.byte() & 1) return std::nullopt;
        // Keeps the low 32 bits, so passkeys above 999999 do reach the code under test.
        return static_cast<uint32_t>(reader_.number());
    }
    bool confirm(const std::string&, std::optional<uint32_t> passkey) override {
        if (passkey) vq::fuzz::Check(*passkey <= 999999);
        return (reader_.byte() & 1) != 0;
    }
    void display(const std::string&, const std::string& code) override { vq::fuzz::Check(!code.empty() && code.size() <= 16); }

private:
    Reader& reader_;
};

// The entry point picks with % 8, and from kMembers with % 10; change those together with the
// arrays.
const char* const kKeys[] = {"Name", "Alias", "Address", "RSSI", "Paired", "Trusted", "Adapter", "Class"};
const char* const kMembers[] = {"RequestPinCode", "RequestPasskey",   "RequestConfirmation", "RequestAuthorization",
                                "DisplayPinCode", "DisplayPasskey",   "AuthorizeService",    "Release",
                                "Cancel",         "SomethingElse"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> copy(data, data + size);
    Reader reader(copy.data(), copy.size());
    vq::BluezProperties properties;
    const int count = reader.byte() % 10;
    for (int i = 0; i < count; ++i) {
        const uint8_t k = reader.byte();
        // The right side of an assignment is evaluated first, so the value's bytes precede those
        // of a free-form key. A k of 10 picks "Address".
        properties[k < 200 ? kKeys[k % 8] : reader.text()] = reader.value();
    }
    if (const auto device = vq::DeviceFromProperties(properties)) {
        vq::fuzz::Check(device->address.size() == 17);
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // fail.
        for (char c : device->name) vq::fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        if (device->rssi) vq::fuzz::Check(*device->rssi >= -127 && *device->rssi <= 20);
        // Two identical entries make the sort compare equals.
        std::vector<vq::BluezDevice> list{*device, *device};
        vq::SortFoundDevices(list);
    }
    ScriptedAgent agent(reader);
    // Each pass consumes at least one byte, so the loop ends.
    while (!reader.done()) {
        const uint8_t m = reader.byte();
        const std::string member = m < 240 ? kMembers[m % 10] : reader.text();
        std::vector<vq::BluezValue> arguments;
        // Zero to three values of arbitrary type, so calls also arrive with arguments absent or
        // mistyped.
        const int argumentCount = reader.byte() % 4;
        for (int i = 0; i < argumentCount; ++i) arguments.push_back(reader.value());
        const vq::AgentAnswer answer = vq::AnswerAgentCall(member, arguments, agent, "VQ-1");
        if (answer.kind == vq::AgentAnswer::Kind::Text) vq::fuzz::Check(vq::IsValidPin(answer.text));
        if (answer.kind == vq::AgentAnswer::Kind::Number) vq::fuzz::Check(answer.number <= 999999);
    }
    return 0;
}
