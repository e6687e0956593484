// The device settings read and written by the settings dialog, the printer address window and
// vqtool: the read sequence with its boot-loader probe, the clock set from the PC and read back,
// the switch-off time, the undo of a delete and the printer address. Written against the Link
// seam; the error codes are those the settings dialog reports.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result_code.h"
#include "lang/messages.h"
#include "link/link.h"

namespace vq {

// Error codes of the settings dialog (shown as "%s %2d" after "Form1_Comm_Error_Caption").
enum class SettingsError : int {
    None = 0,
    CountFailed = 1,          // "#MQ\r" of the read sequence
    AutoOffFailed = 2,        // "#PO\r" (read sequence or after Apply)
    ClockFailed = 3,          // "#TO\r" of the read sequence
    ApplyFailed = 4,          // "#PW" of Apply
    CancelAutoOffFailed = 6,  // "#PW" of Cancel
    CancelCountFailed = 7,    // "#MW" of Cancel
    ClockWriteFailed = 8,     // "#TW" of "set from PC"
    ClockReadBackFailed = 9,  // the clock read back after "#TW"
    LinkLost = 10,            // the link check failed while idle
    // The clock read back after "#TW" is not the time sent: the VQ did not take it. Not a failed
    // exchange: it has a message of its own.
    ClockNotTaken = 11,
    PrinterFailed = 15,  // "#PM\r"
    VersionFailed = 16,  // "#PV\r"
};
// What the code means, in plain English (logs and vqtool): the step and what it left undone.
const char* SettingsErrorText(SettingsError code);

inline constexpr int kMaxStoredMeasurements = 62;
// A "#PO\r" or "#TO\r" reply whose fields do not convert is asked again, this many queries in
// all; then the query counts as failed (error 2 or 3).
inline constexpr int kSettingsParseTries = 5;
inline constexpr int kClockReadBackTries = 7;
inline constexpr int kApplySettlePauseMs = 500;
inline constexpr int kClockSetPauseMs = 500;

// The text of the box shown for a clock reply whose fields do not convert, and its title.
inline constexpr char16_t kClockScanErrorText[] = u"!ERROR in scanf TIME_OUT_CODE_DEF";
inline constexpr char16_t kClockScanErrorTitle[] = u"UWAGA!";

// The values of the connected VQ that these sequences read and write (the main window's device
// values derive from it).
struct SettingsValues {
    int32_t storedCount = 0;         // measurements in the VQ's memory, from "#MQ\r"
    std::string version;             // 4 characters, from "#PV\r"
    int32_t autoOffMinutes = 0;      // from "#PO\r"
    int32_t printerWord = 0;         // from "#PO\r", written back as read
    std::string printerAddress;      // 12 hexadecimal digits, from "#PM\r"
    std::array<uint8_t, 7> clock{};  // BCD from "#TO\r": second, minute, hour, day, weekday slot, month, year
};

// How a read sequence ended.
struct SettingsRead {
    bool bootLoader = false;  // the VQ answered the probe from its boot loader; nothing was read
    bool answerSent = false;  // ... and "u" went out
    SettingsError errorCode = SettingsError::None;  // 16, 1, 2 or 3 of the step that failed
    bool cancelled = false;   // stopped before the end; no error, the steps flagged below were read
    bool versionRead = false, countRead = false, autoOffRead = false, clockRead = false;
};

// The read sequence: the boot-loader probe (1 s for a "?"; answered "u" when answerBootLoader),
// then version, count, switch-off time and printer word, clock. A clock reply that does not
// convert shows kClockScanErrorText through `messages` before it is asked again.
// A stop requested through `stop` ends it before its next step (cancelled).
SettingsRead ReadDeviceSettings(Link& link, SettingsValues& values, Messages& messages,
                                bool answerBootLoader = true, std::stop_token stop = {});

// "#PO\r" until both fields convert (at most kSettingsParseTries queries): None or error 2.
SettingsError ReadAutoOff(Link& link, SettingsValues& values);
// "#PW" with the switch-off minutes and the printer word: 0 or error 4.
SettingsError WriteAutoOff(Link& link, const SettingsValues& values);
// Cancel: the switch-off time and, when it changed, the count of the opening written back.
// 0, 6 or 7; values take what was written.
SettingsError RestoreSettings(Link& link, SettingsValues& values, int32_t savedAutoOff, int32_t savedCount);

// The seven "#TW" fields for a local time: second, minute, hour, day of month, weekday slot,
// month, year - 2000. The weekday slot is the ISO weekday, 1 = Monday ... 7 = Sunday.
std::array<int, 7> ClockFields(const std::tm& local);
// "#TW" with the PC's local time `local`: 0 or error 8.
SettingsError SetDeviceClock(Link& link, const std::tm& local);
// "#TO\r" with a 300 ms wait and a 200 ms pause, again while it times out or answers wrongly,
// at most 7 tries; the fields that convert go into the clock. 0 or error 9.
SettingsError ReadClockBack(Link& link, SettingsValues& values);
// Whether a clock read back at `readAt` shows the time `sent` (give or take kClockToleranceS):
// the seconds that passed between them are allowed for, the weekday slot is not compared.
inline constexpr int kClockToleranceS = 120;
bool ClockShowsTime(const std::array<uint8_t, 7>& clock, std::time_t sent, std::time_t readAt);
// "Set from PC": a pause of 500 ms, the PC's clock taken and written, the clock read back
// (also after a failed write) and compared with the time sent. 0, 8 (the write failed), 9 (the
// read-back failed) or 11 (the VQ shows another time).
SettingsError SetClockFromPc(Link& link, SettingsValues& values);

// "#PM\r" into the printer address (12 upper-case digits): 0 or error 15, also for a reply
// that does not convert (the address is then left as it was).
SettingsError ReadPrinterAddress(Link& link, SettingsValues& values);
// "#PMW" and the 12 characters as typed: the last exchange result, negative when not sent.
int WritePrinterAddress(Link& link, const std::string& twelveChars);
// A printer address as a technician writes it: 12 hexadecimal digits, or 6 pairs of them with
// colons between ("00:1A:7D:DA:71:13"), in either letter case. The 12 upper-case digits, or
// empty for anything else.
std::string PrinterAddressFromText(std::string_view typed);

// "%2x-%02x-%4x %2x:%02x" of day, month, 0x2000 + year, hour, minute (BCD shown as digits).
std::string ClockText(const std::array<uint8_t, 7>& clock);
// "%3d" of the count, and "(%3d max.)" of 62.
std::string CountText(int32_t count);
std::string MaxCountText();

}  // namespace vq
