// Finding and pairing VQs through BlueZ: the adapter's state, switching it on, a discovery of
// classic (BR/EDR) devices, pairing with an agent of the program's own, and marking a device
// trusted. One connection to the system bus for the object's life, as BlueZ ties a discovery
// and an agent to the connection that asked for them. Use it from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusConnection;
class QDBusMessage;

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

// A question BlueZ asks during a pairing that runs without waiting (BluezAdapter::startPair).
struct PairingQuestion {
    enum class Kind {
        Pin,        // a PIN to type (1 to 16 characters)
        Passkey,    // a passkey to type (0 to 999999)
        Confirm,    // whether the VQ shows `passkey`
        Authorize,  // whether to pair at all
    } kind = Kind::Pin;
    std::string device;               // the device's name
    std::optional<uint32_t> passkey;  // Confirm
};

// Puts the questions of such a pairing to the user. ask() opens the question and returns at
// once; the user's answer goes to BluezAdapter::answer later. Only one question is open at a time.
class PairingQuestions {
public:
    virtual ~PairingQuestions() = default;
    virtual void ask(const PairingQuestion& question) = 0;
    // A PIN or passkey to be typed on the VQ itself: shown, nothing to answer.
    virtual void display(const std::string& deviceName, const std::string& code) = 0;
    // BlueZ cancelled the pairing (the VQ gave up, or its time ran out) while a question was
    // open: the question goes at once.
    virtual void cancelled() = 0;
};

// What the user answered: `given` false when the question was cancelled; `text` the typed PIN or
// passkey (a Confirm or Authorize question needs only `given`).
struct PairingAnswer {
    bool given = false;
    std::string text;
};

// What one look at BlueZ found: the adapter's state and the devices it knows.
struct BluezSnapshot {
    BluezState state = BluezState::NoBus;
    bool noAnswer = false;  // NoService because BlueZ did not answer in time (it hangs)
    std::vector<BluezDevice> devices;
    std::string error;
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

    // The calls of a window: each returns at once and its callback runs later, from the event
    // loop of the thread that made the call, with BlueZ's answer, or with a failure once the
    // call's own time-out (kCallTimeoutMs, 120 s for Pair) has passed. No callback runs after the
    // adapter is gone. They need a Qt application object.
    void look(std::function<void(const BluezSnapshot&)> done);
    void powerOnAsync(std::function<void(bool switchedOn)> done);
    // Starts a discovery; `done` with false (and lastError()) when BlueZ refused or did not answer.
    void startDiscoveryAsync(std::function<void(bool started)> done);
    // Ends the discovery without waiting: a StartDiscovery still unanswered is stopped when it
    // is answered.
    void stopDiscoveryNow();
    void setTrustedAsync(const std::string& address);
    // Gives the device the alias `name` (a name it can be listed under), without waiting.
    void setAliasAsync(const std::string& address, const std::string& name);
    // Pairs through an agent that asks `questions`; `done` with the outcome. The questions and
    // the callback are used until `done` ran or cancelPair() returned.
    void startPair(const std::string& address, PairingQuestions& questions, std::function<void(PairOutcome)> done);
    // The answer to the open question.
    void answer(const PairingAnswer& answer);
    // Ends the pairing at once: BlueZ is told (CancelPairing) without waiting, `done` never runs.
    void cancelPair();
    bool pairing() const;

private:
    struct Bus;
    struct Pairing;
    void pairStep(unsigned generation);
    // One call of BlueZ to our agent, on the adapter's thread.
    void agentCall(unsigned generation, const QDBusMessage& call, const QDBusConnection& from);
    void endPairing();
    bool findAdapter();
    std::string devicePath(const std::string& address, std::string* name = nullptr, bool* paired = nullptr);

    std::unique_ptr<Bus> bus_;
    std::string adapterPath_;
    std::string lastError_;
    bool discovering_ = false;
    bool wantDiscovery_ = false;   // a StartDiscovery is unanswered, and not stopped since
    bool startPending_ = false;
    std::unique_ptr<Pairing> pairing_;
    // The agents of ended pairings, off the bus; QtDBus may still be delivering a call to one.
    std::vector<std::shared_ptr<void>> retiredAgents_;
    unsigned pairGeneration_ = 0;
};

}  // namespace vq
