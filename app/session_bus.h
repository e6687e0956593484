// The desktop session's D-Bus: used where it runs, never started. Without one, libdbus would
// start a bus of its own (dbus-launch) for Qt's menus and accessibility, and that daemon can
// outlive the program.
#pragma once

#include <optional>
#include <string>

namespace vq {

// The address to give DBUS_SESSION_BUS_ADDRESS before the application object exists: none when
// the address is set already or the user's bus socket ($XDG_RUNTIME_DIR/bus) exists, else an
// address that connects to nothing, so the program does without a session bus.
std::optional<std::string> SessionBusAddressToSet(const char* address, const char* runtimeDir);

// Sets it in this process's environment (which the programs it starts inherit).
void DoWithoutSessionBusUnlessOneRuns();

}  // namespace vq
