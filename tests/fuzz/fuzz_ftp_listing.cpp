// The update server's listing as the server sends it: split into names, filtered to firmware
// files, cut into versions, and each name passed through the local-name check. A name never
// keeps a line end, every name kept is a firmware file, and a name the check lets through is
// safe as a file name in the working folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "admin/update_engine.h"
#include "tests/fuzz/fuzz_support.h"

using vq::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string listing(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const std::string& name : vq::FirmwareNamesOfListing(listing)) {
        total += name.size() + 1;
        Check(name.find('\n') == std::string::npos);
        Check(name.size() >= 6 && name.compare(name.size() - 6, 6, vq::kFirmwareExtension) == 0);
        Check(name.empty() || name.back() != '\r');
        Check(name.substr(0, name.rfind('.')).size() + 6 <= name.size());
        Check(vq::IsOfferedFirmwareName(name));
        if (vq::IsPlainFileName(name)) {
            Check(name != "." && name != "..");
            for (unsigned char c : name) Check(c >= 0x20 && c != 0x7F && c != '/' && c != '\\');
        }
    }
    // Every name comes from its own line of the listing.
    Check(total <= size + 1);
    return 0;
}
