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

// Numbers the agents' object paths, agent0, agent1 and so on, for the blocking and the
// non-blocking pairing alike. A new agent thus never meets the path of an earlier one, even with
// several adapters in the process.
std::atomic<int> agentCounter{0};

// One D-Bus value as the plain value the checks of bluez_replies read.
BluezValue Decoded(const QVariant& value) {
    // The integer types of D-Bus are widened to one type, so the checks need not know that a
    // signal strength comes as a 16-bit number and a passkey as an unsigned 32-bit one.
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
    // An object path is not a built-in type of QVariant, so the switch cannot name it; it becomes
    // plain text. What is left, such as an array or a map, becomes monostate, which stands for a
    // value that is not read.
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path().toStdString();
    return std::monostate{};
}

BluezProperties Decoded(const QVariantMap& properties) {
    BluezProperties out;
    for (auto at = properties.constBegin(); at != properties.constEnd(); ++at) out[at.key().toStdString()] = Decoded(at.value());
    return out;
}

// A missing property reads as an empty string, so Alias stands in for a Name that is absent or
// empty. With neither, the result is empty.
QString DeviceName(const QVariantMap& properties) {
    QString name = properties.value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? properties.value(QStringLiteral("Alias")).toString() : name;
}

// Keeps the order of the arguments, since AnswerAgentCall gets them by place and not by name.
std::vector<BluezValue> ArgumentsOf(const QDBusMessage& call) {
    std::vector<BluezValue> arguments;
    for (const QVariant& argument : call.arguments()) arguments.push_back(Decoded(argument));
    return arguments;
}

// The reply to an agent call; a PIN's copy in `answer` is overwritten once it is in the reply.
QDBusMessage ReplyOf(const QDBusMessage& call, AgentAnswer answer) {
    switch (answer.kind) {
        case AgentAnswer::Kind::Text: {
            QDBusMessage reply = call.createReply(QVariant(QString::fromStdString(answer.text)));
            std::fill(answer.text.begin(), answer.text.end(), '\0');
            return reply;
        }
        // The type of the QVariant decides the D-Bus signature of the reply, and RequestPasskey
        // must return an unsigned 32-bit number ("u").
        case AgentAnswer::Kind::Number: return call.createReply(QVariant::fromValue(static_cast<quint32>(answer.number)));
        case AgentAnswer::Kind::Error:
            // For an error, `text` holds the D-Bus error name that BlueZ reads; the second
            // argument is the message that goes with it.
            return call.createErrorReply(QString::fromStdString(answer.text),
                                         answer.text == "org.bluez.Error.Canceled" ? QStringLiteral("declined")
                                                                                  : QStringLiteral("rejected"));
        case AgentAnswer::Kind::Empty: break;
    }
    return call.createReply();
}

// The PairingAgent that AnswerAgentCall asks, for a pairing whose questions are answered later:
// the first run records what is asked and answers nothing; once the user answered, a second
// run gives the held answer, so every check of the call and the answer stays in one place.
class HeldAnswers : public PairingAgent {
public:
    // Without `held` this is the recording run of agentCall; with it, the answering run of
    // BluezAdapter::answer. Both references are borrowed and must outlive the object.
    explicit HeldAnswers(PairingQuestions& questions, const PairingAnswer* held = nullptr)
        : questions_(questions), held_(held) {}
    // Set by each callback that needs the user. Still empty after AnswerAgentCall, it tells
    // agentCall that the reply is final and can go out at once.
    std::optional<PairingQuestion> asked;

    std::optional<std::string> pinCode(const std::string& device) override {
        asked = PairingQuestion{PairingQuestion::Kind::Pin, device, std::nullopt};
        // No value means both "not answered yet" and "declined". The two do not mix: the recording
        // run sets `asked`, and agentCall then drops the reply made from this.
        if (!held_ || !held_->given) return std::nullopt;
        return held_->text;
    }
    std::optional<uint32_t> passkey(const std::string& device) override {
        asked = PairingQuestion{PairingQuestion::Kind::Passkey, device, std::nullopt};
        // One to six digits pass, so the value is at most 999999 and std::stoul cannot throw.
        // "012345" becomes 12345; "1234567", "12a4" and an empty text are refused.
        if (!held_ || !held_->given || held_->text.empty() || held_->text.size() > 6 ||
            held_->text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return static_cast<uint32_t>(std::stoul(held_->text));
    }
    bool confirm(const std::string& device, std::optional<uint32_t> passkey) override {
        // With a number the user compares it at both ends (Confirm); without one, the user is
        // asked just to let the pairing go on (Authorize).
        asked = PairingQuestion{passkey ? PairingQuestion::Kind::Confirm : PairingQuestion::Kind::Authorize, device, passkey};
        return held_ && held_->given;
    }
    // Showing a code needs no answer, so it goes straight to the user interface and `asked` stays
    // empty.
    void display(const std::string& device, const std::string& code) override { questions_.display(device, code); }

private:
    PairingQuestions& questions_;
    const PairingAnswer* held_;
};

// Our org.bluez.Agent1 for a pairing that does not wait: each call of BlueZ goes, queued, to the
// adapter on its own thread, which answers it at once or when the user has.
class QuestionAgent : public QDBusVirtualObject {
public:
    // `deliver` runs on the thread QtDBus brings the call on, so it has to pass the call on and
    // not touch the pairing itself.
    QuestionAgent(std::function<void(const QDBusMessage&, const QDBusConnection&)> deliver) : deliver_(std::move(deliver)) {}
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the calls of other interfaces to QtDBus.
        if (message.interface() != kAgentInterface) return false;
        // The reply is not ready when this returns; agentCall or BluezAdapter::answer sends it.
        message.setDelayedReply(true);
        deliver_(message, connection);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    const std::function<void(const QDBusMessage&, const QDBusConnection&)> deliver_;
};

// Our org.bluez.Agent1. BlueZ's call is answered later, from the pairing's own event loop, so
// the question may open a dialog whatever thread QtDBus delivers the call on.
class Agent : public QDBusVirtualObject {
public:
    // The references are kept, so `answers` and `context` must outlive the agent. The thread that
    // `context` lives in is the one the questions are asked on.
    Agent(PairingAgent& answers, std::string deviceName, QObject& context)
        : answers_(answers), deviceName_(std::move(deviceName)), context_(context) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kAgentInterface) return false;
        message.setDelayedReply(true);
        QDBusConnection bus = connection;
        // The call is queued with copies of the message and the connection, since both arguments
        // are gone by the time it runs. If `context_` is destroyed first, Qt drops the queued
        // call.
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
    // Asks the PairingAgent and returns when it has answered, so a dialog opened there holds back
    // the reply to BlueZ until it closes.
    QDBusMessage answer(const QDBusMessage& call) { return ReplyOf(call, AnswerAgentCall(call.member().toStdString(), ArgumentsOf(call), answers_, deviceName_)); }

    PairingAgent& answers_;
    std::string deviceName_;
    QObject& context_;
};

}  // namespace

// The length is checked first: a name of one character or none is never taken for a VQ.
bool NamedLikeVq(const std::string& name) { return name.size() >= 2 && SameDeviceName(name.substr(0, 2), "VQ"); }

// Devices named like a VQ come first, then the stronger signal, then the name. "VQ1" at -80, a
// phone at -40 and "VQ2" without a signal sort as VQ1, VQ2, phone: the missing signal counts as
// -1000, below real readings, but the name still puts VQ2 before the phone.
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
    // The watchers of calls made without waiting live here: they go with the adapter, and so
    // does every callback that has not run.
    QObject context;

    // Sends the call and returns; `done` gets the reply, or an error message after `timeoutMs`,
    // from the event loop. An empty `done` means that the outcome does not matter.
    void callAsync(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
                   int timeoutMs, std::function<void(const QDBusMessage&)> done) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = connection.get().asyncCall(message, timeoutMs);
        // A child of `context`, so a watcher whose answer never comes is deleted with the Bus.
        auto* watcher = new QDBusPendingCallWatcher(pending, &context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context, [watcher, done = std::move(done)] {
            // The watcher is in the middle of its own signal here, so it may be deleted only after
            // control is back in the event loop.
            watcher->deleteLater();
            if (done) done(watcher->reply());
        });
    }

    // Blocks the thread, without running its event loop, until the reply or the time limit.
    // Failures come back as a message too, so callers must check that the type is ReplyMessage.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        return connection.get().call(message, QDBus::Block, bluez::kCallTimeoutMs);
    }
};

// Reports no failed connection itself; state() and look() check the connection and say so.
BluezAdapter::BluezAdapter(std::string busAddress)
    : bus_(std::make_unique<Bus>(bluez::SystemBusAddress(busAddress))) {}

// What one startPair needs until it ends. `pairing_` points to it meanwhile and is null otherwise;
// endPairing destroys it, so a reference to it must not be used after that.
struct BluezAdapter::Pairing {
    std::string address, path, name;
    QString agentPath;
    // Borrowed from the caller of startPair; it has to live until `done` runs or the pairing is
    // cancelled.
    PairingQuestions* questions = nullptr;
    std::function<void(PairOutcome)> done;
    std::shared_ptr<QDBusVirtualObject> agent;
    // True once the agent object is offered on our connection, which is before BlueZ has accepted
    // it; endPairing takes back both.
    bool registered = false;
    int step = 0;                // 0 look, 1 register the agent, 2 pair
    // A default-made message is of type InvalidMessage, so a type of MethodCallMessage is the test
    // for an open question.
    QDBusMessage openQuestion;   // the agent call the user has yet to answer
    // A placeholder until agentCall stores the connection that the question came on.
    QDBusConnection replyBus{QString()};
};

BluezAdapter::~BluezAdapter() {
    // Neither ends with a wait: BlueZ also ends a discovery and drops an agent when our
    // connection closes.
    if (pairing_) cancelPair();
    if (discovering_ || startPending_) stopDiscoveryNow();
    // cancelPair and stopDiscoveryNow still send through the bus, so it goes after them. The
    // agents go last, when the connection that might call them has been given up.
    bus_.reset();
    retiredAgents_.clear();
}

BluezState BluezAdapter::state() {
    // Cleared first, so after a failure no path of an earlier look is left. It is set again for
    // both Ready and PoweredOff, as powerOn needs the path of an adapter that is off.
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
    // The first adapter in the map's order is the one used, even if it is off and another is on.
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

// An adapter that is switched off counts as not found here, though adapterPath_ is then set.
bool BluezAdapter::findAdapter() { return state() == BluezState::Ready; }

// Sends nothing to BlueZ when the adapter is already on, and gives up at once when there is no
// bus, service or adapter.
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
    // Asked afresh, so true means that the adapter itself reports being on.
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
    // InProgress means that a search is already running, which is as good as one started here.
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
    // Cleared before the call, so a second stopDiscovery sends nothing, even when the first one
    // failed.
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

// False means that BlueZ could not be asked or has no adapter; true with an empty list means that
// it knows no device.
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
        // BlueZ lists the devices of all its adapters in one reply; those of another adapter could
        // not be reached through ours.
        if (device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() != adapter) continue;
        // A device without a well-formed address is not listed.
        if (std::optional<BluezDevice> d = DeviceFromProperties(Decoded(*device))) found.push_back(std::move(*d));
    }
    return true;
}

// Needs adapterPath_ from a state() before it. `name` and `paired` may be null and are written
// only when the device is found; otherwise the result is empty and lastError_ tells why. The
// address is compared without regard to case.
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

// Returns when the pairing has ended, but runs an event loop meanwhile, so other events of the
// thread are handled and BlueZ's questions reach `answers` from inside this call.
PairOutcome BluezAdapter::pair(const std::string& address, PairingAgent& answers) {
    // Without an application object there is no event loop to wait in, and the questions could not
    // be answered.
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
    // Made on the calling thread, so the questions queued to it run in the loop below.
    QObject context;
    Agent agent(answers, name, context);
    const QString agentPath = QStringLiteral("/org/vqservice/agent%1").arg(agentCounter.fetch_add(1));
    // The object has to be on the bus before BlueZ is told of it, because BlueZ may call it from
    // then on.
    if (!bus.registerVirtualObject(agentPath, &agent, QDBusConnection::SingleNode)) {
        lastError_ = "the pairing agent could not be offered on the bus";
        return PairOutcome::Failed;
    }
    const QString manager = QStringLiteral("/org/bluez");
    const QString managerInterface = QStringLiteral("org.bluez.AgentManager1");
    QDBusMessage reply = bus_->call(manager, managerInterface, QStringLiteral("RegisterAgent"),
                                    {QVariant::fromValue(QDBusObjectPath(agentPath)), QStringLiteral("KeyboardDisplay")});
    // From here until the end an early return must take the agent object off the bus, since it
    // lives on this stack.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = bluez::DescribeFailure(QDBusError(reply));
        bus.unregisterObject(agentPath);
        return PairOutcome::Failed;
    }

    QDBusMessage pairCall =
        QDBusMessage::createMethodCall(kService, QString::fromStdString(path), kDeviceInterface, QStringLiteral("Pair"));
    // Not a blocking call: BlueZ asks its questions while Pair is still open, and a blocked thread
    // would never answer them, so the pairing would run into its time limit.
    QDBusPendingCall pending = bus.asyncCall(pairCall, kPairTimeoutMs);
    {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // A reply that is already there needs no loop.
        if (!pending.isFinished()) loop.exec();
    }
    reply = pending.reply();
    // Done before the outcome is looked at, so success and failure both leave no agent behind in
    // BlueZ or on the connection.
    bus_->call(manager, managerInterface, QStringLiteral("UnregisterAgent"),
               {QVariant::fromValue(QDBusObjectPath(agentPath))});
    bus.unregisterObject(agentPath);

    // lastError_ is filled for each error reply, including AlreadyExists, which the caller gets as
    // AlreadyPaired. A name not listed here, such as a timeout, becomes Failed.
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

// Needs an adapter that is on and a device BlueZ already knows; unlike setTrustedAsync it waits
// and reports a refusal.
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

// --- The calls that do not wait --------------------------------------------------------------

namespace {

// The state and the devices of one GetManagedObjects reply, as state() and devices() read them.
BluezSnapshot SnapshotOf(const QDBusMessage& reply, std::string& adapterPath) {
    BluezSnapshot snapshot;
    // Emptied first, as in state(): after a failed reply adapterPath_ must not name an adapter
    // that may be gone.
    adapterPath.clear();
    bluez::ManagedObjects objects;
    QDBusError failure;
    if (!bluez::ReadManagedObjects(reply, objects, failure)) {
        snapshot.state = BluezState::NoService;
        // Tells a BlueZ that stayed silent from one that answered with an error; the state is
        // NoService for both.
        snapshot.noAnswer = failure.type() == QDBusError::NoReply || failure.type() == QDBusError::Timeout;
        snapshot.error = bluez::DescribeFailure(failure);
        return snapshot;
    }
    // Holds unless the loop finds an adapter.
    snapshot.state = BluezState::NoAdapter;
    snapshot.error = "BlueZ has no Bluetooth adapter";
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const auto adapter = it->constFind(kAdapterInterface);
        if (adapter == it->constEnd()) continue;
        adapterPath = it.key().toStdString();
        const bool powered = adapter->value(QStringLiteral("Powered")).toBool();
        snapshot.state = powered ? BluezState::Ready : BluezState::PoweredOff;
        snapshot.error = powered ? std::string() : "the adapter " + adapterPath + " is switched off";
        break;
    }
    // An adapter that is off has its path set and goes on, so its known devices are listed as
    // well.
    if (adapterPath.empty()) return snapshot;
    const QString adapter = QString::fromStdString(adapterPath);
    for (const QMap<QString, QVariantMap>& interfaces : objects) {
        const auto device = interfaces.constFind(kDeviceInterface);
        if (device == interfaces.constEnd()) continue;
        if (device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() != adapter) continue;
        if (std::optional<BluezDevice> d = DeviceFromProperties(Decoded(*device))) snapshot.devices.push_back(std::move(*d));
    }
    return snapshot;
}

// Builds the path by BlueZ's naming instead of asking for it: adapter /org/bluez/hci0 and an
// address that begins 00:1A give /org/bluez/hci0/dev_00_1A and so on. D-Bus paths hold no colon,
// so the replacement leaves the adapter's part as it is.
QString DevicePathOf(const std::string& adapterPath, const std::string& address) {
    QString path = QString::fromStdString(adapterPath) + QStringLiteral("/dev_") + QString::fromStdString(address);
    path.replace(QLatin1Char(':'), QLatin1Char('_'));
    return path;
}

}  // namespace

// One call brings both the state and the devices. `done` never runs inside look itself, so a
// caller can finish its own setup after calling it.
void BluezAdapter::look(std::function<void(const BluezSnapshot&)> done) {
    if (!bus_->connection.get().isConnected()) {
        lastError_ = "system bus unavailable: " + bus_->connection.get().lastError().message().toStdString();
        BluezSnapshot none;
        none.error = lastError_;
        // Still later, as every answer of these calls comes.
        QMetaObject::invokeMethod(&bus_->context, [none, done = std::move(done)] { done(none); }, Qt::QueuedConnection);
        return;
    }
    bus_->callAsync(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                    QStringLiteral("GetManagedObjects"), {}, bluez::kCallTimeoutMs,
                    [this, done = std::move(done)](const QDBusMessage& reply) {
                        // adapterPath_ is renewed before `done` runs, so `done` can call
                        // powerOnAsync or startDiscoveryAsync right away. The callback holds
                        // `this`, which is sound because its watcher belongs to the Bus that the
                        // destructor resets.
                        const BluezSnapshot snapshot = SnapshotOf(reply, adapterPath_);
                        if (!snapshot.error.empty()) lastError_ = snapshot.error;
                        done(snapshot);
                    });
}

// Works on the adapter of the last look and does not look by itself; without one it answers false,
// later. Unlike powerOn, true means that BlueZ accepted the change, not that the state was read
// again.
void BluezAdapter::powerOnAsync(std::function<void(bool)> done) {
    if (adapterPath_.empty()) {
        QMetaObject::invokeMethod(&bus_->context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    bus_->callAsync(QString::fromStdString(adapterPath_), kProperties, QStringLiteral("Set"),
                    {kAdapterInterface, QStringLiteral("Powered"), QVariant::fromValue(QDBusVariant(true))},
                    bluez::kCallTimeoutMs, [this, done = std::move(done)](const QDBusMessage& reply) {
                        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
                        if (!ok) lastError_ = bluez::DescribeFailure(QDBusError(reply));
                        done(ok);
                    });
}

// Needs a look before it, for adapterPath_. wantDiscovery_ holds what the caller wants,
// startPending_ that BlueZ has yet to answer, and discovering_ that a search is running.
void BluezAdapter::startDiscoveryAsync(std::function<void(bool)> done) {
    if (adapterPath_.empty()) {
        lastError_ = "BlueZ has no Bluetooth adapter";
        QMetaObject::invokeMethod(&bus_->context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    const QString adapter = QString::fromStdString(adapterPath_);
    QVariantMap filter;
    filter.insert(QStringLiteral("Transport"), QStringLiteral("bredr"));
    // Sent before StartDiscovery on the same connection, so BlueZ has it first; its answer is not
    // needed (an adapter that takes no filter still searches).
    bus_->callAsync(adapter, kAdapterInterface, QStringLiteral("SetDiscoveryFilter"), {filter}, bluez::kCallTimeoutMs, {});
    // Both are set before the call goes out, so a stopDiscoveryNow that comes before the answer
    // finds a pending start and can withdraw the wish.
    wantDiscovery_ = true;
    startPending_ = true;
    bus_->callAsync(adapter, kAdapterInterface, QStringLiteral("StartDiscovery"), {}, bluez::kCallTimeoutMs,
                    [this, adapter, done = std::move(done)](const QDBusMessage& reply) {
                        startPending_ = false;
                        const bool ok = reply.type() == QDBusMessage::ReplyMessage ||
                                        QDBusError(reply).name() == QLatin1String("org.bluez.Error.InProgress");
                        if (!ok) lastError_ = bluez::DescribeFailure(QDBusError(reply));
                        if (ok && !wantDiscovery_) {
                            // Stopped before BlueZ answered: it ends now.
                            bus_->callAsync(adapter, kAdapterInterface, QStringLiteral("StopDiscovery"), {},
                                            bluez::kCallTimeoutMs, {});
                            // `done` is not called for a start that was stopped meanwhile, and
                            // discovering_ stays false.
                            return;
                        }
                        discovering_ = ok;
                        done(ok);
                    });
}

void BluezAdapter::stopDiscoveryNow() {
    // Read before the flags are cleared, or there would never be anything to stop.
    const bool running = discovering_ || startPending_;
    wantDiscovery_ = false;
    discovering_ = false;
    // A start still pending is left to its own callback: that one sees wantDiscovery_ false and
    // sends StopDiscovery after BlueZ's answer. With neither a search nor a start there is nothing
    // to send.
    if (!running || adapterPath_.empty() || startPending_) return;  // a pending start stops when answered
    bus_->callAsync(QString::fromStdString(adapterPath_), kAdapterInterface, QStringLiteral("StopDiscovery"), {},
                    bluez::kCallTimeoutMs, {});
}

// Without an adapter from an earlier look nothing is sent. The outcome is reported nowhere, not
// even in lastError_.
void BluezAdapter::setTrustedAsync(const std::string& address) {
    if (adapterPath_.empty()) return;
    bus_->callAsync(DevicePathOf(adapterPath_, address), kProperties, QStringLiteral("Set"),
                    {kDeviceInterface, QStringLiteral("Trusted"), QVariant::fromValue(QDBusVariant(true))},
                    bluez::kCallTimeoutMs, {});
}

// Sets the name that BlueZ shows for the device on this computer; like setTrustedAsync it needs an
// earlier look and drops the answer.
void BluezAdapter::setAliasAsync(const std::string& address, const std::string& name) {
    if (adapterPath_.empty()) return;
    bus_->callAsync(DevicePathOf(adapterPath_, address), kProperties, QStringLiteral("Set"),
                    {kDeviceInterface, QStringLiteral("Alias"), QVariant::fromValue(QDBusVariant(QString::fromStdString(name)))},
                    bluez::kCallTimeoutMs, {});
}

bool BluezAdapter::pairing() const { return pairing_ != nullptr; }

// Looks, registers an agent, then pairs, with each step started by the reply to the one before.
// `done` runs once at the end, but not when the pairing is cancelled.
void BluezAdapter::startPair(const std::string& address, PairingQuestions& questions, std::function<void(PairOutcome)> done) {
    // One pairing at a time: the earlier one is dropped and its `done` never runs.
    if (pairing_) cancelPair();
    pairing_ = std::make_unique<Pairing>();
    pairing_->address = address;
    pairing_->questions = &questions;
    pairing_->done = std::move(done);
    // Each callback carries this number and does nothing when it is no longer current. A first
    // pairing has 1, cancelling it makes 2 and the next start 3, so a late reply to the first is
    // not taken for the new one's.
    const unsigned generation = ++pairGeneration_;
    // The device's path and name, and whether it is paired already, from a fresh look.
    look([this, generation](const BluezSnapshot& snapshot) {
        if (!pairing_ || generation != pairGeneration_) return;
        Pairing& p = *pairing_;
        auto finish = [this](PairOutcome outcome) {
            // Moved out first, because endPairing destroys the Pairing that holds it. It is called
            // last, when pairing_ is null again, so it may start another pairing. After `finish`
            // the reference `p` is dead, hence the return at each use.
            std::function<void(PairOutcome)> done = std::move(pairing_->done);
            endPairing();
            done(outcome);
        };
        if (snapshot.state == BluezState::PoweredOff) return finish(PairOutcome::NotReady);
        if (snapshot.state != BluezState::Ready) return finish(PairOutcome::Failed);
        const auto device = std::find_if(snapshot.devices.begin(), snapshot.devices.end(), [&](const BluezDevice& d) {
            return QString::fromStdString(d.address).compare(QString::fromStdString(p.address), Qt::CaseInsensitive) == 0;
        });
        if (device == snapshot.devices.end()) {
            // Written before `finish`, while `p` still exists.
            lastError_ = "BlueZ knows no device " + p.address;
            return finish(PairOutcome::NoSuchDevice);
        }
        if (device->paired) return finish(PairOutcome::AlreadyPaired);
        p.name = device->name;
        // Built from the address as BlueZ spells it, not as the caller typed it: object paths are
        // case sensitive, while the search above is not.
        p.path = DevicePathOf(adapterPath_, device->address).toStdString();
        pairStep(generation);
    });
}

// Runs twice for a pairing: from step 0 it offers the agent and registers it, and the reply brings
// it back at step 1 to send Pair. The caller must have checked that pairing_ is set and the
// generation current.
void BluezAdapter::pairStep(unsigned generation) {
    Pairing& p = *pairing_;
    auto finish = [this](PairOutcome outcome) {
        std::function<void(PairOutcome)> done = std::move(pairing_->done);
        endPairing();
        done(outcome);
    };
    QDBusConnection& bus = bus_->connection.get();
    const QString manager = QStringLiteral("/org/bluez");
    const QString managerInterface = QStringLiteral("org.bluez.AgentManager1");
    if (p.step == 0) {
        p.step = 1;
        p.agentPath = QStringLiteral("/org/vqservice/agent%1").arg(agentCounter.fetch_add(1));
        QObject* context = &bus_->context;
        // The lambda may run on a thread of QtDBus, so it touches no member of the pairing and
        // only queues the call to the adapter's thread. The generation goes with it, so that
        // agentCall can refuse a call that arrives late.
        p.agent = std::make_shared<QuestionAgent>([this, context, generation](const QDBusMessage& call, const QDBusConnection& from) {
            QMetaObject::invokeMethod(
                context, [this, generation, call, from] { agentCall(generation, call, from); }, Qt::QueuedConnection);
        });
        if (!bus.registerVirtualObject(p.agentPath, p.agent.get(), QDBusConnection::SingleNode)) {
            lastError_ = "the pairing agent could not be offered on the bus";
            return finish(PairOutcome::Failed);
        }
        // Set before BlueZ answers, so that endPairing takes the object off the bus even when
        // RegisterAgent is refused.
        p.registered = true;
        bus_->callAsync(manager, managerInterface, QStringLiteral("RegisterAgent"),
                        {QVariant::fromValue(QDBusObjectPath(p.agentPath)), QStringLiteral("KeyboardDisplay")},
                        bluez::kCallTimeoutMs, [this, generation, finish](const QDBusMessage& reply) {
                            if (!pairing_ || generation != pairGeneration_) return;
                            if (reply.type() != QDBusMessage::ReplyMessage) {
                                lastError_ = bluez::DescribeFailure(QDBusError(reply));
                                return finish(PairOutcome::Failed);
                            }
                            // Pair goes out only after BlueZ has accepted the agent; sooner, its
                            // questions might find no agent of ours.
                            pairStep(generation);
                        });
        return;
    }
    p.step = 2;
    // The long time limit is for the user at both ends; the other calls here end after
    // kCallTimeoutMs.
    bus_->callAsync(QString::fromStdString(p.path), kDeviceInterface, QStringLiteral("Pair"), {}, kPairTimeoutMs,
                    [this, generation, finish](const QDBusMessage& reply) {
                        // Cancelled, or replaced by a newer pairing: the reply is dropped, and
                        // lastError_ stays as it is.
                        if (!pairing_ || generation != pairGeneration_) return;
                        if (reply.type() == QDBusMessage::ReplyMessage) return finish(PairOutcome::Paired);
                        const QDBusError failure(reply);
                        lastError_ = bluez::DescribeFailure(failure);
                        const QString error = failure.name();
                        if (error == QLatin1String("org.bluez.Error.AlreadyExists")) return finish(PairOutcome::AlreadyPaired);
                        if (error == QLatin1String("org.bluez.Error.AuthenticationFailed") ||
                            error == QLatin1String("org.bluez.Error.AuthenticationRejected"))
                            return finish(PairOutcome::WrongPin);
                        if (error == QLatin1String("org.bluez.Error.AuthenticationCanceled")) return finish(PairOutcome::Declined);
                        if (error == QLatin1String("org.bluez.Error.NotReady")) return finish(PairOutcome::NotReady);
                        if (error == QLatin1String("org.bluez.Error.DoesNotExist")) return finish(PairOutcome::NoSuchDevice);
                        finish(PairOutcome::Failed);
                    });
}

// Runs on the adapter's thread. A call is answered here at once, or kept in openQuestion until
// answer() is called.
void BluezAdapter::agentCall(unsigned generation, const QDBusMessage& call, const QDBusConnection& from) {
    QDBusConnection replyBus = from;
    if (!pairing_ || generation != pairGeneration_) {
        // A call for a pairing that has ended: it is refused.
        replyBus.send(call.createErrorReply(QStringLiteral("org.bluez.Error.Canceled"), QStringLiteral("declined")));
        return;
    }
    Pairing& p = *pairing_;
    const std::string member = call.member().toStdString();
    if (member == "Cancel") {
        replyBus.send(call.createReply());
        // BlueZ takes its question back, but the question is still an open call that needs a reply
        // of its own.
        if (p.openQuestion.type() == QDBusMessage::MethodCallMessage) {
            replyBus.send(p.openQuestion.createErrorReply(QStringLiteral("org.bluez.Error.Canceled"), QStringLiteral("declined")));
            p.openQuestion = QDBusMessage();
        }
        // The user interface can close its question now. The pairing itself goes on until Pair is
        // answered, and that reply brings the outcome.
        p.questions->cancelled();
        return;
    }
    // The recording run: it has no held answer, so a question leaves its trace in `asked`, and the
    // reply made without the user is thrown away.
    HeldAnswers recorder(*p.questions);
    AgentAnswer answer = AnswerAgentCall(member, ArgumentsOf(call), recorder, p.name);
    if (!recorder.asked) {
        // Nothing was asked, for instance when a code was just displayed, so this reply is the
        // final one.
        replyBus.send(ReplyOf(call, std::move(answer)));
        return;
    }
    // A question: answered when the user has (answer()).
    if (p.openQuestion.type() == QDBusMessage::MethodCallMessage)
        replyBus.send(p.openQuestion.createErrorReply(QStringLiteral("org.bluez.Error.Canceled"), QStringLiteral("declined")));
    // Stored before ask(), so that ask() may call answer() directly. There is room for one open
    // question; an older one has just been refused above.
    p.openQuestion = call;
    p.replyBus = replyBus;
    p.questions->ask(*recorder.asked);
}

// Does nothing when no question is open, so an answer that comes after a cancel, or a second
// answer, is ignored.
void BluezAdapter::answer(const PairingAnswer& given) {
    if (!pairing_ || pairing_->openQuestion.type() != QDBusMessage::MethodCallMessage) return;
    Pairing& p = *pairing_;
    const QDBusMessage call = p.openQuestion;
    // Cleared before the reply is sent, so one call never gets two replies.
    p.openQuestion = QDBusMessage();
    // The answering run repeats the stored call, now with the user's answer. `held` points to
    // `given`, which lives until this returns.
    HeldAnswers held(*p.questions, &given);
    p.replyBus.send(ReplyOf(call, AnswerAgentCall(call.member().toStdString(), ArgumentsOf(call), held, p.name)));
}

// Ends the pairing without waiting and without calling `done`; the one who cancels knows the
// outcome.
void BluezAdapter::cancelPair() {
    if (!pairing_) return;
    Pairing& p = *pairing_;
    // Before step 2 Pair has not been sent, so BlueZ has nothing to cancel.
    if (p.step == 2 && !p.path.empty())
        bus_->callAsync(QString::fromStdString(p.path), kDeviceInterface, QStringLiteral("CancelPairing"), {},
                        bluez::kCallTimeoutMs, {});
    if (p.openQuestion.type() == QDBusMessage::MethodCallMessage)
        p.replyBus.send(p.openQuestion.createErrorReply(QStringLiteral("org.bluez.Error.Canceled"), QStringLiteral("declined")));
    // Last, because it destroys the Pairing whose path and open question are used above.
    endPairing();
}

void BluezAdapter::endPairing() {
    // Raised even when no pairing is left, which makes the callbacks still under way out of date.
    ++pairGeneration_;
    if (!pairing_) return;
    Pairing& p = *pairing_;
    if (p.registered) {
        bus_->callAsync(QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.AgentManager1"),
                        QStringLiteral("UnregisterAgent"), {QVariant::fromValue(QDBusObjectPath(p.agentPath))},
                        bluez::kCallTimeoutMs, {});
        // From here QtDBus hands the agent no new calls; those already queued carry the old
        // generation and are refused by agentCall.
        bus_->connection.get().unregisterObject(p.agentPath);
    }
    // Kept, not deleted: QtDBus may deliver on another thread and still be inside the agent's
    // handleMessage. The destructor frees these agents after the bus is gone.
    if (p.agent) retiredAgents_.push_back(std::move(p.agent));
    pairing_.reset();
}

}  // namespace vq
