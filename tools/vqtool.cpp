// vqtool: the core of VQ-SERVICE from the command line.
#include <cstdio>
#include <cstring>

#include "lang/about.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const vq::tool::Args&);
};

const Command kCommands[] = {
    {"show", "show SET [--language NAME] [--languages DIR]   print each result's two table lines", vq::tool::Show},
    {"verify", "verify CONTAINER [--key FILE]   check a container, print its result code", vq::tool::Verify},
    {"csv", "csv SET [--dot] [--rate] [--language NAME] [--only I,J,...]   write SET.csv", vq::tool::Csv},
    {"devices", "devices [list | scan | pair ADDRESS | add NAME [= ENDPOINT] | remove NAME]   the known VQs", vq::tool::Devices},
    {"info", "info NAME                     read the VQ's version, count, clock, ...", vq::tool::Info},
    {"download", "download NAME                 copy the VQ's results into the next set file", vq::tool::Download},
    {"delete", "delete NAME [--yes]           empty the VQ's memory", vq::tool::Delete},
    {"firmware", "firmware list | get VERSION [--timeout S] | program NAME FILE [--boot-loader]   update server, programming", vq::tool::Firmware},
    {"pdf", "pdf SET OUT.pdf [--charts] [--results] [--only I,J,...] [--rate] [--language NAME]   print to a PDF", vq::tool::Pdf},
    {"report", "report SET OUT.pdf [--charts] [--only I,J,...] [--info FILE]   the test report as a PDF/A file", vq::tool::Report},
    {"settings", "settings NAME                 version, clock, count, auto-off, printer address", vq::tool::Settings},
    {"clock", "clock NAME --set-from-pc      set the VQ's clock from the PC's and read it back", vq::tool::Clock},
    {"auto-off", "auto-off NAME MINUTES         set the automatic switch-off time (1..9 minutes)", vq::tool::AutoOff},
    {"printer", "printer NAME [ADDRESS]        show or set the printer's address (12 hex digits, or 00:1A:7D:DA:71:13)", vq::tool::Printer},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: vqtool [--workdir DIR] COMMAND [ARGS]\n       vqtool --help | --version\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
    std::fprintf(out,
                 "\nvqtool works in the current folder (vq_devices, kryteria, the sets), or in DIR with\n"
                 "--workdir DIR (made and filled as the window does; file names are then relative to it).\n"
                 "Languages and resources missing there come from the installed data.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vqtool (VQ-SERVICE) %s\n", vq::kProgramVersion);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--workdir") == 0) {
        if (argc < 3 || argv[2][0] == '\0') {
            std::fprintf(stderr, "vqtool: --workdir needs a folder\n\n");
            PrintUsage(stderr);
            return 64;
        }
        if (!vq::tool::EnterToolWorkFolder(argv[2])) return 74;
        argv += 2;
        argc -= 2;
    }
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(vq::tool::Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "vqtool: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
