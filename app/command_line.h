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

// Parses the application's arguments; --help and --version print and end the process, a wrong
// argument prints the error and ends it with exit code 1.
CommandLine ParseCommandLine(const QCoreApplication& app);

}  // namespace vq
