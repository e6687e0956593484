// Shared pieces of the main-window tests: scripted message boxes and file dialogs, a scratch
// working folder holding the program's files, a simulated VQ served on TCP loopback, set files
// built from records, and waiting on the event loop.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/prompts.h"
#include "app/tform1.h"
#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "sim/simulator.h"
#include "tests/support/test_support.h"

namespace vq::test::mw {

struct ShownMessage {
    std::u16string text;
    std::u16string title;
    MessageIcon icon;
};

// Records every box and answers from queues; a box can run code while it is "open".
class MainPrompts : public Prompts {
public:
    std::vector<ShownMessage> shown;
    std::deque<bool> yesNoAnswers;
    std::deque<QString> fileAnswers;  // an empty text cancels
    std::vector<QString> openFilters, openFolders;
    std::function<void(const ShownMessage&)> whileOpen;

    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon});
        if (whileOpen) {
            auto hook = whileOpen;
            hook(shown.back());
        }
    }
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon});
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    QString openFileName(QWidget*, const QString& filter, const QString& folder) override {
        openFilters.push_back(filter);
        openFolders.push_back(folder);
        return nextFile();
    }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return nextFile(); }

    int count(std::u16string_view text) const {
        int n = 0;
        for (const ShownMessage& m : shown) n += m.text == text ? 1 : 0;
        return n;
    }

private:
    QString nextFile() {
        if (fileAnswers.empty()) return {};
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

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
        const std::vector<uint8_t> bytes = ReadBytes(std::string(VQ_SOURCE_DIR) + "/languages/english.lang");
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            t.languageText.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return t;
    }();
    return LookupCaption(table, key);
}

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

// A simulated VQ that accepts TCP connections on 127.0.0.1, one after another.
class TcpSim {
public:
    explicit TcpSim(const sim::SimConfig& config = {}) : device(config) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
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
    MeasurementRecord r;
    r.number = number;
    r.day = 12;
    r.month = 3;
    r.year = 24;
    r.hour = 9;
    r.minute = 5;
    for (ChannelValues* c : {&r.channel1, &r.channel2}) {
        c->phaseA = 150;
        c->phaseB = 500;
        c->phaseC = 150;
        c->phaseD = 200;
        c->phaseAB = 650;
        c->phaseCD = 350;
        c->vacuum = 500;
    }
    r.rate = 600;
    r.limping = 10;
    return r;
}

// A set file: one 2048-byte slot per record with a curve, then `tail` stray bytes.
inline void WriteSetFile(const std::string& path, const std::vector<MeasurementRecord>& records,
                         std::size_t tail = 0) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        RecordSlot slot{};
        PackRecord(records[i], slot.data());
        for (std::size_t k = 0; k < kCurvePairs; ++k) {
            const uint16_t c1 = static_cast<uint16_t>(200 + (k % 100) * 4);
            const uint16_t c2 = static_cast<uint16_t>(100 + (k % 50) * 4);
            uint8_t* p = slot.data() + kCurveOffset + 4 * k;
            p[0] = c1 & 0xFF;
            p[1] = c1 >> 8;
            p[2] = c2 & 0xFF;
            p[3] = c2 >> 8;
        }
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
    MainPrompts prompts;
    std::unique_ptr<TForm1> form;

    void start() {
        form = std::make_unique<TForm1>(prompts);
        form->show();
    }
    // Opens `name` in the program folder through the menu command.
    void open(const std::string& name) {
        prompts.fileAnswers.push_back(QString::fromStdString(dir.file(name)));
        form->wczytaj1Click();
    }
};

}  // namespace vq::test::mw
