// The VQ argument and the opening of the link that every device command shares.
#include "tools/device_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/known_devices.h"
#include "tools/printable.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Turns the VQ argument of a command into an open link and words the failures on standard error.
// StartDeviceCommand checks the operands, then OpenDevice reads the known devices, resolves the
// name and opens the link. The log pointer is shared by the whole program and has to be set before
// a link is opened to take effect on it.
std::string NoVqKnownYet() {
    return "no VQ is known yet (vq_devices in " + Printable(ToolWorkFolderText()) +
           " is missing or empty): vqtool devices scan, then vqtool devices pair ADDRESS;\n"
           "or, for a serial port or a TCP bridge, vqtool devices add NAME = /dev/rfcomm0 | tcp:HOST:PORT";
}

bool IsDeviceName(const std::string& argument) { return !argument.empty() && argument[0] != '-'; }

namespace {
// Not owned: nothing here deletes it, so the log has to live as long as the links that use it.
DiagnosticLog* toolLog = nullptr;
}  // namespace

DiagnosticLog* ToolDiagnosticLog() { return toolLog; }
void SetToolDiagnosticLog(DiagnosticLog* log) { toolLog = log; }

int OpenDevice(const std::string& name, DeviceLink& link) {
    // Set before open, so that the opening itself can be recorded.
    link.setDiagnosticLog(ToolDiagnosticLog());
    KnownDeviceList list = ReadKnownDevices(InToolWorkFolder(kKnownDevicesFile));
    // The refused lines say why, as the window's log does: a line the user meant may be among them.
    for (const std::string& line : list.logLines) std::fprintf(stderr, "vqtool: %s\n", Printable(line).c_str());
    const KnownDevice device = DeviceForArgument(name, list);
    const OpenResult result = link.open(device);
    if (result == OpenResult::Ok) return kExitOk;
    // What failed in words first, then the codes.
    std::string why = OpenResultText(result);
    // The system's reason is added only when there is one. On Linux, error 111 appends ":
    // Connection refused (connect error 111)".
    if (result == OpenResult::ConnectFailed && link.lastConnectError() != 0) {
        why += std::string(": ") + std::strerror(link.lastConnectError()) + " (connect error " +
               std::to_string(link.lastConnectError()) + ")";
    }
    std::fprintf(stderr, "vqtool: %s%s%s: %s (open result %d)\n", Printable(device.name).c_str(),
                 device.endpoint.empty() ? "" : " at ", Printable(device.endpoint).c_str(), why.c_str(),
                 CodeNumber(result));
    // The advice on adding a VQ is left out when the list has entries, since it says that none is
    // known.
    if (result == OpenResult::NotFound && list.devices.empty()) std::fprintf(stderr, "vqtool: %s\n", NoVqKnownYet().c_str());
    return kExitUnreachable;
}

int StartDeviceCommand(const char* command, Args& args, const std::function<bool(const Args&)>& operandsValid,
                       const std::string& usage, DeviceLink& link) {
    if (const int status = TakeOperands(command, args)) return status;
    // TakeOperands has removed "--" by now, so args[0] is the name. The tests run from left to
    // right: args[0] is not read from an empty list, and operandsValid gets at least one non-empty
    // operand.
    if (args.empty() || args[0].empty() || !operandsValid(args)) return BadArguments(command, usage);
    return OpenDevice(args[0], link);
}

int AdminFailure(const char* command, SettingsError code) {
    std::fprintf(stderr, "vqtool %s: %s (communication error %d)\n", command, SettingsErrorText(code),
                 CodeNumber(code));
    return kExitFailed;
}

}  // namespace vq::tool
