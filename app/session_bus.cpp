// Whether the program may use the session bus, decided from the environment.
#include "app/session_bus.h"

#include <cstdlib>
#include <filesystem>

namespace vq {

std::optional<std::string> SessionBusAddressToSet(const char* address, const char* runtimeDir) {
    if (address && *address) return std::nullopt;
    std::error_code ec;
    if (runtimeDir && *runtimeDir && std::filesystem::is_socket(std::filesystem::path(runtimeDir) / "bus", ec))
        return std::nullopt;
    // libdbus knows no such transport: every connection to the session bus fails at once.
    return "disabled:";
}

void DoWithoutSessionBusUnlessOneRuns() {
    if (const std::optional<std::string> set =
            SessionBusAddressToSet(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")))
        setenv("DBUS_SESSION_BUS_ADDRESS", set->c_str(), 1);
}

}  // namespace vq
