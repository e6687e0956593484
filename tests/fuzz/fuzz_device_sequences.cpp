// The device sequences against a hostile VQ whose every reply, late input and failure comes from
// the fuzz bytes: the settings read, Apply and Cancel, the clock set and read back, the printer
// address, the link check, and the programming (the firmware file's checks, then the boot
// loader's handshake and the block acknowledgements). The first byte picks the sequence. Each
// ends with one of its codes, and what it took from the VQ is in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "admin/device_settings.h"
#include "admin/firmware_programming.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "tests/fuzz/fuzz_support.h"

using vq::fuzz::Check;

namespace {

struct CountedMessages : vq::Messages {
    int shown = 0;
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override { ++shown; }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
};

template <typename Code>
bool OneOf(Code value, std::initializer_list<Code> codes) {
    for (Code c : codes)
        if (value == c) return true;
    return false;
}

void CheckValues(const vq::SettingsValues& v) {
    Check(v.storedCount >= 0 && v.storedCount <= vq::kMaxStoredCount);
    Check(v.version.empty() || v.version.size() == 4);
    Check(v.autoOffMinutes >= 0 && v.autoOffMinutes <= 0xFFFF);
    Check(v.printerAddress.empty() || (v.printerAddress.size() == 12 && vq::IsUpperHexText(v.printerAddress)));
}

// The programming: bytes [0, n) of the input as the firmware file, then the sending.
void Programming(const uint8_t* data, std::size_t size) {
    static const std::string folder = vq::fuzz::ScratchFolder("fuzz_device_sequences");
    if (size < 3) return;
    const auto state = static_cast<vq::BootLoaderState>(data[0] % 3);
    const std::size_t fileBytes = std::min<std::size_t>(size - 2, data[1] * 8u);
    const std::string path = folder + "/firmware.efeed";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 2, 1, fileBytes, f);
        std::fclose(f);
    }
    long fileSize = -1;
    const vq::ProgramResult checked = vq::CheckFirmwareFile(path, fileSize);
    Check(checked == vq::ProgramResult::Ok && fileSize == static_cast<long>(fileBytes));

    // The sending, of a firmware as long as the file says, hex text from the rest of the input.
    const uint8_t* rest = data + 2 + fileBytes;
    const std::size_t restSize = size - 2 - fileBytes;
    const long firmwareSize = static_cast<long>((data[0] / 3) % 64) * 1024;
    std::string work(static_cast<std::size_t>(vq::kFirmwareFileLimit) + 256, vq::kFirmwareFill);
    vq::fuzz::FuzzLink link(rest, restSize);
    int steps = 0;
    vq::ProgrammingHooks hooks;
    hooks.progressStep = [&] { ++steps; };
    const vq::ProgramResult result = vq::SendFirmware(link, work, std::min(firmwareSize, vq::kFirmwareFileLimit), state, hooks);
    Check(OneOf(result, {vq::ProgramResult::Ok, vq::ProgramResult::NoPgReply, vq::ProgramResult::PgNotOk, vq::ProgramResult::NoPrompt,
                         vq::ProgramResult::HandshakeSend, vq::ProgramResult::NoAt, vq::ProgramResult::MarkerSend,
                         vq::ProgramResult::BlockFailed, vq::ProgramResult::EndSend, vq::ProgramResult::PgUnconfirmed}));
    Check(steps <= vq::FirmwareBlockCount(vq::kFirmwareFileLimit));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    vq::fuzz::FuzzLink link(data + 1, size - 1);
    vq::SettingsValues values;
    CountedMessages messages;
    switch (pick % 7) {
    case 0: {
        const vq::SettingsRead read = vq::ReadDeviceSettings(link, values, messages, pick & 0x80);
        Check(OneOf(read.errorCode, {vq::SettingsError::None, vq::SettingsError::CountFailed, vq::SettingsError::AutoOffFailed,
                                     vq::SettingsError::ClockFailed, vq::SettingsError::VersionFailed}));
        Check(!read.bootLoader || read.errorCode == vq::SettingsError::None);
        Check(messages.shown <= vq::kSettingsParseTries);
        break;
    }
    case 1: {
        const vq::SettingsError read = vq::ReadAutoOff(link, values);
        Check(OneOf(read, {vq::SettingsError::None, vq::SettingsError::AutoOffFailed}));
        Check(OneOf(vq::WriteAutoOff(link, values), {vq::SettingsError::None, vq::SettingsError::ApplyFailed}));
        break;
    }
    case 2:
        Check(OneOf(vq::SetClockFromPc(link, values), {vq::SettingsError::None, vq::SettingsError::ClockWriteFailed, vq::SettingsError::ClockReadBackFailed,
                                                        vq::SettingsError::ClockNotTaken}));
        break;
    case 3: {
        values.storedCount = pick % 63;
        Check(OneOf(vq::RestoreSettings(link, values, pick, (pick * 7) % 63),
                    {vq::SettingsError::None, vq::SettingsError::CancelAutoOffFailed, vq::SettingsError::CancelCountFailed}));
        break;
    }
    case 4:
        Check(OneOf(vq::ReadPrinterAddress(link, values), {vq::SettingsError::None, vq::SettingsError::PrinterFailed}));
        break;
    case 5: {
        vq::LinkCheck check;
        for (int i = 0; i < 4; ++i) check.CheckLink(link);
        Check(check.failedChecks() >= 0 && check.failedChecks() <= 4);
        break;
    }
    case 6:
        Programming(data + 1, size - 1);
        break;
    }
    CheckValues(values);
    return 0;
}
