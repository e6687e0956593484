// The simulated VQ: its state, the serving loop and the command logic.
#include "sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/framer.h"
#include "sim/generator.h"
#include "sim/replies.h"
#include "sim/writer.h"

namespace vq::sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxLogEntries = 10000;
constexpr std::size_t kMaxFirmwareBytes = 4u << 20;

// Packs two decimal digits into one byte, so 59 becomes 0x59; anything above the tens digit is
// dropped.
uint8_t toBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
bool isBcd(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

// Also true for an empty string, so callers check the length first. The unsigned char parameter
// matters because the ctype functions are undefined for negative values.
bool allHex(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}
bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The month must be 1..12, since it indexes the table directly; validClock() checks that before
// calling here.
int daysInMonth(int month, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;  // years 2000..2099
    return days[month - 1];
}

// Decimal clock fields: second, minute, hour, day, weekday slot, month, year (0..99).
bool validClock(const std::array<int, 7>& f) {
    // The month range is tested before the day because && stops at the first failure, which keeps
    // daysInMonth() inside its table. With year 23 and month 2 a day of 29 fails; with year 24 it
    // passes. Weekday 0 is accepted as well as 1..7.
    return f[0] <= 59 && f[1] <= 59 && f[2] <= 23 && f[5] >= 1 && f[5] <= 12 && f[3] >= 1 &&
           f[3] <= daysInMonth(f[5], f[6]) && f[4] <= 7 && f[6] <= 99 &&
           std::all_of(f.begin(), f.end(), [](int v) { return v >= 0; });
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One piece of output that the faults act on as a whole; the key is what Faults::onlyCommand is
// compared with.
struct Unit {
    std::string key;
    std::string bytes;
};

}  // namespace

// Shared between the serving thread and callers of the accessors. Apart from the two atomics and
// the wake pipe, fields are used under `mu` once construction is done. The member functions here
// do not lock, so the caller must already hold the mutex; locking again inside them would
// deadlock.
struct VqDevice::State {
    mutable std::mutex mu;
    SimConfig config;
    std::vector<RecordSlot> slots;
    // How many slots "#MQ" reports and "#MO" sends. Lowering it leaves the slots beyond it
    // untouched.
    int storedCount = 0;

    // The clock runs from `clockBase` (calendar seconds, fields read back with gmtime) set at
    // `clockSetAt`; the weekday slot advances with the days when it holds 1..7.
    std::time_t clockBase = 0;
    int weekdayBase = 1;
    Clock::time_point clockSetAt;

    int autoOff = 0;
    int printerWord = 0;
    std::string printerAddress;
    std::string version;
    Faults faults;

    bool off = false;
    bool bootLoader = false;
    // Moves from Prompting to Ready on "u" and from there to Writing on "w". It has meaning only
    // while `bootLoader` is set.
    enum class BootPhase { Prompting, Ready, Writing } bootPhase = BootPhase::Prompting;
    // Block bytes are appended here for the life of the device; entering the boot loader again
    // does not clear them.
    std::vector<uint8_t> firmware;
    int firmwareBlocks = 0;
    int blocksOffered = 0;  // every block that reached the boot loader, refused ones too

    // Live measurement, driven by the serving loop.
    bool live = false;
    // False during the pause before a measurement, true from the moment its record has been
    // generated until its result is sent.
    bool sampling = false;
    // Finished measurements since the last "#ME", compared with liveMeasurements.
    int liveDone = 0;
    int liveSample = 0;
    // Unlike liveDone, this is not reset by "#ME", so successive measurements get fresh indexes
    // and numbers.
    int liveCounter = 0;
    Clock::time_point liveNext;
    MeasurementRecord liveRecord;
    PulsationCurve liveCurve;

    Clock::time_point nextPrompt;

    // Atomic because bytesWritten() reads it without `mu`, even while a write is in progress.
    std::atomic<long long> written{0};
    int exchanges = 0;
    std::vector<std::string> log;

    // Never set back to false, which is why later serve() calls return at once.
    std::atomic<bool> stopped{false};
    // A pipe that lets stop() interrupt a poll() in another thread: the loop watches end 0 and
    // stop() writes to end 1.
    int wake[2] = {-1, -1};

    std::array<uint8_t, 7> clockNow() const {
        // Elapsed time comes from the steady clock, so a change of the host's own clock does not
        // make the device clock jump.
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - clockSetAt).count();
        const std::time_t now = clockBase + static_cast<std::time_t>(elapsed);
        std::tm tm{};
        gmtime_r(&now, &tm);
        int weekday = weekdayBase;
        if (weekday >= 1 && weekday <= 7) {
            // Both times are cut to whole days before subtracting, so the weekday changes at
            // midnight and not 24 hours after setting. Set to 23:59:30 on weekday 7 and read 40 s
            // later, days is 1 and (7 - 1 + 1) % 7 + 1 gives 1. A weekday of 0 skips this and
            // stays 0.
            const long days = static_cast<long>(now / 86400 - clockBase / 86400);
            weekday = static_cast<int>((weekday - 1 + days) % 7) + 1;
        }
        return {toBcd(tm.tm_sec), toBcd(tm.tm_min), toBcd(tm.tm_hour), toBcd(tm.tm_mday),
                toBcd(weekday), toBcd(tm.tm_mon + 1), toBcd((tm.tm_year + 1900) % 100)};
    }

    void setClockDecimal(const std::array<int, 7>& f) {
        std::tm tm{};
        tm.tm_sec = f[0];
        tm.tm_min = f[1];
        tm.tm_hour = f[2];
        tm.tm_mday = f[3];
        tm.tm_mon = f[5] - 1;
        // tm_year counts from 1900, so year 24 becomes 124, which is 2024.
        tm.tm_year = 100 + f[6];
        // timegm() and the gmtime_r() in clockNow() are a pair: both treat the fields as UTC, so
        // they read back as set, with no time zone or daylight saving shift.
        clockBase = timegm(&tm);
        weekdayBase = f[4];
        clockSetAt = Clock::now();
    }

    // The version the received firmware names after its last kFirmwareVersionMarker, if it names one.
    void takeFirmwareVersion() {
        const std::string marker = kFirmwareVersionMarker;
        // The last match counts, so the marker of a later image wins over earlier ones still held
        // in `firmware`.
        const auto at = std::find_end(firmware.begin(), firmware.end(), marker.begin(), marker.end());
        // Covers both a missing marker, where find_end() returns end() and the distance is 0, and
        // an image that stops too early: marker and version need 4 + 4 = 8 bytes.
        if (firmware.end() - at < static_cast<std::ptrdiff_t>(marker.size() + 4)) return;
        const std::string named(at + static_cast<std::ptrdiff_t>(marker.size()),
                                at + static_cast<std::ptrdiff_t>(marker.size() + 4));
        // A single character outside printable ASCII rejects the whole name and keeps the old
        // version.
        for (char ch : named) {
            if (ch < 0x20 || ch > 0x7E) return;
        }
        version = named;
    }
    void enterBootLoader() {
        bootLoader = true;
        bootPhase = BootPhase::Prompting;
        live = false;
        // The first prompt comes after at most 200 ms even if the interval is longer: with the
        // default of 500 it is 200 ms, and the following ones are 500 ms apart.
        nextPrompt = Clock::now() + std::chrono::milliseconds(std::min(200, config.bootPromptIntervalMs));
    }
};

VqDevice::VqDevice(const SimConfig& config) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.config = config;
    s.slots.resize(kMaxStoredResults);
    // Every slot is filled, including those beyond storedCount, so raising the count later exposes
    // generated results and not empty slots.
    for (int i = 0; i < kMaxStoredResults; ++i) s.slots[i] = GenerateSlot(config.seed, i);
    s.storedCount = std::clamp(config.storedCount, 0, kMaxStoredResults);
    // A readable file overwrites only the first n slots and replaces the configured count; if it
    // cannot be read, the generated memory and count stand.
    if (!config.measFile.empty()) {
        if (auto set = ReadSetFile(config.measFile)) {
            const int n = std::min<int>(set->count, kMaxStoredResults);
            for (int i = 0; i < n; ++i) ReadSlot(*set, i, s.slots[i]);
            s.storedCount = n;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The host's local wall time becomes the device time. tm_wday has Sunday as 0, which is turned
    // into 7 so that the week runs from Monday = 1.
    s.setClockDecimal({local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday,
                       local.tm_wday == 0 ? 7 : local.tm_wday, local.tm_mon + 1, local.tm_year % 100});
    s.autoOff = config.autoOffMinutes;
    s.printerWord = config.printerWord;
    s.printerAddress = upper(config.printerAddress);
    s.version = config.version;
    s.faults = config.faults;
    // Needs s.config to be filled in already, because the prompt interval is read from it.
    if (config.startInBootLoader) s.enterBootLoader();
    // If the pipe cannot be made, both ends stay -1: poll() ignores a negative descriptor, and the
    // serving loop then notices `stopped` when its wait of at most 1 s runs out.
    if (::pipe(s.wake) == 0) {
        ::fcntl(s.wake[0], F_SETFL, O_NONBLOCK);
        ::fcntl(s.wake[1], F_SETFL, O_NONBLOCK);
    }
}

VqDevice::~VqDevice() {
    for (int fd : state_->wake)
        if (fd >= 0) ::close(fd);
}

void VqDevice::stop() {
    // The flag is set before the byte is written, so a loop that wakes up finds it. The byte is
    // not read back, which keeps the pipe readable, and a failed write to a full pipe therefore
    // loses nothing.
    state_->stopped = true;
    const char byte = 1;
    if (state_->wake[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(state_->wake[1], &byte, 1);
    }
}

// The command logic: the state changes of one command and the units it answers with;
// the end of the connection when the command ends it.
struct CommandLogic {
    // Called with `mu` held. It only queues units in `out`; serve() writes them after releasing
    // the mutex.
    static std::optional<ServeEnd> handle(VqDevice::State& s, const Command& cmd, std::vector<Unit>& out);
};

// Each turn of the loop first sends timed output that is due, then waits for input until the next
// event, then feeds the received bytes to the framer and runs each completed command. The mutex is
// held for state changes only and released while writing, so accessors and setters are not held up
// by a slow or delayed reply.
ServeEnd VqDevice::serve(int fd) {
    State& s = *state_;
    if (s.stopped) return ServeEnd::Stopped;
    // The descriptor is left non-blocking on return.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    // New for each connection, so half a command from the previous one cannot run into the next.
    Framer framer;
    FaultyWriter writer(fd, s.wake[0], s.written);
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.live = false;
        if (s.bootLoader) s.enterBootLoader();  // a new connection finds it prompting again
    }

    // Writes the units; the end of the connection when a write ends it.
    auto flush = [&](std::vector<Unit>& units, int exchange) -> std::optional<ServeEnd> {
        // Copied under the lock so that writing can go on without it; setFaults() takes effect
        // from the next flush.
        Faults faults;
        int bandwidth;
        {
            std::lock_guard<std::mutex> lock(s.mu);
            faults = s.faults;
            bandwidth = s.config.bandwidthBytesPerSecond;
        }
        for (Unit& u : units) {
            switch (writer.write(std::move(u.bytes), u.key, exchange, faults, bandwidth)) {
            case WriteResult::Ok: break;
            case WriteResult::Failed: return ServeEnd::PeerClosed;
            case WriteResult::Stopped: return ServeEnd::Stopped;
            case WriteResult::FaultClose: return ServeEnd::FaultClose;
            }
        }
        units.clear();
        return std::nullopt;
    };

    std::vector<Unit> units;
    uint8_t buffer[4096];
    for (;;) {
        if (s.stopped) return ServeEnd::Stopped;

        // Timed output: live samples and the boot loader's prompt.
        int timeoutMs = 1000;
        // 0 means no live measurement is running; real exchange numbers start at 1.
        int liveExchange = 0;
        {
            std::lock_guard<std::mutex> lock(s.mu);
            const auto now = Clock::now();
            auto until = [&](Clock::time_point t) {
                // Rounded down to whole milliseconds and limited to 0..1000. A remainder of 0.6 ms
                // gives 0, so poll() returns at once and the loop looks again.
                return static_cast<int>(std::clamp<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count(), 0, 1000));
            };
            if (!s.off && s.bootLoader && s.bootPhase == State::BootPhase::Prompting) {
                if (now >= s.nextPrompt) {
                    units.push_back({"prompt", "?"});
                    // Counted from now and not from the missed due time, so a delayed loop does
                    // not send a burst of prompts to catch up.
                    s.nextPrompt = now + std::chrono::milliseconds(std::max(1, s.config.bootPromptIntervalMs));
                }
                timeoutMs = std::min(timeoutMs, until(s.nextPrompt));
            }
            if (!s.off && s.live) {
                liveExchange = s.exchanges;  // the "#ME" that started it, or a later "?"
                if (now >= s.liveNext) {
                    if (!s.sampling) {
                        // Starts at 1000 to stay clear of the stored results' indexes 0..61; the
                        // number keeps the index + 1 rule, so the first live result is 1001.
                        const int index = 1000 + s.liveCounter;
                        s.liveRecord = GenerateRecord(s.config.seed, index);
                        s.liveRecord.number = static_cast<uint16_t>(1001 + s.liveCounter);
                        // The generated time stamp is replaced by the device's clock. c[4] is the
                        // weekday, which is not copied.
                        const auto c = s.clockNow();
                        s.liveRecord.second = static_cast<uint8_t>(fromBcd(c[0]));
                        s.liveRecord.minute = static_cast<uint8_t>(fromBcd(c[1]));
                        s.liveRecord.hour = static_cast<uint8_t>(fromBcd(c[2]));
                        s.liveRecord.day = static_cast<uint8_t>(fromBcd(c[3]));
                        s.liveRecord.month = static_cast<uint8_t>(fromBcd(c[5]));
                        s.liveRecord.year = static_cast<uint8_t>(fromBcd(c[6]));
                        s.liveCurve = GenerateCycle(s.liveRecord, s.config.seed, index);
                        ++s.liveCounter;
                        s.sampling = true;
                        s.liveSample = 0;
                    }
                    if (s.liveSample < s.config.samplesPerMeasurement) {
                        // One pulsation cycle a hundred samples.
                        const int k = (s.liveSample * 5) % 500;
                        // Every fifth curve value is sent: sample 1 takes k = 5, sample 99 takes
                        // 495, and sample 100 wraps to 0 for the next cycle.
                        units.push_back({"#ME", EncodeSample(0x01, s.liveCurve.channel1[k], s.liveCurve.channel2[k])});
                        ++s.liveSample;
                        s.liveNext = now + std::chrono::milliseconds(std::max(1, s.config.sampleIntervalMs));
                    } else {
                        // The end sample and the result record are queued in the same turn, so no
                        // other output can come between them.
                        units.push_back({"#ME", EncodeSample(0x02, 0, 0)});
                        units.push_back({"#ME", EncodeResultRecord(s.liveRecord)});
                        s.sampling = false;
                        ++s.liveDone;
                        // With liveMeasurements at 0 this never holds, and the next measurement
                        // follows after the pause.
                        if (s.config.liveMeasurements > 0 && s.liveDone >= s.config.liveMeasurements) {
                            s.live = false;
                        } else {
                            s.liveNext = now + std::chrono::milliseconds(std::max(0, s.config.livePauseMs));
                        }
                    }
                }
                // Tested again because the block above may just have ended the live mode.
                if (s.live) timeoutMs = std::min(timeoutMs, until(s.liveNext));
            }
        }
        if (!units.empty()) {
            // A prompt belongs to no exchange but counts as the latest one for the faults.
            int exchange;
            {
                std::lock_guard<std::mutex> lock(s.mu);
                // Live output counts for the exchange noted above, so Faults::fromExchange can
                // pick it out.
                exchange = liveExchange ? liveExchange : s.exchanges;
            }
            if (auto end = flush(units, exchange)) return *end;
            continue;  // recompute the next event
        }

        pollfd p[2] = {{fd, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return ServeEnd::PeerClosed;
        }
        // Looked at before the data, so stop() wins over input that is still waiting.
        if (p[1].revents & POLLIN) return ServeEnd::Stopped;
        // A hang-up also goes on to read(), so bytes sent before the peer closed are still handled
        // before the end of stream is seen.
        if (r == 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
        if (p[0].revents & POLLNVAL) return ServeEnd::PeerClosed;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return ServeEnd::PeerClosed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return ServeEnd::PeerClosed;  // EIO: a pty master without its slave
        }
        // The state is checked again for each byte because a command in this buffer, or a setter
        // in another thread, can change how the rest must be taken. Live samples and prompts wait
        // until the whole buffer is done.
        for (ssize_t i = 0; i < n; ++i) {
            Command cmd;
            bool boot;
            {
                std::lock_guard<std::mutex> lock(s.mu);
                if (s.off) continue;  // switched off: the bytes are lost
                boot = s.bootLoader;
            }
            const bool wasBoot = boot;
            if (!framer.push(buffer[i], boot, cmd)) continue;
            int exchange;
            std::optional<ServeEnd> end;
            {
                std::lock_guard<std::mutex> lock(s.mu);
                // Number, log entry and state change happen under one lock, so accessors never see
                // a command counted but not yet carried out.
                exchange = ++s.exchanges;
                // A long run (a link check every second) keeps only the newest part of its log.
                if (s.log.size() >= kMaxLogEntries) s.log.erase(s.log.begin(), s.log.begin() + kMaxLogEntries / 2);
                s.log.push_back(cmd.kind == Command::Kind::BootBlock ? "block" : cmd.text);
                end = CommandLogic::handle(s, cmd, units);
                // Program and boot loader frame their input differently, so whatever the framer
                // gathered in the old mode is dropped at the switch.
                if (s.bootLoader != wasBoot) framer.reset();
            }
            // Written before `end` is looked at and before the next byte is handled, so replies
            // keep the order of the commands.
            if (auto writeEnd = flush(units, exchange)) return *writeEnd;
            if (end) return *end;
        }
    }
}

std::optional<ServeEnd> CommandLogic::handle(VqDevice::State& s, const Command& cmd, std::vector<Unit>& out) {
    using Kind = Command::Kind;
    using BootPhase = VqDevice::State::BootPhase;
    switch (cmd.kind) {
    case Kind::LinkCheck:
        out.push_back({"?", "!"});  // answered during a live measurement too
        return std::nullopt;
    case Kind::BootU:
        // A repeated "u" changes nothing once prompting has stopped.
        if (s.bootPhase == BootPhase::Prompting) s.bootPhase = BootPhase::Ready;
        return std::nullopt;
    case Kind::BootW:
        // Accepted in Ready and again in Writing; before "u" it gets no answer.
        if (s.bootPhase != BootPhase::Prompting) {
            s.bootPhase = BootPhase::Writing;
            // Sent as one unit: with extraAtAfterW = 2 it is "@@@", and a delay or dropped reply
            // applies to all of it.
            out.push_back({"w", "@" + std::string(static_cast<std::size_t>(std::max(0, s.faults.extraAtAfterW)), '@')});
        }
        return std::nullopt;
    case Kind::BootBlock:
        if (s.bootPhase == BootPhase::Writing) {
            // Counted before the refusal test, so with refuseBlock = 3 the third block is refused
            // and the same block sent again is number 4 and is taken.
            ++s.blocksOffered;
            if (s.faults.refuseBlock > 0 && s.blocksOffered == s.faults.refuseBlock) {
                out.push_back({"block", std::string(1, s.faults.refusalByte)});
                return std::nullopt;
            }
            // Far more than any firmware; a peer that never ends its blocks cannot fill the memory.
            if (s.firmware.size() < kMaxFirmwareBytes)
                s.firmware.insert(s.firmware.end(), cmd.text.begin(), cmd.text.end());
            // Past the size limit a block is still counted and acknowledged, though its bytes are
            // no longer kept.
            ++s.firmwareBlocks;
            out.push_back({"block", "@"});
        }
        return std::nullopt;
    case Kind::BootEnd:
        if (s.bootPhase != BootPhase::Writing) return std::nullopt;
        s.bootLoader = false;  // the new program starts; the link goes down with the restart
        s.takeFirmwareVersion();
        return ServeEnd::Restarted;
    case Kind::Line: break;
    }

    const std::string& c = cmd.text;
    // An empty text must be excluded because it would match every line. Returning here, before the
    // next test, means an ignored command does not end a live measurement either.
    if (!s.faults.ignoreCommand.empty() && c.compare(0, s.faults.ignoreCommand.size(), s.faults.ignoreCommand) == 0)
        return std::nullopt;
    // Unknown or malformed lines end it too, since this comes before they are told apart.
    if (c != "#ME") s.live = false;  // any other command ends the live mode
    if (c == "AT+RST") {
        s.off = true;
        return ServeEnd::PoweredOff;
    }
    if (c == "#MQ") {
        out.push_back({"#MQ", EncodeCount(s.storedCount)});
    } else if (c == "#MO") {
        for (int i = 0; i < s.storedCount; ++i) out.push_back({"#MO", EncodeMemoryBlock(s.slots[i])});
    } else if (c.size() == 7 && c.compare(0, 3, "#MW") == 0 && allHex(c.substr(3))) {
        // The length and digit checks leave exactly four hex digits, so stoul() cannot throw.
        // "003E" gives 62, and larger values such as "00FF" are cut to 62.
        s.storedCount = std::min(kMaxStoredResults, static_cast<int>(std::stoul(c.substr(3), nullptr, 16)));
    } else if (c == "#PV") {
        out.push_back({"#PV", EncodeVersion(s.version)});
    } else if (c == "#PO") {
        out.push_back({"#PO", EncodeSettings(s.autoOff, s.printerWord)});
    } else if (c.size() == 11 && c.compare(0, 3, "#PW") == 0 && allHex(c.substr(3))) {
        // "#PW00050001" sets an auto-off of 5 and a printer word of 1. No answer is sent.
        s.autoOff = static_cast<int>(std::stoul(c.substr(3, 4), nullptr, 16));
        s.printerWord = static_cast<int>(std::stoul(c.substr(7, 4), nullptr, 16));
    } else if (c == "#TO") {
        out.push_back({"#TO", EncodeClock(s.clockNow())});
    } else if (c.size() == 17 && c.compare(0, 3, "#TW") == 0 && allDigits(c.substr(3))) {
        std::array<int, 7> f{};
        // Two decimal digits per field: field 0 comes from c[3] and c[4], field 6 from c[15] and
        // c[16].
        for (int i = 0; i < 7; ++i) f[i] = (c[3 + 2 * i] - '0') * 10 + (c[4 + 2 * i] - '0');
        // An impossible date or time is dropped without an answer, and the clock runs on.
        if (validClock(f)) s.setClockDecimal(f);
    } else if (c == "#PM") {
        out.push_back({"#PM", EncodePrinterAddress(s.printerAddress)});
    } else if (c.size() == 16 && c.compare(0, 4, "#PMW") == 0 && allHex(c.substr(4))) {
        s.printerAddress = upper(c.substr(4));
    } else if (c == "#PG") {
        out.push_back({"#PG", "#OK"});
        s.enterBootLoader();
    } else if (c == "#ME") {
        s.live = true;
        // A second "#ME" during a measurement abandons it and begins again with the start delay.
        s.sampling = false;
        s.liveDone = 0;
        s.liveNext = Clock::now() + std::chrono::milliseconds(std::max(0, s.config.liveStartDelayMs));
    }
    // Anything else: no answer.
    return std::nullopt;
}

// Accessors and setters.

int VqDevice::storedCount() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->storedCount;
}
RecordSlot VqDevice::slot(int index) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Out of range gives a value-initialised slot, while an index beyond storedCount but within
    // the memory still returns its contents.
    if (index < 0 || index >= kMaxStoredResults) return RecordSlot{};
    return state_->slots[index];
}
std::vector<RecordSlot> VqDevice::memory() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->slots;
}
std::vector<uint8_t> VqDevice::firmwareReceived() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->firmware;
}
int VqDevice::firmwareBlocks() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->firmwareBlocks;
}
bool VqDevice::inBootLoader() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->bootLoader;
}
bool VqDevice::poweredOff() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->off;
}
bool VqDevice::liveRunning() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->live;
}
std::array<uint8_t, 7> VqDevice::clock() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->clockNow();
}
int VqDevice::autoOffMinutes() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->autoOff;
}
int VqDevice::printerWord() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->printerWord;
}
std::string VqDevice::printerAddress() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->printerAddress;
}
std::string VqDevice::version() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->version;
}
long long VqDevice::bytesWritten() const { return state_->written.load(); }
int VqDevice::exchanges() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->exchanges;
}
std::vector<std::string> VqDevice::commandLog() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->log;
}

void VqDevice::setStoredCount(int count) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->storedCount = std::clamp(count, 0, kMaxStoredResults);
}
void VqDevice::setSlot(int index, const RecordSlot& slot) {
    std::lock_guard<std::mutex> lock(state_->mu);
    // An index outside the memory is ignored, and storedCount does not change.
    if (index >= 0 && index < kMaxStoredResults) state_->slots[index] = slot;
}
void VqDevice::setClock(const std::array<uint8_t, 7>& bcd) {
    std::array<int, 7> f{};
    for (int i = 0; i < 7; ++i) {
        // One half-byte above 9, as in 0x1A, rejects the whole setting before any state is
        // touched.
        if (!isBcd(bcd[i])) return;
        f[i] = fromBcd(bcd[i]);
    }
    if (!validClock(f)) return;
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->setClockDecimal(f);
}
void VqDevice::setAutoOffMinutes(int minutes) {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Kept to 16 bits because "#PO" sends it as four hex digits; 65541 becomes 5.
    state_->autoOff = minutes & 0xFFFF;
}
void VqDevice::setPrinterWord(int word) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->printerWord = word & 0xFFFF;
}
void VqDevice::setPrinterAddress(const std::string& twelveHex) {
    if (twelveHex.size() != 12 || !allHex(twelveHex)) return;
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->printerAddress = upper(twelveHex);
}
void VqDevice::setVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->version = version;
}
void VqDevice::setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->faults = faults;
}
void VqDevice::enterBootLoader() {
    std::lock_guard<std::mutex> lock(state_->mu);
    // A running serve() is not woken by this; it sees the change when its current wait ends, at
    // most 1 s later.
    state_->enterBootLoader();
}
void VqDevice::powerOn() {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Clears only the off state; settings, memory and boot loader state stay as they were.
    state_->off = false;
}

// InProcessSim

struct InProcessSim::Impl {
    VqDevice device;
    int deviceFd = -1;
    int clientFd = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
    // Holds PeerClosed until serve() returns, so it tells something only once `finished` is true.
    std::atomic<ServeEnd> end{ServeEnd::PeerClosed};
    explicit Impl(const SimConfig& config) : device(config) {}
};

InProcessSim::InProcessSim(const SimConfig& config) : impl_(std::make_unique<Impl>(config)) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        // Without a socket pair there is no thread: the object reports finished at once and
        // takeClientFd() gives -1.
        impl_->finished = true;
        return;
    }
    impl_->deviceFd = fds[0];
    impl_->clientFd = fds[1];
    // From here the thread owns deviceFd and closes it itself; clientFd belongs to this object
    // until it is taken.
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->end = impl->device.serve(impl->deviceFd);
        ::close(impl->deviceFd);
        // Set last, so whoever sees finished() as true also finds the reason stored and the
        // device's end closed.
        impl->finished = true;
    });
}

InProcessSim::~InProcessSim() {
    // Must come before the join, which would otherwise wait for as long as the peer keeps the
    // connection open.
    impl_->device.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    if (impl_->clientFd >= 0) ::close(impl_->clientFd);
}

int InProcessSim::takeClientFd() {
    const int fd = impl_->clientFd;
    // Marks the descriptor as handed over, so the destructor does not close it as well.
    impl_->clientFd = -1;
    return fd;
}
VqDevice& InProcessSim::device() { return impl_->device; }
bool InProcessSim::finished() const { return impl_->finished; }
ServeEnd InProcessSim::endReason() const { return impl_->end; }

}  // namespace vq::sim
