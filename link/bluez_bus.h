// The D-Bus side shared by the BlueZ files: which bus is the system bus, a private connection to
// it, and reading BlueZ's object manager.
#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>

#include <string>

namespace vq::bluez {

inline constexpr int kCallTimeoutMs = 5000;

// `address`, else DBUS_SYSTEM_BUS_ADDRESS, else the system bus's usual socket.
std::string SystemBusAddress(const std::string& address);

// A private connection of its own, closed when the object goes.
class BusConnection {
public:
    explicit BusConnection(const std::string& address);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    QDBusConnection& get() { return connection_; }

private:
    QString name_;
    QDBusConnection connection_;
};

// Every object of org.bluez with its interfaces and their properties.
using ManagedObjects = QMap<QString, QMap<QString, QVariantMap>>;

// One GetManagedObjects call. False with `failure` set when the call failed.
bool GetManagedObjects(QDBusConnection& bus, ManagedObjects& objects, QDBusError& failure);
// The same, from the reply of a call made without waiting.
bool ReadManagedObjects(const QDBusMessage& reply, ManagedObjects& objects, QDBusError& failure);

// "BlueZ: NAME: MESSAGE".
std::string DescribeFailure(const QDBusError& failure);

}  // namespace vq::bluez
