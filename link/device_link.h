// The one link to the VQ: a file descriptor (RFCOMM socket, TTY or TCP stream) and the
// blocking exchange with poll()-based time-outs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "base/result_code.h"
#include "link/diagnostic_log.h"
#include "link/known_devices.h"
#include "link/link.h"

namespace vq {

// open() results.
enum class OpenResult : int {
    Ok = 0,
    StartupFailed = 1,
    NoSocket = 2,
    ConnectFailed = 3,
    NotFound = 4,
    Cancelled = 5,  // the attempts were stopped (the window closing)
};
// What the result means, in plain English (the link log and vqtool).
const char* OpenResultText(OpenResult result);

struct BluetoothAddress {
    std::array<uint8_t, 6> bytes{};  // as BlueZ prints it, most significant first
};

// "AA:BB:CC:DD:EE:FF" <-> address; Parse is false for anything else.
bool ParseBluetoothAddress(const std::string& text, BluetoothAddress& address);
std::string FormatBluetoothAddress(const BluetoothAddress& address);

// The devices the system already knows; one lookup pass is one call.
class BluetoothDirectory {
public:
    struct Device {
        std::string name;  // Name, else Alias
        BluetoothAddress address;
    };
    virtual ~BluetoothDirectory() = default;
    // false when the lookup could not begin (the error text goes to `error`).
    virtual bool knownDevices(std::vector<Device>& devices, std::string& error) = 0;
    // An errno-like code for the last failed lookup (logged with the failure).
    virtual int lastErrorCode() const { return 0; }
};

class DeviceLink : public Link {
public:
    DeviceLink();
    ~DeviceLink() override;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Finds and connects the VQ of `device`. A plain name is searched among the Bluetooth
    // devices BlueZ knows (NotFound when absent) and reached over RFCOMM; a TTY or TCP endpoint is
    // opened directly. Any endpoint that cannot be reached, a TTY that cannot be opened
    // included, gives ConnectFailed with its errno as the last connect error. StartupFailed is
    // never returned here.
    OpenResult open(const KnownDevice& device);
    // 0 and the address when a device of that name (any letter case) is known, else 1.
    int findDevice(const std::string& name, BluetoothAddress& address);
    // A negative timeoutMs counts as 0 (only poll).
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply,
                 std::size_t replyLength, const uint8_t* prefix, std::size_t prefixLength,
                 int timeoutMs) override;
    void pause(int ms) override;
    void discardInput() override;
    int readAvailable(uint8_t* into, std::size_t capacity) override;
    uint8_t* replyBuffer() override { return replyBuffer_.data(); }
    void close();
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool isOpen() const { return fd_ >= 0; }
    const std::string& deviceName() const { return deviceName_; }
    int searchResult() const { return searchResult_; }
    int lastConnectError() const { return lastConnectError_; }
    const std::vector<std::string>& logLines() const { return logLines_; }

    // Takes over an already connected descriptor (tests, the simulator in-process).
    void adopt(int fd, const std::string& deviceName);
    // Every byte sent, received or dropped, and every log line, also goes to `log` (null: none).
    // Set while no exchange runs; the log outlives the link's use of it.
    void setDiagnosticLog(DiagnosticLog* log) { diagnostics_ = log; }
    // Replaces the system's directory of known Bluetooth devices (tests).
    void setDirectory(std::unique_ptr<BluetoothDirectory> directory);

    // Observers for the log box: a new line, and whether the box is shown.
    std::function<void(const std::string&)> onLogLine;
    std::function<void(bool)> onSearchVisible;

    // The address the last successful search returned.
    const BluetoothAddress& deviceAddress() const { return deviceAddress_; }

private:
    // The two halves of exchange(): all of the request within its deadline (0 or -2/-3), then
    // exactly replyLength bytes within theirs (0 or -2/-3/-5).
    int sendRequest(const uint8_t* request, std::size_t length, int timeoutMs);
    int receiveReply(uint8_t* reply, std::size_t length, int timeoutMs);
    int waitWithin(short events, std::chrono::steady_clock::time_point deadline, int timeoutMs);
    // Waits until the descriptor can take (POLLOUT) or give (POLLIN) data within timeoutMs.
    // 1 ready, 0 timed out, -1 failed (errno set).
    int waitReady(short events, int timeoutMs);
    BluetoothDirectory& directory();

    int fd_ = -1;
    bool isSocket_ = false;
    BluetoothAddress deviceAddress_;
    int startupStatus_ = 0;
    int searchResult_ = 999;
    int lastConnectError_ = 0;
    std::string deviceName_;
    std::array<uint8_t, kReplyBufferSize> replyBuffer_{};
    std::vector<std::string> logLines_;
    std::unique_ptr<BluetoothDirectory> directory_;
    DiagnosticLog* diagnostics_ = nullptr;
    void record(LinkDirection direction, const uint8_t* bytes, ssize_t length) {
        if (diagnostics_ && length > 0) diagnostics_->recordBytes(direction, bytes, static_cast<std::size_t>(length));
    }
    // Debug builds check that exchanges never overlap (one sequence at a time holds the link).
    std::atomic<bool> exchanging_{false};
};

}  // namespace vq
