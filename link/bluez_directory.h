// The Bluetooth devices BlueZ already knows, read over D-Bus (ObjectManager of org.bluez).
#pragma once

#include <string>
#include <vector>

#include "link/device_link.h"

namespace vq {

class BluezDirectory : public BluetoothDirectory {
public:
    // An empty address means the system bus: DBUS_SYSTEM_BUS_ADDRESS, else its usual socket.
    explicit BluezDirectory(std::string busAddress = {});
    // One GetManagedObjects call; every object with org.bluez.Device1 and a valid Address.
    bool knownDevices(std::vector<Device>& devices, std::string& error) override;
    // ECONNREFUSED no bus, ESRCH no BlueZ on it, ETIMEDOUT no answer, EIO/EPROTO otherwise.
    int lastErrorCode() const override { return errorCode_; }

private:
    std::string busAddress_;
    int errorCode_ = 0;
};

}  // namespace vq
