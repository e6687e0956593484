// vqtool delete: empties the VQ's memory after a y/N question (or at once with --yes).
#include <cstdio>
#include <iostream>
#include <string>

#include "admin/delete_memory.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/tool_options.h"
#include "tools/printable.h"

namespace vq::tool {

// Empties a VQ's memory, but only after a yes. Delete opens the link and passes DeleteMemory a
// callback that answers from --yes or through AskYesNo. The outcome is then sorted into declined,
// communication error, results left over, or empty, and each has its message on stderr and its
// exit status.
const CommandHelp kDeleteHelp = {
    "delete",
    "delete NAME [--yes]",
    "Empties the VQ's memory after a question on the terminal (y or yes deletes; anything else,\n"
    "or no answer, keeps the results), then reads the count back.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows\n"
    "--yes             delete without asking",
    {{kExitOk, "the memory is empty"},
     {kExitFailed, "communication error 1 (\"#MW0000\" not sent) or 2 (the count not read back),\n"
                   "      printed, or the count is not 0 afterwards"},
     {kExitDeclined, "nothing deleted"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "delete VQ-1234 --yes",
};

// Asks on stderr, which leaves stdout free, and flushes because the prompt has no line end. End of
// input counts as no. The match is exact, so "Yes" or "y " also keeps the results.
bool AskYesNo(const std::string& question) {
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

int Delete(const Args& given) {
    Args args = given;
    const bool yes = TakeFlag(args, "--yes");
    DeviceLink link;
    if (const int failed = StartDeviceCommand("delete", args, [](const Args& operands) { return operands.size() == 1; }, "one NAME expected", link))
        return failed;
    const std::string& name = args[0];
    int stored = 0;
    // With --yes the || stops before AskYesNo, so nothing is printed and standard input is not
    // read.
    DeleteOutcome out = DeleteMemory(link, stored, [&] {
        return yes || AskYesNo("Delete every result stored in '" + Printable(name) + "'?");
    });
    // The order of these checks matters: the count in the last message is used only once a refusal
    // and a communication error have been ruled out.
    if (out.declined) {
        std::fprintf(stderr, "vqtool delete: nothing deleted\n");
        return kExitDeclined;
    }
    if (out.commError != DeleteError::None) {
        std::fprintf(stderr, "vqtool delete: %s (communication error %d)\n", DeleteErrorText(out.commError),
                     CodeNumber(out.commError));
        return kExitFailed;
    }
    if (out.deletionFailed) {
        std::fprintf(stderr, "vqtool delete: deletion failed, the VQ still holds %d result(s)\n", out.countRead);
        return kExitFailed;
    }
    std::fprintf(stderr, "vqtool delete: the VQ's memory is empty\n");
    return kExitOk;
}

}  // namespace vq::tool
