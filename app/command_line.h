// vq-service's command line: --workdir, --check-start and the usual --help and --version.
#pragma once

#include <QString>

class QCoreApplication;

namespace vq {

struct CommandLine {
    QString workdir;          // empty: the working folder rule decides
    bool checkStart = false;  // come up, report the state reached on stdout, and end
};

// True when the arguments only ask for --help or --version, which need no display.
bool AsksForInformationOnly(int argc, char** argv);

// Exit codes of the start: a wrong command line, no display to show the window on.
inline constexpr int kCommandLineUsage = 64;
inline constexpr int kNoDisplay = 69;

// Checks the arguments before any application object exists: 0 when they are good, else
// kCommandLineUsage after printing why and the usage line.
int CheckCommandLine(int argc, char** argv);

// Parses the application's arguments; --help and --version print and end the process, a wrong
// argument prints the error and the usage line and ends it with kCommandLineUsage.
CommandLine ParseCommandLine(const QCoreApplication& app);

}  // namespace vq
