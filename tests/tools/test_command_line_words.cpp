// The conventions every command line keeps: a file that is not a set is refused before anything
// is written, a failed write of the output is said with 74, "--" ends the options and
// "--NAME=VALUE" is "--NAME VALUE"; vq-service refuses a wrong command line and a missing display
// in words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/record_fixtures.h"
#include "tests/support/tcp_sim.h"
#include "tests/support/test_support.h"

namespace vq {
namespace command_line_words {

using test::CommandRun;
using test::ScratchDir;
using test::WriteBytes;

// Runs the built vqtool and vq-service through the shell and checks their exit status, their words
// and the files they leave. Each test lays out its own scratch folder, starts the program with
// that folder as the working directory and reads both outputs merged into one text, so the tests
// share no state and can run in any order. In the cases below 64 goes with a refused command line,
// 65 with a file of the wrong content, 69 with something that cannot be reached and 74 with a
// failed read or write.
const std::string kVqtool = VQ_BINARY_DIR "/tools/vqtool";

// vqtool in `dir` with `args` (quoted for the shell), standard input empty, both outputs together.
CommandRun Vqtool(const std::string& dir, const std::string& args) {
    // args is pasted in unquoted so that it can hold several words or a redirection. With "show
    // set.meas >/dev/null" the later 2>&1 sends standard error there too. A hang ends after 60
    // seconds with timeout's status 124, which no test expects.
    return test::RunCommand("cd '" + dir + "' && timeout 60 '" + kVqtool + "' " + args + " </dev/null 2>&1");
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A set of one result.
void WriteSet(const std::string& path) {
    MeasurementRecord r = test::BothChannels({100, 400, 100, 200, 650, 300, 500}, 600, 10);
    // Later cases rely on this number: "--only=1" finds the result and "--only=2" is answered with
    // "the set has results 1 to 1".
    r.number = 1;
    WriteBytes(path, test::PackSlot(r));
}

TEST(CommandLineWords, AFileThatIsNotASetIsRefusedAndNothingIsWrittenBesideIt) {
    ScratchDir dir;
    WriteBytes(dir.file("empty.meas"), {});
    std::vector<uint8_t> noise(1000);
    // Repeatable noise rather than random bytes: 11, 48, 85 and so on, wrapping at 256, so that
    // index 7 gives 270 - 256 = 14. At 1000 bytes it is shorter than one result of 2048.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
    WriteBytes(dir.file("noise.meas"), noise);
    // Long enough for one whole result, so the refusal has to come from the remainder: 2148 - 2048
    // = 100 bytes over.
    std::vector<uint8_t> overlong(2048 + 100, 0);
    WriteBytes(dir.file("overlong.meas"), overlong);
    // The size of this file differs between machines, so its reason in the table is just the word
    // "bytes".
    std::filesystem::copy_file("/etc/passwd", dir.file("passwd"));
    const struct {
        const char* file;
        const char* reason;
    } files[] = {
        {"empty.meas", "it is empty"},
        {"noise.meas", "its 1000 bytes hold no result"},
        {"overlong.meas", "its 2148 bytes are not whole results of 2048 bytes (100 bytes over)"},
        {"passwd", "bytes"},
    };
    for (const auto& f : files) {
        for (const std::string command : {"show ", "csv ", "csv -o out.csv ", "pdf out.pdf --results ", "report out.pdf "}) {
            std::string args = command + f.file;
            // pdf and report take the set before the output file, so the name goes in at the first
            // space: "report out.pdf " becomes "report noise.meas out.pdf ".
            if (command.rfind("pdf", 0) == 0 || command.rfind("report", 0) == 0)
                args = command.substr(0, command.find(' ')) + " " + f.file + command.substr(command.find(' '));
            SCOPED_TRACE(args);
            const CommandRun run = Vqtool(dir.path(), args);
            EXPECT_EQ(run.status, 65) << run.out;
            EXPECT_NE(run.out.find("'" + std::string(f.file) + "' is not a set file: "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(f.reason), std::string::npos) << run.out;
            // The three names these commands would write to: beside the set, the file of -o, and
            // the PDF. The folder is shared by all rounds, so a file left by one command also
            // fails the rounds after it.
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(f.file) + ".csv")));
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
        }
    }
    // The real /etc/passwd too, by its own name: refused, and no /etc/passwd.csv tried.
    const CommandRun passwd = Vqtool(dir.path(), "show /etc/passwd");
    EXPECT_EQ(passwd.status, 65) << passwd.out;
    EXPECT_EQ(Vqtool(dir.path(), "csv /etc/passwd").status, 65);
    // A file that cannot be opened is a read failure, 74, as opposed to the 65 of a file that was
    // read and found not to be a set.
    EXPECT_EQ(Vqtool(dir.path(), "show missing.meas").status, 74);
}

TEST(CommandLineWords, CsvWritesTheFileOfDashOInsteadOfTheOneBesideTheSet) {
    ScratchDir dir;
    WriteSet(dir.file("set.meas"));
    std::filesystem::create_directory(dir.file("out"));
    const CommandRun run = Vqtool(dir.path(), "csv set.meas -o out/stall.csv --dot");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("set.meas.csv")));
    const std::string csv = FileText(dir.file("out/stall.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    // -o naming the set itself would destroy it.
    const CommandRun self = Vqtool(dir.path(), "csv set.meas -o ./set.meas");
    // "./set.meas" is spelled differently from "set.meas", so comparing the two arguments as text
    // would not catch that they are one file.
    EXPECT_EQ(self.status, 64) << self.out;
    EXPECT_EQ(std::filesystem::file_size(dir.file("set.meas")), 2048u);
    // Without -o: beside the set, as before.
    EXPECT_EQ(Vqtool(dir.path(), "csv set.meas").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("set.meas.csv")));
}

TEST(CommandLineWords, AFailedWriteOfTheOutputIsSaidWith74) {
    ScratchDir dir;
    WriteSet(dir.file("set.meas"));
    std::filesystem::copy(VQ_SOURCE_DIR "/languages", dir.file("languages"));
    test::TcpSim sim(2);
    // VQ-T is answered by the simulator, so that "info VQ-T" gets as far as writing its output.
    // VQ-B points at a port where the connection fails, for the last check.
    std::ofstream(dir.file("vq_devices")) << "VQ-T = " << sim.endpoint() << "\nVQ-B = tcp:127.0.0.1:1\n";
    for (const char* args : {"--help", "--version", "help show", "show --help", "show set.meas", "show set.meas --json",
                             "devices list", "devices", "csv set.meas", "info VQ-T"}) {
        SCOPED_TRACE(args);
        // Standard error to what is read here, standard output to the full device.
        const CommandRun run = test::RunCommand("cd '" + dir.path() + "' && timeout 60 '" + kVqtool + "' " + args +
                                                " </dev/null 2>&1 >/dev/full");
        // Writes to /dev/full fail with ENOSPC. Short output can sit in a buffer until it is
        // flushed, so the status has to be settled after the flush.
        EXPECT_EQ(run.status, 74) << run.out;
        EXPECT_NE(run.out.find("vqtool: the output could not be written: No space left on device"), std::string::npos)
            << run.out;
    }
    // The same commands to a file that takes them: 0.
    EXPECT_EQ(Vqtool(dir.path(), "show set.meas >/dev/null").status, 0);
    // A command that failed keeps its own status.
    EXPECT_EQ(test::RunCommand("cd '" + dir.path() + "' && '" + kVqtool + "' info VQ-B 2>/dev/null >/dev/full").status, 69);
}

TEST(CommandLineWords, DoubleDashEndsTheOptionsAndNameEqualsValueIsAnOptionAndItsValue) {
    ScratchDir dir;
    WriteSet(dir.file("set.meas"));
    std::filesystem::copy(VQ_SOURCE_DIR "/languages", dir.file("languages"));
    // A real set under an option's name: "show -- --json" must open it and print a table, not
    // switch to JSON.
    WriteSet(dir.file("--json"));
    std::ofstream(dir.file("vq_devices")).flush();  // a working folder of its own
    // The order of the cases matters: the first adds "-x" to the list, "info -- -x" needs it
    // there, and "devices remove" takes it out again.
    const struct {
        const char* args;
        int status;
        const char* said;  // in the output
    } cases[] = {
        {"devices add -- -x = tcp:127.0.0.1:1", 0, "-x added to vq_devices"},
        {"devices add -y = tcp:127.0.0.1:1", 64, "unknown option '-y'"},
        {"info -- -x", 69, "vqtool: -x at tcp:127.0.0.1:1: the connection failed"},
        {"info -x", 64, "unknown option '-x'"},
        {"devices remove -- -x", 0, "-x removed from vq_devices"},
        {"show --language=polski set.meas", 0, "Kryteria"},
        {"show --json=yes set.meas", 64, "--json takes no value"},
        {"show -- --json", 0, "Criteria"},  // the file named "--json", shown as a table
        {"show set.meas -- --language", 64, "only one SET may be given"},
        {"csv --only=1 set.meas --dot -o one.csv", 0, "one.csv: 2 lines"},
        {"csv --only=2 set.meas", 64, "the set has results 1 to 1"},
        {"pdf set.meas out.pdf --results --only=1", 0, "out.pdf: 1 pages"},
        {"firmware list --timeout=0", 64, "--timeout wants 1 to 86400 seconds"},
        {"--workdir=sub devices list", 0, "no VQ is known yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun run = Vqtool(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    }
    // Empty again after the add and the remove, which also shows that the refused "-y" was not
    // written.
    EXPECT_EQ(FileText(dir.file("vq_devices")), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

// vq-service refuses what it cannot do before any window, in words.
TEST(CommandLineWords, VqServiceRefusesAWrongCommandLineAndAMissingDisplayInOneLine) {
    const std::string program = VQ_BINARY_DIR "/app/vq-service";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "built without the windows";
    ScratchDir dir;
    const struct {
        // Put in front of the program. env -u takes the display variables away, so the result is
        // the same when the tests run inside a desktop session.
        const char* environment;
        const char* args;
        int status;
        const char* said;
    } cases[] = {
        {"", "--bogus", 64, "vq-service: Unknown option 'bogus'.\nusage: vq-service [--workdir DIR] [--check-start]"},
        {"", "extra", 64, "vq-service: unexpected argument 'extra'\nusage: vq-service"},
        {"", "--workdir", 64, "vq-service: Missing value after '--workdir'.\nusage: vq-service"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "", 69,
         "vq-service: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set): start it in a "
         "desktop session\n"},
        {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97", "", 69,
         "vq-service: the display :97 cannot be opened: start it in a desktop session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun run = test::RunCommand("cd '" + dir.path() + "' && HOME='" + dir.path() + "' timeout 60 " +
                                                c.environment + " '" + program + "' " + c.args + " </dev/null 2>&1");
        EXPECT_EQ(run.status, c.status) << run.out;
        // Position 0, not merely found: nothing may be printed ahead of the message.
        EXPECT_EQ(run.out.find(c.said), 0u) << run.out;
        // One message, never Qt's abort.
        EXPECT_EQ(run.out.find("Aborted"), std::string::npos) << run.out;
        // The 64 cases print the usage after the message, so the one-line rule is checked for 69
        // alone.
        if (c.status == 69) EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    }
}

}  // namespace command_line_words
}  // namespace vq
