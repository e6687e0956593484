// Reads the devices BlueZ already knows from its object manager on the system bus. Blocking
// calls need no event loop, so this works with or without a Qt application object.
#include "link/bluez_directory.h"

#include "link/bluez_bus.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vq {

namespace bluez {

// Opens its own bus connection, asks BlueZ for its managed objects in one blocking call and
// flattens the answer into a device list. knownDevices drives this: it resolves the bus address,
// holds a BusConnection for the length of the call, and gets back nested maps keyed by object
// path, interface and property. Failures come back as a QDBusError, which knownDevices turns into
// an error text and an errno-like code kept for lastErrorCode().
std::string SystemBusAddress(const std::string& address) {
    if (!address.empty()) return address;
    const char* fromEnvironment = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable that is set but empty counts as unset.
    return fromEnvironment && *fromEnvironment ? fromEnvironment : "unix:path=/var/run/dbus/system_bus_socket";
}

namespace {
// Qt registers connections by name, so two that are alive at once need different names; the atomic
// counter gives them that across threads too.
std::atomic<int> connectionCounter{0};
}  // namespace

// name_ must be initialised before connection_, which is registered under it.
BusConnection::BusConnection(const std::string& address)
    : name_(QStringLiteral("vq-bluez-%1").arg(connectionCounter.fetch_add(1))),
      connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}

// Qt's registry keeps the connection under its name until this call; without it, each lookup would
// leave one behind.
BusConnection::~BusConnection() { QDBusConnection::disconnectFromBus(name_); }

bool GetManagedObjects(QDBusConnection& bus, ManagedObjects& objects, QDBusError& failure) {
    objects.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    return ReadManagedObjects(bus.call(call, QDBus::Block, kCallTimeoutMs), objects, failure);
}

bool ReadManagedObjects(const QDBusMessage& reply, ManagedObjects& objects, QDBusError& failure) {
    objects.clear();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failure = QDBusError(reply);
        return false;
    }
    // A reply can be a success and still carry nothing or a plain value; demarshalling needs a
    // QDBusArgument, so other shapes are reported as InvalidSignature.
    if (reply.arguments().isEmpty() || !reply.arguments().at(0).canConvert<QDBusArgument>()) {
        failure = QDBusError(QDBusError::InvalidSignature, QStringLiteral("unexpected reply to GetManagedObjects"));
        return false;
    }
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    // Walks a map of object path to a map of interface name to properties. The begin and end calls
    // must pair up at each level, because atEnd() speaks of the innermost open container.
    argument.beginMap();
    while (!argument.atEnd()) {
        argument.beginMapEntry();
        QDBusObjectPath path;
        argument >> path;
        // The entry is created here, so an object without interfaces still appears, with an empty
        // map.
        QMap<QString, QVariantMap>& interfaces = objects[path.path()];
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString interface;
            QVariantMap properties;
            argument >> interface >> properties;
            argument.endMapEntry();
            interfaces.insert(interface, properties);
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return true;
}

std::string DescribeFailure(const QDBusError& failure) {
    return "BlueZ: " + failure.name().toStdString() + ": " + failure.message().toStdString();
}

}  // namespace bluez

BluezDirectory::BluezDirectory(std::string busAddress) : busAddress_(std::move(busAddress)) {}

bool BluezDirectory::knownDevices(std::vector<Device>& devices, std::string& error) {
    devices.clear();
    error.clear();
    bluez::BusConnection bus(bluez::SystemBusAddress(busAddress_));
    if (!bus.get().isConnected()) {
        error = "system bus unavailable: " + bus.get().lastError().message().toStdString();
        errorCode_ = ECONNREFUSED;
        return false;
    }
    bluez::ManagedObjects objects;
    QDBusError failure;
    if (!bluez::GetManagedObjects(bus.get(), objects, failure)) {
        // For InvalidSignature the text leaves out the D-Bus error name.
        error = failure.type() == QDBusError::InvalidSignature ? "BlueZ: " + failure.message().toStdString()
                                                               : bluez::DescribeFailure(failure);
        switch (failure.type()) {
            case QDBusError::ServiceUnknown: errorCode_ = ESRCH; break;
            case QDBusError::NoReply:
            case QDBusError::Timeout: errorCode_ = ETIMEDOUT; break;
            case QDBusError::InvalidSignature: errorCode_ = EPROTO; break;
            default: errorCode_ = EIO; break;
        }
        return false;
    }
    for (const QMap<QString, QVariantMap>& interfaces : objects) {
        const auto found = interfaces.constFind(QStringLiteral("org.bluez.Device1"));
        if (found == interfaces.constEnd()) continue;
        Device device;
        // A missing property gives an invalid QVariant, whose string is empty, so absent and empty
        // names both fall back to the alias.
        QString name = found->value(QStringLiteral("Name")).toString();
        if (name.isEmpty()) name = found->value(QStringLiteral("Alias")).toString();
        device.name = name.toStdString();
        if (!ParseBluetoothAddress(found->value(QStringLiteral("Address")).toString().toStdString(), device.address))
            continue;
        devices.push_back(device);
        // A device whose own name cannot be a known VQ's (empty, too long) is listed under the
        // alias the devices window gave it as well.
        const QString alias = found->value(QStringLiteral("Alias")).toString();
        // Name "VQ" with alias "Desk" gives two entries with one address, so a search by either
        // finds it. If the name was empty it already holds the alias, and the device is listed
        // once.
        if (!alias.isEmpty() && alias != name) {
            device.name = alias.toStdString();
            devices.push_back(device);
        }
    }
    errorCode_ = 0;
    return true;
}

}  // namespace vq
