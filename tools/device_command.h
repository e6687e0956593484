// What every device command of vqtool (info, settings, download, delete, clock, auto-off,
// printer, firmware program) shares: its VQ argument checked and the link opened, and the
// failure line of an administration step.
#pragma once

#include <functional>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

// The diagnostic log of `vqtool --log FILE`, null without it: every link the command opens
// records into it, and the FTP dialogue goes there masked.
DiagnosticLog* ToolDiagnosticLog();
void SetToolDiagnosticLog(DiagnosticLog* log);

// NAME of a device command: a name of ./vq_devices or an endpoint (tcp:HOST:PORT, /dev/...);
// never empty, never an option (a name that begins with "-" comes after "--").
bool IsDeviceName(const std::string& argument);

// Opens the link to NAME. NAME is an endpoint or looked up in ./vq_devices (exactly, then in any
// letter case); a name that is not listed is searched over Bluetooth. The refused lines of
// vq_devices are printed. kExitOk with the link open, else kExitUnreachable after printing what
// failed in words and the open result.
int OpenDevice(const std::string& name, DeviceLink& link);

// The start of a device command whose options were taken out of `args`: an option left among
// them (before "--") is named, and "--" is dropped, so that `args` holds the operands, NAME first
// (a NAME after "--" may begin with "-"). When `operandsValid` refuses them, `usage` is printed
// (kExitUsage). Otherwise the link to NAME is opened as OpenDevice does.
int StartDeviceCommand(const char* command, Args& args, const std::function<bool(const Args&)>& operandsValid,
                       const std::string& usage, DeviceLink& link);

// "vqtool COMMAND: WORDS (communication error N)" of a failed settings step; kExitFailed.
int AdminFailure(const char* command, SettingsError code);

}  // namespace vq::tool
