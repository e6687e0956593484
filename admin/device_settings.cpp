// The device settings sequences of the settings dialog, the printer address window and vqtool.
#include "admin/device_settings.h"

#include <cstdio>
#include <string_view>

#include "link/encodings.h"
#include "link/protocol.h"

namespace vq {

namespace {

constexpr int kProbeWaitMs = 1000;
constexpr int kBootAnswerWaitMs = 20;
constexpr int kClockReadBackWaitMs = 300;
constexpr int kClockReadBackPauseMs = 200;
constexpr std::size_t kClockReplySize = 15;

// "#PV\r", then the 4 characters after "#".
SettingsError ReadVersion(Link& link, SettingsValues& values) {
    if (QueryDevice(link, "#PV\r", 5) != 0) return SettingsError::VersionFailed;
    // The + 1 steps over the "#"; the explicit length of 4 means the reply buffer needs no
    // terminating zero.
    values.version.assign(reinterpret_cast<const char*>(link.replyBuffer() + 1), 4);
    return SettingsError::None;
}

SettingsError ReadCount(Link& link, SettingsValues& values) {
    int count = 0;
    // Only "#" and four digits is a count: a late version reply ("#4.73") is read past.
    if (QueryDevice(link, "#MQ\r", 5, IsCountReply) != 0) return SettingsError::CountFailed;
    // The second check is still needed after IsCountReply: four digits can form a number that is
    // no valid count. storedCount changes only once both have passed.
    if (!ParseCountReply(link.replyBuffer(), 5, count)) return SettingsError::CountFailed;
    values.storedCount = count;
    return SettingsError::None;
}

// Only a reply that does not convert is asked again; a failed query ends the read at once. The box
// appears after each bad reply, the last one included, so five bad replies show five boxes before
// ClockFailed.
SettingsError ReadClock(Link& link, SettingsValues& values, Messages& messages) {
    for (int tries = 0; tries < kSettingsParseTries; ++tries) {
        if (QueryDevice(link, "#TO\r", kClockReplySize) != 0) return SettingsError::ClockFailed;
        DeviceClock clock;
        // Seeded with the known clock because the fields are stored back even when fewer than 7
        // convert; those the parser leaves alone then keep their former value.
        clock.fields = values.clock;
        const int converted = ParseClockReply(link.replyBuffer(), kClockReplySize, clock);
        values.clock = clock.fields;
        if (converted == 7) return SettingsError::None;
        messages.show(kClockScanErrorText, kClockScanErrorTitle, MessageIcon::None);
    }
    return SettingsError::ClockFailed;
}

}  // namespace

SettingsRead ReadDeviceSettings(Link& link, SettingsValues& values, Messages& messages, bool answerBootLoader,
                                std::stop_token stop) {
    LinkStopScope stopping(link, stop);
    SettingsRead out;
    // Each step, unless a stop came: then the read ends there, without an error.
    auto step = [&](SettingsError code, bool& read) {
        // The read passed as the first argument has already run when this test is made. If a stop
        // came during it, its flag stays false and its error is dropped, although `values` may
        // already hold what it read.
        if (stop.stop_requested()) {
            out.cancelled = true;
            return false;
        }
        out.errorCode = code;
        read = code == SettingsError::None;
        return read;
    };
    uint8_t byte = 0;
    // Silence is the normal case: no "?" within the wait means the boot loader is not prompting,
    // and the read goes on. The byte goes into a local, not the reply buffer.
    const bool prompted = ReadReply(link, 1, "?", kProbeWaitMs, &byte).done();
    // Tested before `prompted` is used, since a probe cut short by a stop would look like a VQ
    // that is not in its boot loader.
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }
    if (prompted) {
        out.bootLoader = true;
        if (answerBootLoader) {
            out.answerSent = SendByte(link, 'u', kBootAnswerWaitMs).done();
        }
        return out;
    }
    // The && chain keeps the order and ends at the first step that returns false, so nothing more
    // is asked of the VQ after an error or a stop, and errorCode stays that of the failing step.
    step(ReadVersion(link, values), out.versionRead) && step(ReadCount(link, values), out.countRead) &&
        step(ReadAutoOff(link, values), out.autoOffRead) && step(ReadClock(link, values, messages), out.clockRead);
    return out;
}

const char* SettingsErrorText(SettingsError code) {
    switch (code) {
        case SettingsError::None: return "done";
        case SettingsError::CountFailed: return "\"#MQ\" got no usable reply: the count of results was not read";
        case SettingsError::AutoOffFailed: return "\"#PO\" got no usable reply: the switch-off time was not read";
        case SettingsError::ClockFailed: return "\"#TO\" got no usable reply: the clock was not read";
        case SettingsError::ApplyFailed: return "\"#PW\" failed: the switch-off time was not written";
        case SettingsError::CancelAutoOffFailed: return "\"#PW\" of Cancel failed: the switch-off time was not restored";
        case SettingsError::CancelCountFailed: return "\"#MW\" of Cancel failed: the count of results was not restored";
        case SettingsError::ClockWriteFailed: return "\"#TW\" failed: the clock was not set";
        case SettingsError::ClockReadBackFailed: return "\"#TO\" after \"#TW\" got no usable reply: the clock was not read back";
        case SettingsError::LinkLost: return "the link check \"?\" failed: the VQ is gone";
        case SettingsError::ClockNotTaken: return "the VQ did not take the time sent";
        case SettingsError::PrinterFailed: return "\"#PM\" got no usable reply: the printer address was not read";
        case SettingsError::VersionFailed: return "\"#PV\" got no usable reply: the version was not read";
    }
    return "unknown settings error";
}

SettingsError ReadAutoOff(Link& link, SettingsValues& values) {
    for (int tries = 0; tries < kSettingsParseTries; ++tries) {
        if (QueryDevice(link, "#PO\r", 9) != 0) return SettingsError::AutoOffFailed;
        int minutes = 0, word = 0;
        // Minutes and printer word are taken together or not at all, because WriteAutoOff sends
        // them back as a pair. Unlike ReadClock, a bad reply is asked again without a message.
        if (ParseSettingsReply(link.replyBuffer(), 9, minutes, word)) {
            values.autoOffMinutes = minutes;
            values.printerWord = word;
            return SettingsError::None;
        }
    }
    return SettingsError::AutoOffFailed;
}

// "#PW" carries both values, so ReadAutoOff must have filled `values` first; otherwise the initial
// 0 of printerWord would be written to the VQ.
SettingsError WriteAutoOff(Link& link, const SettingsValues& values) {
    const std::string command = ComposeSettingsWrite(static_cast<uint32_t>(values.autoOffMinutes),
                                                     static_cast<uint32_t>(values.printerWord));
    return WriteDevice(link, command) < 0 ? SettingsError::ApplyFailed : SettingsError::None;
}

// Each value is updated only after its own write succeeded. After CancelCountFailed the switch-off
// time is therefore already restored, while storedCount still shows the current count.
SettingsError RestoreSettings(Link& link, SettingsValues& values, int32_t savedAutoOff, int32_t savedCount) {
    const std::string autoOff = ComposeSettingsWrite(static_cast<uint32_t>(savedAutoOff),
                                                     static_cast<uint32_t>(values.printerWord));
    if (WriteDevice(link, autoOff) < 0) return SettingsError::CancelAutoOffFailed;
    values.autoOffMinutes = savedAutoOff;
    // An unchanged count is not written. If the dialog opened with 12 results and a delete left 0,
    // 12 is written back.
    if (values.storedCount != savedCount) {
        if (WriteDevice(link, ComposeMemoryCountWrite(static_cast<uint32_t>(savedCount))) < 0)
            return SettingsError::CancelCountFailed;
        values.storedCount = savedCount;
    }
    return SettingsError::None;
}

std::array<int, 7> ClockFields(const std::tm& local) {
    // tm_wday counts from Sunday = 0, so only Sunday needs changing; Monday = 1 to Saturday = 6
    // already match the ISO numbers.
    const int isoWeekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    // tm_mon starts at 0 and tm_year counts from 1900: March 2024 is held as 2 and 124 and goes
    // out as 3 and 24.
    return {local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, isoWeekday, local.tm_mon + 1,
            local.tm_year + 1900 - 2000};
}

SettingsError SetDeviceClock(Link& link, const std::tm& local) {
    return WriteDevice(link, ComposeClockWrite(ClockFields(local))) < 0 ? SettingsError::ClockWriteFailed : SettingsError::None;
}

SettingsError ReadClockBack(Link& link, SettingsValues& values) {
    ExchangeResult r{ExchangeStatus::Timeout, 0};
    for (int tries = 0; tries < kClockReadBackTries; ++tries) {
        // A late reply to the clock write must not be taken for the clock.
        link.discardInput();
        r = Ask(link, "#TO\r", kClockReplySize, "#", kClockReadBackWaitMs);
        // The pause comes before the test that ends the loop, so it also follows a good reply and
        // keeps the next command apart from this one.
        link.pause(kClockReadBackPauseMs);
        if (!r.repeatable()) break;
    }
    if (!r.done()) return SettingsError::ClockReadBackFailed;
    DeviceClock clock;
    clock.fields = values.clock;
    // The number of converted fields is not checked here: None means only that a whole reply came.
    // Fields that did not convert keep their old value, and SetClockFromPc leaves the verdict to
    // ClockShowsTime.
    ParseClockReply(link.replyBuffer(), kClockReplySize, clock);
    values.clock = clock.fields;
    return SettingsError::None;
}

bool ClockShowsTime(const std::array<uint8_t, 7>& clock, std::time_t sent, std::time_t readAt) {
    auto decimal = [](uint8_t bcd, int& out) {
        // Each half of a BCD byte must be a decimal digit: 0x59 gives 59, while 0x5A is refused.
        if ((bcd >> 4) > 9 || (bcd & 0x0F) > 9) return false;
        out = (bcd >> 4) * 10 + (bcd & 0x0F);
        return true;
    };
    int second, minute, hour, day, month, year;
    if (!decimal(clock[0], second) || !decimal(clock[1], minute) || !decimal(clock[2], hour) ||
        !decimal(clock[3], day) || !decimal(clock[5], month) || !decimal(clock[6], year))
        return false;
    std::tm shown{};
    shown.tm_sec = second;
    shown.tm_min = minute;
    shown.tm_hour = hour;
    shown.tm_mday = day;
    shown.tm_mon = month - 1;
    shown.tm_year = 2000 + year - 1900;
    // The VQ's reply carries no daylight saving flag, so mktime is left to work it out for that
    // local time. It also carries out-of-range fields over instead of refusing them, so the
    // comparison below has to catch a nonsensical date.
    shown.tm_isdst = -1;
    const std::time_t at = std::mktime(&shown);
    if (at == static_cast<std::time_t>(-1)) return false;
    // With sent = 1000 and readAt = 1004, times from 880 to 1124 are accepted.
    return at >= sent - kClockToleranceS && at <= readAt + kClockToleranceS;
}

SettingsError SetClockFromPc(Link& link, SettingsValues& values) {
    link.pause(kClockSetPauseMs);
    // Taken after the pause, so that the pause does not make the time sent half a second old.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const SettingsError written = SetDeviceClock(link, local);
    // The read-back runs even after a failed write, so `values` shows what the VQ's clock really
    // holds. Its own failure takes precedence: when both fail, the result is ClockReadBackFailed.
    if (ReadClockBack(link, values) != SettingsError::None) return SettingsError::ClockReadBackFailed;
    if (written != SettingsError::None) return written;
    return ClockShowsTime(values.clock, now, std::time(nullptr)) ? SettingsError::None : SettingsError::ClockNotTaken;
}

SettingsError ReadPrinterAddress(Link& link, SettingsValues& values) {
    // A clock reply is also 15 characters long, so the length alone cannot tell a late one from
    // the printer address; hence the extra check.
    if (QueryDevice(link, "#PM\r", 15, IsPrinterReply) != 0) return SettingsError::PrinterFailed;
    std::string address;
    if (!ParsePrinterReply(link.replyBuffer(), 15, address)) return SettingsError::PrinterFailed;
    values.printerAddress = address;
    return SettingsError::None;
}

// Nothing here checks the characters. PrinterAddressFromText returns an empty string for unusable
// text, which the caller has to catch before calling this.
int WritePrinterAddress(Link& link, const std::string& twelveChars) {
    return WriteDevice(link, ComposePrinterAddressWrite(twelveChars));
}

std::string PrinterAddressFromText(std::string_view typed) {
    const bool colons = typed.size() == 17;
    if (typed.size() != 12 && !colons) return {};
    std::string digits;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        // In the 17-character form the colons stand at indexes 2, 5, 8, 11 and 14. A colon
        // anywhere else fails the digit test below, so a non-empty result has exactly 12 digits.
        if (colons && i % 3 == 2) {
            if (c != ':') return {};
            continue;
        }
        if (c >= 'a' && c <= 'f') digits += static_cast<char>(c - 'a' + 'A');
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) digits += c;
        else return {};
    }
    return digits;
}

std::string ClockText(const std::array<uint8_t, 7>& clock) {
    char text[40];
    // BCD printed as hexadecimal reads as decimal: year 0x24 added to 0x2000 prints 2024. Index 4,
    // the weekday slot, is left out.
    std::snprintf(text, sizeof text, "%2x-%02x-%4x %2x:%02x", clock[3], clock[5], 0x2000u + clock[6], clock[2],
                  clock[1]);
    return text;
}

std::string CountText(int32_t count) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", count);
    return text;
}

std::string MaxCountText() {
    char text[24];
    // The width of 3 pads the number as CountText does, giving "( 62 max.)".
    std::snprintf(text, sizeof text, "(%3d max.)", kMaxStoredMeasurements);
    return text;
}

}  // namespace vq
