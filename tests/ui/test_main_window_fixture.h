// Shared pieces of the main-window tests: scripted message boxes and file dialogs, a scratch
// working folder holding the program's files, a simulated VQ served on TCP loopback, set files
// built from records, and waiting on the event loop.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "lang/caption_table.h"
#include "lang/mnemonic.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "sim/simulator.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/ui/scripted_prompts.h"
#include "ui_common/fit_to_screen.h"

namespace vq::test::mw {

using ShownMessage = ScriptedPrompts::Message;

// A working folder with languages/ and the settings container, entered for the object's life.
class ProgramDir {
public:
    ProgramDir() {
        namespace fs = std::filesystem;
        const fs::path source(VQ_SOURCE_DIR);
        fs::copy(source / "languages", fs::path(scratch.path()) / "languages", fs::copy_options::recursive);
        fs::create_directories(fs::path(scratch.path()) / "resources");
        for (const char* name : {"settings.container", "container.key"})
            fs::copy_file(source / "resources" / name, fs::path(scratch.path()) / "resources" / name);
        cwd = std::make_unique<WorkingDir>(scratch.path());
    }
    std::string file(const std::string& name) const { return scratch.file(name); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

    ScratchDir scratch;
    std::unique_ptr<WorkingDir> cwd;
};

// The caption of a key in the shipped english language file.
inline std::u16string English(std::string_view key) {
    static const CaptionTable table = [] {
        CaptionTable t;
        LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", t);
        return t;
    }();
    return LookupCaption(table, key);
}
// The same, as the windows show it.
inline QString Q(std::string_view key) { return ToQString(English(key)); }
// A control's caption as it reads outside the control (a title, the table, a page, a screen
// reader's name): without its keyboard letter.
inline QString Plain(std::string_view key) { return ToQString(WithoutMnemonic(English(key))); }

// Where a window asked for at `wanted` stands: there, or as near as keeps it on the screen
// (vq::FitToScreen).
inline QPoint OnScreen(const QWidget& window, QPoint wanted) {
    const QRect room = WindowRoom(window);
    return QPoint(std::clamp(wanted.x(), room.left(), std::max(room.left(), room.left() + room.width() - window.width())),
                  std::clamp(wanted.y(), room.top(), std::max(room.top(), room.top() + room.height() - window.height())));
}

// The main window's title before a set's name.
inline const QString kTitle = QStringLiteral("VQ-SERVICE   ");

// The marked rows of the main window's set, in order.
inline std::vector<int> Marks(const MainWindow& f) { return {f.set.marked.begin(), f.set.marked.end()}; }

// Processes events until `done` or about ten seconds passed; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Whether a local event loop still runs for its whole `ms`: after a window had ended the program's
// event loops itself, every later one would return at once.
inline bool EventLoopRunsItsTime(int ms = 40) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    return clock.elapsed() >= ms - 5;
}

// A simulated VQ that accepts TCP connections on 127.0.0.1, one after another; on a free port,
// or on `atPort` (a port found free, for a VQ that is switched on later).
class TcpSim {
public:
    explicit TcpSim(const sim::SimConfig& config = {}, int atPort = 0) : device(config) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(atPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        ::listen(listener_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                device.serve(fd);
                ::close(fd);
                if (stopped_) return;
            }
        });
    }
    ~TcpSim() { stop(); }

    // The device goes silent and its connection closes, as a VQ switched off.
    void stop() {
        if (stopped_.exchange(true)) return;
        device.stop();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable()) thread_.join();
    }
    std::string endpoint() const { return "tcp:127.0.0.1:" + std::to_string(port); }

    sim::VqDevice device;
    int port = 0;

private:
    int listener_ = -1;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

// A TCP endpoint on 127.0.0.1 that never completes a connection, as a VQ switched off: its
// one-place accept queue is held full, so a connect waits until its time-out.
class SilentTcp {
public:
    SilentTcp() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        ::listen(listener_, 0);
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~SilentTcp() {
        ::close(filler_);
        ::close(listener_);
    }
    SilentTcp(const SilentTcp&) = delete;
    SilentTcp& operator=(const SilentTcp&) = delete;
    std::string endpoint() const { return "tcp:127.0.0.1:" + std::to_string(port); }
    int port = 0;

private:
    int listener_ = -1;
    int filler_ = -1;
};

// Lets the start-up delay run out and stops the supervisor's timer so the test ticks it.
inline void PassStartupDelay(MainWindow& form) {
    form.onStartupDelayTick();
    form.onStartupDelayTick();
    ASSERT_TRUE(form.supervisorTimer->isActive());
    ASSERT_FALSE(form.startupDelayTimer->isActive());
    form.supervisorTimer->stop();
}

// Waits until what the window started on the link has ended and its steps after it have run
// (the supervisor's connection, a link check, a preview's last send).
inline bool Settle(MainWindow& form, int limitMs = 20000) {
    return WaitUntil([&] { return form.linkSettled(); }, limitMs);
}

// One tick of the supervisor, and what it started on the link, to its end.
inline void TickSupervisor(MainWindow& form) {
    form.onSupervisorTick();
    Settle(form);
}

// Lets the start-up delay run out and runs the supervisor's first tick, the connection to the
// VQs of vq_devices (local work without one), to its end; its timer stays stopped, so the test
// ticks it.
inline void RunFirstSupervisorTick(MainWindow& form) {
    form.onStartupDelayTick();
    form.onStartupDelayTick();
    form.supervisorTimer->stop();
    form.onSupervisorTick();
    WaitUntil([&] { return form.supervisor().started() && form.linkSettled(); }, 30000);
}

// One tick of the live preview's reader that takes what the VQ has sent by now: the tick asks the
// session for a read, the read runs on its worker, and the next tick takes its bytes. No other
// event runs meanwhile.
inline void ReaderTick(MainWindow& form) {
    form.onPreviewReaderTick();
    form.session().waitUntilIdle(5000);
    form.onPreviewReaderTick();
}

// Whether `fd` has a byte to read within `ms`.
inline bool Readable(int fd, int ms = 5000) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, ms) == 1;
}

// A link the test adopted taken as connected: the session is idle with it.
inline void UseAdoptedLink(MainWindow& form) {
    form.useAdoptedLink();
    WaitUntil([&] { return form.session().mode() == DeviceMode::Idle && form.linkSettled(); });
}

// A port on which nothing listens.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A record whose values all pass the default working values (V 50.0, A+B 65.0, R 60.0).
inline MeasurementRecord GoodRecord(uint16_t number) {
    MeasurementRecord r = BothChannels({150, 500, 150, 200, 650, 350, 500}, 600, 10);
    r.number = number;
    Stamp(r, 12, 3, 24, 9, 5);
    return r;
}

// A set file: one 2048-byte slot per record with a curve, then `tail` stray bytes.
inline void WriteSetFile(const std::string& path, const std::vector<MeasurementRecord>& records,
                         std::size_t tail = 0) {
    // Pair k of the curve: channel 1 then channel 2, 16 bits each, low byte first.
    auto curveByte = [](std::size_t offset) {
        const std::size_t at = offset - kCurveOffset;
        const std::size_t k = at / 4;
        const uint16_t value = at % 4 < 2 ? static_cast<uint16_t>(200 + (k % 100) * 4)
                                          : static_cast<uint16_t>(100 + (k % 50) * 4);
        return static_cast<uint8_t>(at % 2 == 0 ? value & 0xFF : value >> 8);
    };
    std::vector<uint8_t> bytes;
    for (const MeasurementRecord& record : records) {
        const std::vector<uint8_t> slot = PackSlot(record, curveByte);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    bytes.insert(bytes.end(), tail, 0x5A);
    WriteBytes(path, bytes);
}

inline std::vector<MeasurementRecord> GoodRecords(int n) {
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < n; ++i) records.push_back(GoodRecord(static_cast<uint16_t>(i + 1)));
    return records;
}

// A started main window: shown, first activation done.
struct StartedWindow {
    ProgramDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> form;
    // The supervisor opens the real settings dialog after a connection; off, it goes straight on.
    bool settingsDialog = false;

    void start() {
        form = std::make_unique<MainWindow>(prompts);
        if (!settingsDialog) form->openDeviceSettings = nullptr;
        form->show();
    }
    // Opens `name` in the program folder through the menu command.
    void open(const std::string& name) {
        prompts.fileAnswers.push_back(QString::fromStdString(dir.file(name)));
        form->onOpenSet();
    }
};

}  // namespace vq::test::mw
