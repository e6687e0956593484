// Finding and pairing VQs through BlueZ: the adapter's state, switching it on, a discovery of
// classic (BR/EDR) devices, pairing with an agent of the program's own, and marking a device
// trusted. One connection to the system bus for the object's life, as BlueZ ties a discovery
// and an agent to the connection that asked for them. Use it from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vq {

enum class BluezState {
    Ready,
    NoBus,       // the system bus cannot be reached
    NoService,   // no BlueZ on it: the Bluetooth service is not running
    NoAdapter,   // BlueZ runs but has no adapter
    PoweredOff,  // the adapter is switched off
};

struct BluezDevice {
    std::string name;     // Name, else Alias
    std::string address;  // "AA:BB:CC:DD:EE:FF"
    bool paired = false;
    bool trusted = false;
    std::optional<int> rssi;  // dBm, while BlueZ has heard the device lately
};

// Puts the devices named like a VQ first, then the stronger signals, then by name.
void SortFoundDevices(std::vector<BluezDevice>& devices);
bool NamedLikeVq(const std::string& name);

// Answers BlueZ's questions during a pairing. An empty answer declines. The PIN is passed on to
// BlueZ and never kept.
class PairingAgent {
public:
    virtual ~PairingAgent() = default;
    virtual std::optional<std::string> pinCode(const std::string& deviceName) = 0;
    virtual std::optional<uint32_t> passkey(const std::string& deviceName) = 0;
    // Whether the passkey the VQ shows is this one (or, without a passkey, whether to pair at all).
    virtual bool confirm(const std::string& deviceName, std::optional<uint32_t> passkey) = 0;
    // A PIN or passkey to be typed on the VQ itself.
    virtual void display(const std::string& deviceName, const std::string& code) = 0;
};

enum class PairOutcome {
    Paired,
    AlreadyPaired,
    WrongPin,       // the VQ refused the PIN or passkey
    Declined,       // the user cancelled a question
    NotReady,       // the adapter is off
    NoSuchDevice,   // BlueZ does not know the address
    NoEventLoop,    // pairing needs a Qt application object
    Failed,
};

class BluezAdapter {
public:
    // An empty address means the system bus: DBUS_SYSTEM_BUS_ADDRESS, else its usual socket.
    explicit BluezAdapter(std::string busAddress = {});
    // Stops a discovery this object started.
    ~BluezAdapter();
    BluezAdapter(const BluezAdapter&) = delete;
    BluezAdapter& operator=(const BluezAdapter&) = delete;

    // Looks again: the bus, BlueZ, the first adapter and whether it is powered.
    BluezState state();
    // What the last failed call said ("BlueZ: org.bluez.Error...: ...").
    const std::string& lastError() const { return lastError_; }

    // Sets the adapter's Powered property.
    bool powerOn();
    // SetDiscoveryFilter with Transport "bredr", then StartDiscovery.
    bool startDiscovery();
    bool stopDiscovery();
    bool discovering() const { return discovering_; }
    // Every device BlueZ has on the adapter, in BlueZ's order.
    bool devices(std::vector<BluezDevice>& found);
    // Device1.Pair through our agent; it waits in an event loop of its own while BlueZ works
    // and asks, so a window keeps repainting.
    PairOutcome pair(const std::string& address, PairingAgent& agent);
    // Sets Device1.Trusted, so that the VQ may connect without asking.
    bool setTrusted(const std::string& address);

private:
    struct Bus;
    bool findAdapter();
    std::string devicePath(const std::string& address, std::string* name = nullptr, bool* paired = nullptr);

    std::unique_ptr<Bus> bus_;
    std::string adapterPath_;
    std::string lastError_;
    bool discovering_ = false;
};

}  // namespace vq
