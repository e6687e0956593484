// vqtool: the core of VQ-SERVICE from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_env/about.h"
#include "base/replace_file.h"
#include "link/diagnostic_log.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/printable.h"
#include "tools/exit_codes.h"
#include "tools/tool_options.h"

namespace {

// Turns the command line into one call of a command handler and an exit status. RunCommandLine
// strips the leading options from argv by moving the pointer two words on, so that argv[1] is the
// next word to judge, then looks the command up in kCommands and hands it the remaining words. The
// same table feeds the usage text and each command's help. The order matters: the work folder is
// entered before the handler runs, and the diagnostic log is handed over before the run and
// written after it. main passes the resulting status through WithOutputChecked, which may replace
// a success.
struct Command {
    const vq::tool::CommandHelp* help;
    int (*run)(const vq::tool::Args&);
};


// Find takes the entry whose help name equals the typed word exactly, and PrintUsage lists the
// entries in this order. A command missing here can neither be run nor appear in the usage text.
const Command kCommands[] = {
    {&vq::tool::kShowHelp, vq::tool::Show},
    {&vq::tool::kVerifyHelp, vq::tool::Verify},
    {&vq::tool::kCsvHelp, vq::tool::Csv},
    {&vq::tool::kDevicesHelp, vq::tool::Devices},
    {&vq::tool::kInfoHelp, vq::tool::Info},
    {&vq::tool::kDownloadHelp, vq::tool::Download},
    {&vq::tool::kDeleteHelp, vq::tool::Delete},
    {&vq::tool::kFirmwareHelp, vq::tool::Firmware},
    {&vq::tool::kPdfHelp, vq::tool::Pdf},
    {&vq::tool::kReportHelp, vq::tool::Report},
    {&vq::tool::kSettingsHelp, vq::tool::Settings},
    {&vq::tool::kClockHelp, vq::tool::Clock},
    {&vq::tool::kAutoOffHelp, vq::tool::AutoOff},
    {&vq::tool::kPrinterHelp, vq::tool::Printer},
    {&vq::tool::kArchiveHelp, vq::tool::ArchiveCommand},
};

// `out` is stdout when help was asked for and stderr after a usage error, so an error leaves a
// piped standard output empty.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: vqtool [--log FILE] [--workdir DIR] COMMAND [ARGS]\n"
                 "       vqtool COMMAND --help | vqtool help COMMAND\n"
                 "       vqtool --help | --version\n\ncommands:\n");
    for (const Command& c : kCommands) {
        // A synopsis of several lines (firmware's forms) goes on under its first.
        std::string synopsis = c.help->synopsis;
        // The search resumes at at + 1 because the replacement itself begins with a line break;
        // resuming at `at` would find that one forever. The 13 spaces match the 2 + 10 + 1 columns
        // printed before a synopsis below.
        for (std::size_t at = synopsis.find('\n'); at != std::string::npos; at = synopsis.find('\n', at + 1))
            synopsis.replace(at, 1, "\n             ");
        std::fprintf(out, "  %-10s %s\n", c.help->name, synopsis.c_str());
    }
    std::fprintf(out,
                 "\nvqtool works in the current folder when it is a working folder (it holds vq_devices,\n"
                 "kryteria, or languages/ and resources/settings.container); otherwise it takes the known\n"
                 "VQs, the working values and the update server from the folder the window works in,\n"
                 "~/VQ-SERVICE, while file names stay relative to the current folder.\n"
                 "Here that is %s.\n"
                 "--workdir DIR works in DIR (made and filled as the window does; file names are then\n"
                 "relative to it). Languages and resources missing there come from the installed data.\n"
                 "--log FILE writes a diagnostic log for support when the command ends: the program's and\n"
                 "the VQ's versions, the endpoint, the link log and the bytes exchanged with the VQ (the last\n"
                 "2 MiB), never a password or a PIN.\n\n",
                 vq::tool::ToolWorkFolderText().c_str());
    vq::tool::PrintExitCodes(out);
}

// Null when no name matches; upper and lower case differ.
const Command* Find(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.help->name) == 0) return &c;
    return nullptr;
}

// Starts at 2, behind the command name, and stops at "--": "show --help" asks for help, while
// "show -- --help" passes the word on as an operand.
bool AsksForHelp(int argc, char** argv) {
    for (int i = 2; i < argc && std::strcmp(argv[i], vq::tool::kEndOfOptions) != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

int RunCommandLine(int argc, char** argv);

// Everything a command wrote must have reached its place: a full disk or a closed pipe on the
// standard output is said in words, exit 74 (unless the command failed already: its own status
// stays).
int WithOutputChecked(int status) {
    // Cleared so that a leftover error number is not reported as the reason. When an earlier write
    // failed but the flush succeeds, errno can stay 0 and the message then gives no reason.
    errno = 0;
    // Read as well as the flush result, since a failed earlier write leaves nothing for the flush
    // to fail on.
    const bool failed = std::ferror(stdout) != 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!failed && flushed) return status;
    // Kept before fprintf, which may change errno itself.
    const int error = errno;
    std::fprintf(stderr, "vqtool: the output could not be written%s%s\n", error ? ": " : "",
                 error ? std::strerror(error) : "");
    return status == vq::tool::kExitOk ? vq::tool::kExitFileError : status;
}

}  // namespace

int main(int argc, char** argv) { return WithOutputChecked(RunCommandLine(argc, argv)); }

namespace {

int RunCommandLine(int argc, char** argv) {
    using namespace vq::tool;
    // "--workdir=DIR" as "--workdir DIR".
    std::string workdirValue;
    // 10 is the length of "--workdir=". For example "vqtool --workdir=/d show" (argc 3) becomes
    // "vqtool --workdir /d show" (argc 4), with a null pointer behind it as argv has.
    if (argc >= 2 && std::strncmp(argv[1], "--workdir=", 10) == 0) {
        workdirValue = argv[1] + 10;
        static std::vector<char*> split;
        split.assign(argv, argv + argc);
        split[1] = const_cast<char*>("--workdir");
        // The pointer leads into workdirValue, which therefore must stay unchanged and alive until
        // this function returns. An empty value is refused below like a missing folder.
        split.insert(split.begin() + 2, workdirValue.data());
        split.push_back(nullptr);
        argv = split.data();
        ++argc;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vqtool (VQ-SERVICE) %s\n", vq::kProgramVersion);
        return kExitOk;
    }
    // --log FILE, before or after --workdir: the diagnostic log of this one command, written when
    // it ends. The file is named from the folder vqtool was started in.
    std::string logPath;
    // Outlives the command's run, because SetToolDiagnosticLog is given its address.
    vq::DiagnosticLog diagnostics;
    auto takeLog = [&]() -> bool {
        if (argc < 2 || std::strcmp(argv[1], "--log") != 0) return true;
        if (argc < 3 || argv[2][0] == '\0') return false;
        logPath = argv[2][0] == '/' ? std::string(argv[2]) : std::filesystem::current_path().string() + "/" + argv[2];
        SetToolDiagnosticLog(&diagnostics);
        // "vqtool --log f show x" leaves argv[1] as "show" and argc as 3. argv[0] is then the
        // file's name, so it no longer names the program.
        argv += 2;
        argc -= 2;
        return true;
    };
    if (!takeLog()) {
        std::fprintf(stderr, "vqtool: --log needs a file\n\n");
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--workdir") == 0) {
        if (argc < 3 || argv[2][0] == '\0') {
            std::fprintf(stderr, "vqtool: --workdir needs a folder\n\n");
            PrintUsage(stderr);
            return kExitUsage;
        }
        // The failure has already been said by the call, so only the status is returned.
        if (!EnterToolWorkFolder(argv[2])) return kExitFileError;
        argv += 2;
        argc -= 2;
    }
    // Asked again only when no log was taken before --workdir. A second --log is left in place and
    // ends as an unknown command.
    if (logPath.empty() && !takeLog()) {
        std::fprintf(stderr, "vqtool: --log needs a file\n\n");
        PrintUsage(stderr);
        return kExitUsage;
    }
    // What a replacement killed midway left in the working folder (a temporary of a minute or more).
    vq::RemoveStaleTemporaries(".");
    // Checked after the leading options are gone, so "--workdir DIR" without a command also ends
    // here, with DIR already entered.
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        (std::strcmp(argv[1], "help") == 0 && argc == 2)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    // "help" alone was answered above, so argv[2] exists here.
    if (std::strcmp(argv[1], "help") == 0) {
        const Command* command = Find(argv[2]);
        if (!command || argc > 3) {
            std::fprintf(stderr, "vqtool help: no command '%s'\n\n", argv[2]);
            PrintUsage(stderr);
            return kExitUsage;
        }
        PrintCommandHelp(stdout, *command->help);
        return kExitOk;
    }
    if (const Command* command = Find(argv[1])) {
        if (AsksForHelp(argc, argv)) {
            PrintCommandHelp(stdout, *command->help);
            return kExitOk;
        }
        // Copies of the words behind the command, which SplitOptionValues may then rewrite without
        // touching argv.
        Args args(argv + 2, argv + argc);
        if (const int status = SplitOptionValues(command->help->name, command->help->synopsis, command->help->options, args))
            return status;
        const int exitCode = command->run(args);
        if (logPath.empty()) return exitCode;
        // Reached after a failed command too, so its log is still written. A log that cannot be
        // written changes the exit status only if the command succeeded.
        if (!diagnostics.write(logPath, std::string("vqtool (VQ-SERVICE) ") + vq::kProgramVersion)) {
            std::fprintf(stderr, "vqtool: the diagnostic log %s cannot be written\n", Printable(logPath).c_str());
            return exitCode == kExitOk ? kExitFileError : exitCode;
        }
        return exitCode;
    }
    std::fprintf(stderr, "vqtool: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return kExitUsage;
}

}  // namespace
