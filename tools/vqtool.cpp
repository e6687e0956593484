// vqtool: the core of VQ-SERVICE from the command line.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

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
    {"devices", "devices                       list vq_devices and what BlueZ knows", vq::tool::Devices},
    {"info", "info NAME                     read the VQ's version, count, clock, ...", vq::tool::Info},
    {"download", "download NAME                 copy the VQ's results into the next set file", vq::tool::Download},
    {"delete", "delete NAME [--yes]           empty the VQ's memory", vq::tool::Delete},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: vqtool COMMAND [ARGS]   (vqtool --version: the program's version)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vqtool (VQ-SERVICE) 7.72\n");
        return 0;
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
