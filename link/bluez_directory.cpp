// Reads the devices BlueZ already knows from its object manager on the system bus. Blocking
// calls need no event loop, so this works with or without a Qt application object.
#include "link/bluez_directory.h"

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

namespace {

constexpr int kCallTimeoutMs = 5000;
constexpr const char* kDefaultSystemBus = "unix:path=/var/run/dbus/system_bus_socket";

// A private connection for one call, so every pass sees the bus as it is now.
class BusConnection {
public:
    explicit BusConnection(const std::string& address)
        : name_(QStringLiteral("vq-bluez-%1").arg(counter_.fetch_add(1))),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& get() { return connection_; }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
    QDBusConnection connection_;
};

void ReadDevices(const QDBusArgument& objects, std::vector<BluetoothDirectory::Device>& devices) {
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString interface;
            QVariantMap properties;
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface != QLatin1String("org.bluez.Device1")) continue;
            BluetoothDirectory::Device device;
            QString name = properties.value(QStringLiteral("Name")).toString();
            if (name.isEmpty()) name = properties.value(QStringLiteral("Alias")).toString();
            device.name = name.toStdString();
            std::string address = properties.value(QStringLiteral("Address")).toString().toStdString();
            if (ParseBluetoothAddress(address, device.address)) devices.push_back(device);
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
}

}  // namespace

BluezDirectory::BluezDirectory(std::string busAddress) : busAddress_(std::move(busAddress)) {}

bool BluezDirectory::knownDevices(std::vector<Device>& devices, std::string& error) {
    devices.clear();
    error.clear();
    std::string address = busAddress_;
    if (address.empty()) {
        const char* fromEnvironment = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        address = fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultSystemBus;
    }

    BusConnection bus(address);
    if (!bus.get().isConnected()) {
        error = "system bus unavailable: " + bus.get().lastError().message().toStdString();
        errorCode_ = ECONNREFUSED;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    QDBusMessage reply = bus.get().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDBusError failure(reply);
        error = "BlueZ: " + failure.name().toStdString() + ": " + failure.message().toStdString();
        switch (failure.type()) {
            case QDBusError::ServiceUnknown: errorCode_ = ESRCH; break;
            case QDBusError::NoReply:
            case QDBusError::Timeout: errorCode_ = ETIMEDOUT; break;
            default: errorCode_ = EIO; break;
        }
        return false;
    }
    if (reply.arguments().isEmpty() ||
        !reply.arguments().at(0).canConvert<QDBusArgument>()) {
        error = "BlueZ: unexpected reply to GetManagedObjects";
        errorCode_ = EPROTO;
        return false;
    }
    ReadDevices(reply.arguments().at(0).value<QDBusArgument>(), devices);
    errorCode_ = 0;
    return true;
}

}  // namespace vq
