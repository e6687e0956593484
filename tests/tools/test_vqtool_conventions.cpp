// vqtool's one convention, checked against every command its --help lists: the exit codes, a
// --help that describes arguments, exit codes and an example, "vqtool help COMMAND" the same,
// 64 for bad arguments and 69 for a VQ that cannot be reached.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::CommandRun;
using test::ScratchDir;

// vqtool in `dir`, standard input empty, both outputs together.
CommandRun Vqtool(const std::string& dir, const std::string& args) {
    CommandRun run = test::RunCommand("cd '" + dir + "' && '" VQ_BINARY_DIR "/tools/vqtool' " + args +
                                      " </dev/null 2>&1");
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers that open the lines of the section after `heading` (up to its blank line).
std::vector<int> CodesUnder(const std::string& text, const std::string& heading) {
    std::vector<int> codes;
    bool in = false;
    for (const std::string& line : Lines(text)) {
        if (line == heading) {
            in = true;
        } else if (in && line.empty()) {
            break;
        } else if (in && line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2]))) {
            codes.push_back(std::stoi(line.substr(2)));
        }
    }
    return codes;
}

const std::vector<int> kConvention = {0, 1, 2, 64, 65, 69, 74};

std::vector<std::string> Commands(const std::string& help) {
    std::vector<std::string> names;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (line == "commands:") {
            in = true;
        } else if (in && line.empty()) {
            break;
        } else if (in && line.size() > 2 && line[2] != ' ') {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

TEST(VqtoolConvention, EveryCommandHasItsHelpAndTheExitCodesOfTheList) {
    ScratchDir dir;
    const CommandRun overview = Vqtool(dir.path(), "--help");
    ASSERT_EQ(overview.status, 0);
    EXPECT_EQ(CodesUnder(overview.out, "exit status (every command):"), kConvention) << overview.out;
    const std::vector<std::string> commands = Commands(overview.out);
    ASSERT_GE(commands.size(), 13u) << overview.out;

    const std::set<int> allowed(kConvention.begin(), kConvention.end());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CommandRun help = Vqtool(dir.path(), command + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: vqtool " + command, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\nExample:\n  vqtool " + command), std::string::npos) << help.out;
        const std::vector<int> codes = CodesUnder(help.out, "Exit status:");
        EXPECT_FALSE(codes.empty()) << help.out;
        for (int code : codes) EXPECT_TRUE(allowed.count(code)) << "exit code " << code << " is not in the list";
        EXPECT_NE(std::find(codes.begin(), codes.end(), 0), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), 64), codes.end());
        if (command != "devices") {
            EXPECT_NE(help.out.find("\nArguments and options:\n"), std::string::npos);
        }
        // The same words either way.
        const CommandRun same = Vqtool(dir.path(), "help " + command);
        EXPECT_EQ(same.status, 0);
        EXPECT_EQ(same.out, help.out);
        // Bad arguments: 64, and a pointer to the help.
        const CommandRun bad = Vqtool(dir.path(), command + " --no-such-option");
        EXPECT_EQ(bad.status, 64) << bad.out;
        EXPECT_NE(bad.out.find("vqtool help " + command), std::string::npos) << bad.out;
    }
    EXPECT_EQ(Vqtool(dir.path(), "").status, 64);
    EXPECT_EQ(Vqtool(dir.path(), "frobnicate").status, 64);
    EXPECT_EQ(Vqtool(dir.path(), "help frobnicate").status, 64);
    EXPECT_EQ(Vqtool(dir.path(), "help").out, overview.out);
}

TEST(VqtoolConvention, AVqThatCannotBeReachedIs69AndFilesThatCannotBeRead74) {
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "DEAD = tcp:127.0.0.1:1\n";
    std::ofstream(dir.file("key")) << "00112233445566778899aabbccddeeff\n";
    std::ofstream(dir.file("fw.efeed")) << "00";
    const struct {
        const char* args;
        int exitCode;
    } cases[] = {
        {"info DEAD", 69},
        {"download DEAD", 69},
        {"delete DEAD --yes", 69},
        {"settings DEAD", 69},
        {"clock DEAD --set-from-pc", 69},
        {"auto-off DEAD 5", 69},
        {"printer DEAD", 69},
        {"firmware program DEAD fw.efeed --key key --yes", 69},
        {"firmware program DEAD missing.efeed --key key --yes", 74},
        {"firmware program DEAD fw.efeed --key missing.key --yes", 74},
        {"firmware list", 74},  // no settings container in this folder
        {"show missing.meas", 74},
        {"csv missing.meas", 74},
        {"pdf missing.meas out.pdf --results", 74},
        {"report missing.meas out.pdf", 74},
        {"verify missing.bin --key key", 74},
        {"verify fw.efeed --key key", 65},  // not a container
    };
    for (const auto& c : cases) {
        const CommandRun run = Vqtool(dir.path(), c.args);
        EXPECT_EQ(run.status, c.exitCode) << c.args << "\n" << run.out;
        // Every device command says the same about a VQ it cannot reach: what failed, then the code.
        if (c.exitCode == 69) {
            EXPECT_NE(run.out.find("vqtool: DEAD at tcp:127.0.0.1:1: the connection failed: "), std::string::npos)
                << c.args << "\n" << run.out;
            EXPECT_NE(run.out.find("(open result 3)"), std::string::npos) << c.args << "\n" << run.out;
        }
    }
    // An option a device command does not take is named, wherever it stands, and nothing is opened.
    for (const char* args : {"info --yes DEAD", "download DEAD --json", "delete DEAD --set-from-pc", "settings DEAD -x",
                             "clock DEAD --set-from-pc --yes", "auto-off DEAD -5", "printer DEAD --json"}) {
        const CommandRun run = Vqtool(dir.path(), args);
        EXPECT_EQ(run.status, 64) << args << "\n" << run.out;
        EXPECT_NE(run.out.find("unknown option '"), std::string::npos) << args << "\n" << run.out;
        EXPECT_EQ(run.out.find("open result"), std::string::npos) << args << "\n" << run.out;
    }
}

}  // namespace
}  // namespace vq
