// The adapter, discovery, pairing and trust calls of BlueZ, and the agent that answers BlueZ's
// questions while we pair. QtCore and QtDBus only.
#include "link/bluez_adapter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <algorithm>
#include <atomic>
#include <utility>

#include "link/bluez_bus.h"
#include "link/bluez_replies.h"
#include "link/known_devices.h"

namespace vq {

namespace {

const QString kService = QStringLiteral("org.bluez");
const QString kAdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");
const QString kAgentInterface = QStringLiteral("org.bluez.Agent1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A pairing waits for the user at both ends: the PIN typed here, the button on the VQ.
constexpr int kPairTimeoutMs = 120000;

std::atomic<int> agentCounter{0};

// One D-Bus value as the plain value the checks of bluez_replies read.
BluezValue Decoded(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Bool: return value.toBool();
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return static_cast<int64_t>(value.toLongLong());
        case QMetaType::QString: return value.toString().toStdString();
        default: break;
    }
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path().toStdString();
    return std::monostate{};
}

BluezProperties Decoded(const QVariantMap& properties) {
    BluezProperties out;
    for (auto at = properties.constBegin(); at != properties.constEnd(); ++at) out[at.key().toStdString()] = Decoded(at.value());
    return out;
}

QString DeviceName(const QVariantMap& properties) {
    QString name = properties.value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? properties.value(QStringLiteral("Alias")).toString() : name;
}

// Our org.bluez.Agent1. BlueZ's call is answered later, from the pairing's own event loop, so
// the question may open a dialog whatever thread QtDBus delivers the call on.
class Agent : public QDBusVirtualObject {
public:
    Agent(PairingAgent& answers, std::string deviceName, QObject& context)
        : answers_(answers), deviceName_(std::move(deviceName)), context_(context) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kAgentInterface) return false;
        message.setDelayedReply(true);
        QDBusConnection bus = connection;
        QMetaObject::invokeMethod(
            &context_, [this, message, bus]() mutable { bus.send(answer(message)); }, Qt::QueuedConnection);
        return true;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.bluez.Agent1\">"
            "<method name=\"Release\"/>"
            "<method name=\"RequestPinCode\"><arg direction=\"in\" type=\"o\"/><arg direction=\"out\" type=\"s\"/></method>"
            "<method name=\"DisplayPinCode\"><arg direction=\"in\" type=\"o\"/><arg direction=\"in\" type=\"s\"/></method>"
            "<method name=\"RequestPasskey\"><arg direction=\"in\" type=\"o\"/><arg direction=\"out\" type=\"u\"/></method>"
            "<method name=\"DisplayPasskey\"><arg direction=\"in\" type=\"o\"/><arg direction=\"in\" type=\"u\"/>"
            "<arg direction=\"in\" type=\"q\"/></method>"
            "<method name=\"RequestConfirmation\"><arg direction=\"in\" type=\"o\"/><arg direction=\"in\" type=\"u\"/></method>"
            "<method name=\"RequestAuthorization\"><arg direction=\"in\" type=\"o\"/></method>"
            "<method name=\"AuthorizeService\"><arg direction=\"in\" type=\"o\"/><arg direction=\"in\" type=\"s\"/></method>"
            "<method name=\"Cancel\"/>"
            "</interface>");
    }

private:
    QDBusMessage answer(const QDBusMessage& call) {
        std::vector<BluezValue> arguments;
        for (const QVariant& argument : call.arguments()) arguments.push_back(Decoded(argument));
        AgentAnswer answer = AnswerAgentCall(call.member().toStdString(), arguments, answers_, deviceName_);
        switch (answer.kind) {
            case AgentAnswer::Kind::Text: {
                QDBusMessage reply = call.createReply(QVariant(QString::fromStdString(answer.text)));
                std::fill(answer.text.begin(), answer.text.end(), '\0');
                return reply;
            }
            case AgentAnswer::Kind::Number: return call.createReply(QVariant::fromValue(static_cast<quint32>(answer.number)));
            case AgentAnswer::Kind::Error:
                return call.createErrorReply(QString::fromStdString(answer.text),
                                             answer.text == "org.bluez.Error.Canceled" ? QStringLiteral("declined")
                                                                                      : QStringLiteral("rejected"));
            case AgentAnswer::Kind::Empty: break;
        }
        return call.createReply();
    }

    PairingAgent& answers_;
    std::string deviceName_;
    QObject& context_;
};

}  // namespace

bool NamedLikeVq(const std::string& name) { return name.size() >= 2 && SameDeviceName(name.substr(0, 2), "VQ"); }

void SortFoundDevices(std::vector<BluezDevice>& devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const BluezDevice& a, const BluezDevice& b) {
        if (NamedLikeVq(a.name) != NamedLikeVq(b.name)) return NamedLikeVq(a.name);
        const int ra = a.rssi.value_or(-1000), rb = b.rssi.value_or(-1000);
        if (ra != rb) return ra > rb;
        return a.name < b.name;
    });
}

struct BluezAdapter::Bus {
    explicit Bus(const std::string& address) : connection(address) {}
    bluez::BusConnection connection;

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        return connection.get().call(message, QDBus::Block, bluez::kCallTimeoutMs);
    }
};

BluezAdapter::BluezAdapter(std::string busAddress)
    : bus_(std::make_unique<Bus>(bluez::SystemBusAddress(busAddress))) {}

BluezAdapter::~BluezAdapter() {
    if (discovering_) stopDiscovery();
}

BluezState BluezAdapter::state() {
    adapterPath_.clear();
    if (!bus_->connection.get().isConnected()) {
        lastError_ = "system bus unavailable: " + bus_->connection.get().lastError().message().toStdString();
        return BluezState::NoBus;
    }
    bluez::ManagedObjects objects;
    QDBusError failure;
    if (!bluez::GetManagedObjects(bus_->connection.get(), objects, failure)) {
        lastError_ = bluez::DescribeFailure(failure);
        return BluezState::NoService;
    }
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const auto adapter = it->constFind(kAdapterInterface);
        if (adapter == it->constEnd()) continue;
        adapterPath_ = it.key().toStdString();
        if (!adapter->value(QStringLiteral("Powered")).toBool()) {
            lastError_ = "the adapter " + adapterPath_ + " is switched off";
            return BluezState::PoweredOff;
        }
        return BluezState::Ready;
    }
    lastError_ = "BlueZ has no Bluetooth adapter";
    return BluezState::NoAdapter;
}

bool BluezAdapter::findAdapter() { return state() == BluezState::Ready; }

bool BluezAdapter::powerOn() {
    const BluezState now = state();
    if (now == BluezState::Ready) return true;
    if (now != BluezState::PoweredOff) return false;
    const QDBusMessage reply =
        bus_->call(QString::fromStdString(adapterPath_), kProperties, QStringLiteral("Set"),
                   {kAdapterInterface, QStringLiteral("Powered"), QVariant::fromValue(QDBusVariant(true))});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        return false;
    }
    return state() == BluezState::Ready;
}

bool BluezAdapter::startDiscovery() {
    if (!findAdapter()) return false;
    const QString adapter = QString::fromStdString(adapterPath_);
    // Only classic Bluetooth: the VQ speaks RFCOMM, and low-energy gadgets would crowd the list.
    QVariantMap filter;
    filter.insert(QStringLiteral("Transport"), QStringLiteral("bredr"));
    // An adapter that takes no filter still searches, only with more in the list.
    bus_->call(adapter, kAdapterInterface, QStringLiteral("SetDiscoveryFilter"), {filter});
    const QDBusMessage reply = bus_->call(adapter, kAdapterInterface, QStringLiteral("StartDiscovery"));
    if (reply.type() != QDBusMessage::ReplyMessage &&
        QDBusError(reply).name() != QLatin1String("org.bluez.Error.InProgress")) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        return false;
    }
    discovering_ = true;
    return true;
}

bool BluezAdapter::stopDiscovery() {
    if (!discovering_) return true;
    discovering_ = false;
    if (adapterPath_.empty()) return true;
    const QDBusMessage reply =
        bus_->call(QString::fromStdString(adapterPath_), kAdapterInterface, QStringLiteral("StopDiscovery"));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        return false;
    }
    return true;
}

bool BluezAdapter::devices(std::vector<BluezDevice>& found) {
    found.clear();
    if (adapterPath_.empty()) state();  // a switched-off adapter still lists what BlueZ knows
    if (adapterPath_.empty()) return false;
    bluez::ManagedObjects objects;
    QDBusError failure;
    if (!bluez::GetManagedObjects(bus_->connection.get(), objects, failure)) {
        lastError_ = bluez::DescribeFailure(failure);
        return false;
    }
    const QString adapter = QString::fromStdString(adapterPath_);
    for (const QMap<QString, QVariantMap>& interfaces : objects) {
        const auto device = interfaces.constFind(kDeviceInterface);
        if (device == interfaces.constEnd()) continue;
        if (device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() != adapter) continue;
        // A device without a well-formed address is not listed.
        if (std::optional<BluezDevice> d = DeviceFromProperties(Decoded(*device))) found.push_back(std::move(*d));
    }
    return true;
}

std::string BluezAdapter::devicePath(const std::string& address, std::string* name, bool* paired) {
    bluez::ManagedObjects objects;
    QDBusError failure;
    if (!bluez::GetManagedObjects(bus_->connection.get(), objects, failure)) {
        lastError_ = bluez::DescribeFailure(failure);
        return {};
    }
    const QString adapter = QString::fromStdString(adapterPath_);
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const auto device = it->constFind(kDeviceInterface);
        if (device == it->constEnd()) continue;
        if (device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() != adapter) continue;
        if (device->value(QStringLiteral("Address")).toString().compare(QString::fromStdString(address),
                                                                        Qt::CaseInsensitive) != 0)
            continue;
        if (name) *name = DeviceName(*device).toStdString();
        if (paired) *paired = device->value(QStringLiteral("Paired")).toBool();
        return it.key().toStdString();
    }
    lastError_ = "BlueZ knows no device " + address;
    return {};
}

PairOutcome BluezAdapter::pair(const std::string& address, PairingAgent& answers) {
    if (!QCoreApplication::instance()) return PairOutcome::NoEventLoop;
    const BluezState now = state();
    if (now == BluezState::PoweredOff) return PairOutcome::NotReady;
    if (now != BluezState::Ready) return PairOutcome::Failed;
    std::string name;
    bool paired = false;
    const std::string path = devicePath(address, &name, &paired);
    if (path.empty()) return PairOutcome::NoSuchDevice;
    if (paired) return PairOutcome::AlreadyPaired;

    QDBusConnection& bus = bus_->connection.get();
    QObject context;
    Agent agent(answers, name, context);
    const QString agentPath = QStringLiteral("/org/vqservice/agent%1").arg(agentCounter.fetch_add(1));
    if (!bus.registerVirtualObject(agentPath, &agent, QDBusConnection::SingleNode)) {
        lastError_ = "the pairing agent could not be offered on the bus";
        return PairOutcome::Failed;
    }
    const QString manager = QStringLiteral("/org/bluez");
    const QString managerInterface = QStringLiteral("org.bluez.AgentManager1");
    QDBusMessage reply = bus_->call(manager, managerInterface, QStringLiteral("RegisterAgent"),
                                    {QVariant::fromValue(QDBusObjectPath(agentPath)), QStringLiteral("KeyboardDisplay")});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        bus.unregisterObject(agentPath);
        return PairOutcome::Failed;
    }

    QDBusMessage pairCall =
        QDBusMessage::createMethodCall(kService, QString::fromStdString(path), kDeviceInterface, QStringLiteral("Pair"));
    QDBusPendingCall pending = bus.asyncCall(pairCall, kPairTimeoutMs);
    {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!pending.isFinished()) loop.exec();
    }
    reply = pending.reply();
    bus_->call(manager, managerInterface, QStringLiteral("UnregisterAgent"),
               {QVariant::fromValue(QDBusObjectPath(agentPath))});
    bus.unregisterObject(agentPath);

    if (reply.type() == QDBusMessage::ReplyMessage) return PairOutcome::Paired;
    const QDBusError failure(reply);
    lastError_ = bluez::DescribeFailure(failure);
    const QString error = failure.name();
    if (error == QLatin1String("org.bluez.Error.AlreadyExists")) return PairOutcome::AlreadyPaired;
    if (error == QLatin1String("org.bluez.Error.AuthenticationFailed") ||
        error == QLatin1String("org.bluez.Error.AuthenticationRejected"))
        return PairOutcome::WrongPin;
    if (error == QLatin1String("org.bluez.Error.AuthenticationCanceled")) return PairOutcome::Declined;
    if (error == QLatin1String("org.bluez.Error.NotReady")) return PairOutcome::NotReady;
    if (error == QLatin1String("org.bluez.Error.DoesNotExist")) return PairOutcome::NoSuchDevice;
    return PairOutcome::Failed;
}

bool BluezAdapter::setTrusted(const std::string& address) {
    if (!findAdapter()) return false;
    const std::string path = devicePath(address);
    if (path.empty()) return false;
    const QDBusMessage reply =
        bus_->call(QString::fromStdString(path), kProperties, QStringLiteral("Set"),
                   {kDeviceInterface, QStringLiteral("Trusted"), QVariant::fromValue(QDBusVariant(true))});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        return false;
    }
    return true;
}

}  // namespace vq
