// vqtool delete: empties the VQ's memory after a y/N question (or at once with --yes).
//
// Exit codes: 0 emptied or declined, 1 "#MW0000" not sent, 2 the count not read back,
// 3 the count is not 0 afterwards, 64 bad arguments, 69 the VQ could not be opened.
#include <cstdio>
#include <iostream>
#include <string>

#include "admin/delete_memory.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/printable.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp

int Delete(const Args& args) {
    std::string name;
    bool yes = false;
    for (const std::string& a : args) {
        if (a == "--yes") {
            yes = true;
        } else if (!a.empty() && a[0] != '-' && name.empty()) {
            name = a;
        } else {
            name.clear();
            break;
        }
    }
    if (name.empty()) {
        std::fprintf(stderr, "usage: vqtool delete NAME [--yes]\n");
        return 64;
    }
    DeviceLink link;
    if (!OpenNamedDevice(name, link)) return 69;
    int stored = 0;
    DeleteOutcome out = DeleteMemory(link, stored, [&] {
        if (yes) return true;
        std::fprintf(stderr, "Delete every result stored in '%s'? [y/N] ", Printable(name).c_str());
        std::fflush(stderr);
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
        return answer == "y" || answer == "Y" || answer == "yes";
    });
    if (out.declined) {
        std::fprintf(stderr, "vqtool delete: nothing deleted\n");
        return 0;
    }
    if (out.commError != 0) {
        std::fprintf(stderr, "vqtool delete: %s (communication error %d)\n",
                     out.commError == 1 ? "the emptying \"#MW0000\" could not be sent"
                                        : "the count was not read back (none, or above 62)",
                     out.commError);
        return out.commError;
    }
    if (out.deletionFailed) {
        std::fprintf(stderr, "vqtool delete: deletion failed, the VQ still holds %d result(s)\n", out.countRead);
        return 3;
    }
    std::fprintf(stderr, "vqtool delete: the VQ's memory is empty\n");
    return 0;
}

}  // namespace vq::tool
