// vqtool's exit codes, one convention for every command, and the help every command prints with
// --help (or "vqtool help COMMAND"): its arguments and options, its exit codes, an example.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vq::tool {

enum ExitCode : int {
    kExitOk = 0,            // done
    kExitFailed = 1,        // the operation failed on the VQ, the update server or a file; its code is printed
    kExitDeclined = 2,      // the user declined
    kExitUsage = 64,        // bad arguments
    kExitBadData = 65,      // a file that does not parse
    kExitUnreachable = 69,  // the VQ (or the update server) cannot be reached
    kExitFileError = 74,    // a file that cannot be read or written
};

struct ExitCodeMeaning {
    int code;
    const char* meaning;
};

// Every exit code of vqtool, in order, with what it means.
const std::vector<ExitCodeMeaning>& ExitCodes();

// What one exit code means for one command; an empty `when` prints the code's general meaning.
struct ExitUse {
    int code;
    const char* when;
};

struct CommandHelp {
    const char* name;
    const char* synopsis;  // after "vqtool ", one line or several joined by "\n"
    const char* summary;   // what the command does, a few lines
    const char* options;   // arguments and options, a line each; may be empty
    std::vector<ExitUse> exits;
    const char* example;   // one command line after "vqtool "
};

// The command's help, as --help prints it.
void PrintCommandHelp(std::FILE* out, const CommandHelp& help);
// The exit-code list of "vqtool --help".
void PrintExitCodes(std::FILE* out);

// "vqtool COMMAND: WHY" and where the help is; returns kExitUsage.
int BadArguments(const char* command, const std::string& why);

// After a file failed to read or parse: kExitFileError when it cannot be opened for reading as a
// regular file, kExitBadData when it can (so what it holds is wrong).
int UnreadableOrBad(const std::string& path);

}  // namespace vq::tool
