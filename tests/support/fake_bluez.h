// A fake BlueZ for the tests: a dbus-daemon of the test's own, python3-dbusmock on it with the
// bluez5 template or tests/support/bluez_pairing.py, and calls to the mock's control methods.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vq::test {

inline const char* kPython = "/usr/bin/python3";
inline const char* kDbusDaemon = "/usr/bin/dbus-daemon";
inline const char* kBluezTemplate = "/usr/lib/python3/dist-packages/dbusmock/templates/bluez5.py";

inline bool Exists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

inline bool FakeBluezInstalled() { return Exists(kDbusDaemon) && Exists(kPython) && Exists(kBluezTemplate); }

// Starts a program; its stdout goes to `outFd`, its stderr to `errFd` (or /dev/null).
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   int outFd = -1, int errFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// A dbus-daemon of our own; its address is what the tests use as the system bus.
struct PrivateBus {
    pid_t pid = -1;
    std::string address;

    bool start() {
        int out[2];
        if (::pipe(out) != 0) return false;
        pid = Spawn({kDbusDaemon, "--session", "--nofork", "--print-address=1"}, {}, out[1]);
        ::close(out[1]);
        char c;
        while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(out[0]);
        return pid > 0 && !address.empty();
    }
    ~PrivateBus() { Stop(pid); }
};

// dbusmock's BlueZ on a private bus; `templ` is "bluez5" or a template file.
class FakeBluez {
public:
    explicit FakeBluez(const std::string& templ = std::string(VQ_SOURCE_DIR) + "/tests/support/bluez_pairing.py") {
        static std::atomic<int> counter{0};
        name_ = "vq-fake-bluez-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        if (!FakeBluezInstalled() || !bus.start()) return;
        mock_ = Spawn({kPython, "-m", "dbusmock", "--template", templ}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address});
        connection_ = QDBusConnection::connectToBus(QString::fromStdString(bus.address), QString::fromStdString(name_));
        // Ready once its object manager answers.
        for (int i = 0; i < 1000 && mock_ > 0; ++i) {
            QDBusMessage reply = connection_.call(QDBusMessage::createMethodCall(
                "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"));
            if (reply.type() == QDBusMessage::ReplyMessage) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FakeBluez() {
        resume();
        Stop(mock_);
        QDBusConnection::disconnectFromBus(QString::fromStdString(name_));
    }
    FakeBluez(const FakeBluez&) = delete;
    FakeBluez& operator=(const FakeBluez&) = delete;

    bool ready() const { return ready_; }
    // Stops the mock (SIGSTOP): BlueZ on the bus, answering nothing, as a hung service does.
    // resume() lets it go on; the destructor resumes it first.
    void pause() {
        if (mock_ > 0 && !paused_) paused_ = ::kill(mock_, SIGSTOP) == 0;
    }
    void resume() {
        if (mock_ > 0 && paused_) ::kill(mock_, SIGCONT);
        paused_ = false;
    }
    // A control method of the mock (org.bluez.Mock on "/"); true when it answered.
    bool mock(const char* method, const QVariantList& arguments) { return call("/", "org.bluez.Mock", method, arguments); }
    bool call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall("org.bluez", path, interface, method);
        message.setArguments(arguments);
        return connection_.call(message).type() == QDBusMessage::ReplyMessage;
    }
    // A property of an object, as the mock has it now.
    QVariant property(const QString& path, const QString& interface, const QString& name) {
        QDBusMessage message = QDBusMessage::createMethodCall("org.bluez", path, "org.freedesktop.DBus.Properties", "Get");
        message.setArguments({interface, name});
        QDBusMessage reply = connection_.call(message);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    PrivateBus bus;

private:
    std::string name_;
    pid_t mock_ = -1;
    QDBusConnection connection_{QString()};
    bool ready_ = false;
    bool paused_ = false;
};

}  // namespace vq::test
