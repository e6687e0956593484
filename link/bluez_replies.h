// What the program takes from BlueZ, decoded from D-Bus into plain values first: a device's
// properties (name, address, RSSI, paired, trusted) and the agent's calls while pairing. The
// bluez_adapter turns the D-Bus messages into these values; everything that is then read from
// them is here, checked, and can be tried with any values (the fuzz target does).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vq {

class PairingAgent;
struct BluezDevice;

inline constexpr std::size_t kMinPinLength = 1;
inline constexpr std::size_t kMaxPinLength = 16;
// A PIN BlueZ may be given: 1 to 16 characters, none a control character. The devices window
// and the terminal prompt check what is typed with it.
bool IsValidPin(std::string_view pin);

// One D-Bus value as decoded: nothing (a type the program does not read), a boolean, an integer
// of any width (signed or unsigned, as int64), a string or an object path.
using BluezValue = std::variant<std::monostate, bool, int64_t, std::string>;
using BluezProperties = std::map<std::string, BluezValue>;

// A Device1's properties as a BluezDevice: Name, else Alias (cut at the first control character);
// Address only as AA:BB:CC:DD:EE:FF (upper case), else the device is not taken (nullopt); RSSI only
// from -127 to 20 dBm; Paired and Trusted only as booleans.
std::optional<BluezDevice> DeviceFromProperties(const BluezProperties& properties);

// The agent's answer to one call of BlueZ.
struct AgentAnswer {
    enum class Kind { Empty, Text, Number, Error } kind = Kind::Empty;
    std::string text;        // Text: the PIN; Error: the D-Bus error name
    uint32_t number = 0;     // Number: the passkey
};
// Answers the call `member` with its decoded `arguments` (the device's object path first), asking
// `answers` for a PIN, a passkey or a confirmation. A PIN that IsValidPin refuses and a passkey
// above 999999 decline (org.bluez.Error.Canceled); a call of the wrong shape is rejected.
AgentAnswer AnswerAgentCall(const std::string& member, const std::vector<BluezValue>& arguments,
                            PairingAgent& answers, const std::string& deviceName);

}  // namespace vq
