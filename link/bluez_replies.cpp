// The values the program reads from BlueZ, checked.
#include "link/bluez_replies.h"

#include <cstdio>

#include "link/bluez_adapter.h"
#include "link/device_link.h"

namespace vq {

namespace {

// Checks what BlueZ reports and asks before the rest of the program uses it. DeviceFromProperties
// builds a device from a property map, treating a value of the wrong type like a missing one;
// AnswerAgentCall turns a pairing call into a question to the PairingAgent and its reply into an
// AgentAnswer. Neither keeps state between calls.
const std::string* textOf(const BluezProperties& properties, const char* key) {
    const auto at = properties.find(key);
    return at == properties.end() ? nullptr : std::get_if<std::string>(&at->second);
}

// The cast to unsigned matters: bytes from 0x80 up, as in UTF-8 text, would be negative in a
// signed char and be taken for control characters. "VQ", a newline and "x" become "VQ".
std::string visibleName(std::string name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            name.resize(i);
            break;
        }
    }
    return name;
}

AgentAnswer error(const char* name) { return {AgentAnswer::Kind::Error, name, 0}; }

}  // namespace

bool IsValidPin(std::string_view pin) {
    // The length is counted in bytes, so a two-byte UTF-8 character uses up two of the 16.
    if (pin.size() < kMinPinLength || pin.size() > kMaxPinLength) return false;
    for (char c : pin) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::optional<BluezDevice> DeviceFromProperties(const BluezProperties& properties) {
    const std::string* address = textOf(properties, "Address");
    BluetoothAddress parsed;
    // The parsed bytes serve just as a check; the device keeps the address as text.
    if (address == nullptr || address->size() != 17 || !ParseBluetoothAddress(*address, parsed)) return std::nullopt;
    BluezDevice device;
    device.address = *address;
    for (char& c : device.address)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    const std::string* name = textOf(properties, "Name");
    const std::string* alias = textOf(properties, "Alias");
    // An empty Name counts as missing, and with neither property the name stays empty.
    device.name = visibleName(name && !name->empty() ? *name : alias ? *alias : std::string());
    // A missing or non-boolean value reads as false, so a device is not taken as paired or trusted
    // by mistake.
    auto flag = [&](const char* key) {
        const auto at = properties.find(key);
        const bool* value = at == properties.end() ? nullptr : std::get_if<bool>(&at->second);
        return value != nullptr && *value;
    };
    device.paired = flag("Paired");
    device.trusted = flag("Trusted");
    if (const auto rssi = properties.find("RSSI"); rssi != properties.end()) {
        // A value out of range leaves device.rssi at its default; the test comes before the
        // narrowing to int.
        if (const int64_t* value = std::get_if<int64_t>(&rssi->second); value && *value >= -127 && *value <= 20)
            device.rssi = static_cast<int>(*value);
    }
    return device;
}

AgentAnswer AnswerAgentCall(const std::string& member, const std::vector<BluezValue>& arguments,
                            PairingAgent& answers, const std::string& deviceName) {
    // Both a missing argument and one of another type give nullopt, so callers need no size check
    // of their own.
    auto number = [&](std::size_t at) -> std::optional<int64_t> {
        if (at >= arguments.size()) return std::nullopt;
        const int64_t* value = std::get_if<int64_t>(&arguments[at]);
        return value ? std::optional<int64_t>(*value) : std::nullopt;
    };
    if (member == "RequestPinCode") {
        std::optional<std::string> pin = answers.pinCode(deviceName);
        // No PIN from the agent and an unusable one end alike, as a cancelled pairing.
        if (!pin || !IsValidPin(*pin)) return error("org.bluez.Error.Canceled");
        return {AgentAnswer::Kind::Text, std::move(*pin), 0};
    }
    if (member == "RequestPasskey") {
        const std::optional<uint32_t> passkey = answers.passkey(deviceName);
        if (!passkey || *passkey > 999999) return error("org.bluez.Error.Canceled");
        return {AgentAnswer::Kind::Number, {}, *passkey};
    }
    if (member == "RequestConfirmation" || member == "RequestAuthorization") {
        std::optional<uint32_t> passkey;
        // RequestAuthorization has no number to compare, so confirm() gets an empty passkey.
        if (member == "RequestConfirmation") {
            const std::optional<int64_t> shown = number(1);
            // The range is tested before the cast, which would turn -1 into 4294967295.
            if (!shown || *shown < 0 || *shown > 999999) return error("org.bluez.Error.Rejected");
            passkey = static_cast<uint32_t>(*shown);
        }
        if (!answers.confirm(deviceName, passkey)) return error("org.bluez.Error.Rejected");
        // An Empty answer without an error is the consent.
        return {};
    }
    if (member == "AuthorizeService") {
        // Only our own pairing goes through this agent; a service asking is no part of it.
        return error("org.bluez.Error.Rejected");
    }
    if (member == "DisplayPinCode" && arguments.size() >= 2) {
        // A code that fails the check is not displayed, yet the call is still answered with Empty.
        if (const std::string* code = std::get_if<std::string>(&arguments[1]); code && IsValidPin(*code))
            answers.display(deviceName, *code);
    } else if (member == "DisplayPasskey") {
        if (const std::optional<int64_t> shown = number(1); shown && *shown >= 0 && *shown <= 999999) {
            // Six digits and the terminating null fit in 8 bytes. The zero padding keeps the
            // passkey as it must be typed: 42 is shown as 000042.
            char code[8];
            std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(*shown));
            answers.display(deviceName, code);
        }
    }
    return {};  // Release, Cancel, and a code shown
}

}  // namespace vq
