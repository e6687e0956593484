// The simulated VQ: a device with its own memory, clock, settings, live measurements and boot
// loader that speaks the VQ's messages over any stream descriptor, and can be told to misbehave.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measure/set_file.h"

namespace vq::sim {

inline constexpr int kMaxStoredResults = 62;

// What to break, and from when.
//
// Every unit the device writes belongs to the exchange (the command received) that caused it,
// named by its key:
//   "?"       the link check's "!"
//   "#MQ" "#MO" "#PV" "#PO" "#TO" "#PM" "#PG"   the replies of these commands
//              ("#MO": each memory block is one unit)
//   "#ME"     each live sample and the result record
//   "prompt"  the boot loader's "?" while it waits for "u"
//   "w"       the boot loader's "@" after "w"
//   "block"   the boot loader's "@" after a firmware block
// Exchanges are counted from 1 over the device's life (every command, "?", "u", "w", block and
// end marker received counts one). A fault acts on a unit when the unit's exchange number is at
// least `fromExchange` and `onlyCommand` is empty or equal to the unit's key.
// `closeAfterBytes` counts every byte written on every connection and ignores both filters.
struct Faults {
    std::string onlyCommand;       // "" = every key
    int fromExchange = 1;          // first exchange number affected
    int delayMs = 0;               // wait before writing the unit
    bool dropReply = false;        // the unit is not written at all
    int splitPieces = 0;           // > 1: the unit is written in this many pieces ...
    int splitGapMs = 0;            // ... with this gap between them
    bool corruptFirstByte = false; // the first byte of the unit becomes '~' ('.' if it was '~')
    int strayBytes = 0;            // K bytes 'x' written before the "!" of a link check
    long long closeAfterBytes = -1;  // the link closes once this many bytes were written (-1 never)
    // A command that begins with this text ("#PW", "#TW", "#PG", ...) is received and counted, but
    // the device neither answers nor obeys it, as a VQ that does not know it. Not filtered.
    std::string ignoreCommand;
    // The boot loader misbehaving: extra "@" bytes written right after the "@" that answers "w"
    // (a VQ that acknowledges twice), and the block of this number (counted from 1) answered with
    // `refusalByte` instead of "@" and not taken (0 = none refused). Not filtered.
    int extraAtAfterW = 0;
    int refuseBlock = 0;
    char refusalByte = 'E';
};

// A firmware image tells its version to the simulated VQ by this marker followed by the 4
// characters of "#PV" (tools/make_firmware.py --version writes it). Programmed with an image
// that has none, the device keeps its old version.
inline constexpr char kFirmwareVersionMarker[] = "VQFW";

struct SimConfig {
    int storedCount = 12;          // clamped to 0..62; replaced by the slot count of measFile
    unsigned seed = 1;             // generated results and curves follow it
    std::string measFile;          // "" = generated memory; else its slots (up to 62) come first
    bool startInBootLoader = false;
    int bandwidthBytesPerSecond = 0;  // 0 = unlimited; caps everything written
    std::string version = "4.73";  // the 4 characters of "#PV"
    int autoOffMinutes = 5;        // one of the settings dialog's list, 1 to 9
    int printerWord = 0;
    std::string printerAddress = "00126F4A1B2C";  // NAP UAP LAP, 12 hex digits

    // Live measurements after "#ME": a pause (the user pressing START), then
    // samplesPerMeasurement samples every sampleIntervalMs, the end sample and the result.
    int sampleIntervalMs = 10;
    int samplesPerMeasurement = 300;
    int liveStartDelayMs = 500;    // before the first measurement
    int livePauseMs = 2000;        // between measurements when they repeat
    int liveMeasurements = 0;      // measurements per "#ME"; 0 = repeat until another command

    int bootPromptIntervalMs = 500;  // the boot loader's "?" while it waits for "u"
    Faults faults;
};

// Why serve() returned. The caller closes the descriptor: the peer then sees the link gone.
enum class ServeEnd {
    PeerClosed,  // end of stream, or an error reading or writing
    PoweredOff,  // "AT+RST\r": the device is off until powerOn()
    Restarted,   // the boot loader took its end marker; the device runs its program again
    FaultClose,  // Faults::closeAfterBytes reached
    Stopped,     // stop() was called
};

// The device state and its protocol engine, independent of the transport.
class VqDevice {
public:
    explicit VqDevice(const SimConfig& config = {});
    ~VqDevice();
    VqDevice(const VqDevice&) = delete;
    VqDevice& operator=(const VqDevice&) = delete;

    // Serves one connection on `fd` (socket, pipe pair end, pty master) until one of ServeEnd.
    // Powered off, it reads and discards everything and answers nothing.
    // Never closes `fd`. One serve() at a time.
    ServeEnd serve(int fd);
    // Ends a running serve() soon and every later one at once. Thread-safe.
    void stop();

    // Thread-safe accessors.
    int storedCount() const;
    RecordSlot slot(int index) const;          // 0..61; an empty slot outside
    std::vector<RecordSlot> memory() const;    // all 62 slots
    std::vector<uint8_t> firmwareReceived() const;  // every block byte the boot loader took
    int firmwareBlocks() const;
    bool inBootLoader() const;
    bool poweredOff() const;
    bool liveRunning() const;
    std::array<uint8_t, 7> clock() const;      // BCD: second, minute, hour, day, weekday, month, year
    int autoOffMinutes() const;
    int printerWord() const;
    std::string printerAddress() const;        // 12 upper-case hex digits
    std::string version() const;
    long long bytesWritten() const;            // over all connections
    int exchanges() const;                     // exchanges received so far
    std::vector<std::string> commandLog() const;  // every exchange received, as text ("#MW003E", "?", "u", "block", "end")

    // Setters, for tests and the program's options.
    void setStoredCount(int count);            // clamped to 0..62; records beyond it stay
    void setSlot(int index, const RecordSlot& slot);
    void setClock(const std::array<uint8_t, 7>& bcd);  // runs on from this value
    void setAutoOffMinutes(int minutes);
    void setPrinterWord(int word);
    void setPrinterAddress(const std::string& twelveHex);
    void setVersion(const std::string& version);
    void setFaults(const Faults& faults);
    void enterBootLoader();
    void powerOn();                            // switched on again after "AT+RST\r"

private:
    friend struct CommandLogic;
    struct State;
    std::unique_ptr<State> state_;
};

// A VqDevice on one end of a socketpair, served in its own thread.
class InProcessSim {
public:
    explicit InProcessSim(const SimConfig& config = {});
    ~InProcessSim();  // stops the device, joins the thread, closes its end
    InProcessSim(const InProcessSim&) = delete;
    InProcessSim& operator=(const InProcessSim&) = delete;

    // The other end of the socketpair; the caller owns it (e.g. DeviceLink::adopt). -1 once taken.
    int takeClientFd();
    VqDevice& device();
    // True once serve() has returned (the device's end is then closed), with its reason.
    bool finished() const;
    ServeEnd endReason() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The generated memory: result `index` (0..61) of `seed`, with its curves.
RecordSlot GenerateSlot(unsigned seed, int index);

}  // namespace vq::sim
