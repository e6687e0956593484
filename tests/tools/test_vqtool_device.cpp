// vqtool against the simulated VQ and a real FTP server: the device commands, the firmware
// commands, the administration commands and their JSON.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link/encodings.h"
#include "sim/simulator.h"
#include "tests/support/ftp_server.h"
#include "tests/support/tcp_sim.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::MemoryBytes;
using test::ReadBytes;
using test::ScratchDir;
using test::TcpSim;

// Drives the built vqtool from end to end against simulated VQs on TCP and a real FTP server. A
// test writes the simulator's endpoint into the vq_devices list of a scratch folder, runs the tool
// there through RunVqtool, and compares the exit code and merged output in the returned ToolRun
// with what the simulator or the server saw. A run that talks to a VQ uses up one connection, so
// tests with several such runs start a simulator for each. The lists and settings must be written
// before the run, and the device's state is read while its simulator still exists.
struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Runs vqtool in `dir` with `input` on its standard input.
ToolRun RunVqtool(const std::string& dir, const std::string& args, const std::string& input = "") {
    // Both files lie in the tool's own working folder and are removed after the run, so two runs
    // in one folder must not overlap.
    const std::string in = dir + "/.stdin", out = dir + "/.stdout";
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // shell opens it. An empty input gives the tool end of file at once instead of a wait for the
    // keyboard.
    std::ofstream(in) << input;
    // Its own home: outside a working folder vqtool reads the home's ~/VQ-SERVICE.
    std::string command = "cd '" + dir + "' && HOME='" + dir + "' '" VQ_BINARY_DIR "/tools/vqtool' " + args + " <'" + in +
                          "' >'" + out + "' 2>&1";
    ToolRun run;
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 64 arrives as 64
    // * 256 = 16384. -1 is kept for a shell that did not exit normally.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(out);
    std::stringstream ss;
    // For an empty file this sets the stream's failbit, but str() still returns the empty text, so
    // a silent run gives "".
    ss << f.rdbuf();
    run.out = ss.str();
    std::remove(in.c_str());
    std::remove(out.c_str());
    return run;
}

TEST(VqtoolDevice, InfoAndDownloadThroughTheKnownDeviceList) {
    TcpSim sim(3);
    ScratchDir dir;
    // The name holds a space, which is why the commands below quote it for the shell. The "# test"
    // line has to be skipped by the reader of the list.
    std::ofstream(dir.file("vq_devices")) << "# test\nVQ TCP = " << sim.endpoint() << "\n";

    // One connection a run: info first in its own simulator.
    ToolRun info;
    {
        TcpSim other(4);
        ScratchDir infoDir;
        // Written in small letters here and asked for as 'VQ TCP' below: names in the list match
        // whatever their case.
        std::ofstream(infoDir.file("vq_devices")) << "vq tcp = " << other.endpoint() << "\n";
        info = RunVqtool(infoDir.path(), "info 'VQ TCP'");
    }
    EXPECT_EQ(info.exitCode, 0) << info.out;
    EXPECT_NE(info.out.find("version:             4.73"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("stored measurements: 4"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("printer address:     00126F4A1B2C"), std::string::npos) << info.out;
    // The clock as the settings dialog shows it: day-month-year, hour:minute.
    EXPECT_TRUE(std::regex_search(info.out, std::regex("\nclock: +[ 0-9]?[0-9]-[0-9]{2}-20[0-9]{2} ")))
        << info.out;

    ToolRun download = RunVqtool(dir.path(), "download 'VQ TCP'");
    EXPECT_EQ(download.exitCode, 0) << download.out;
    EXPECT_NE(download.out.find("block 3/3"), std::string::npos) << download.out;
    // The file is named after the VQ, with the set's number padded to three places, and must hold
    // the simulator's memory of 3 results byte for byte.
    EXPECT_TRUE(ReadBytes(dir.file("VQ TCP (  1).meas")) == MemoryBytes(sim.device(), 3));
}

TEST(VqtoolDevice, AnEndpointOnTheCommandLineNeedsNoList) {
    TcpSim sim(2);
    ScratchDir dir;  // no vq_devices at all
    ToolRun download = RunVqtool(dir.path(), "download " + sim.endpoint());
    EXPECT_EQ(download.exitCode, 0) << download.out;
    EXPECT_TRUE(ReadBytes(dir.file(sim.endpoint().substr(4) + " (  1).meas")) ==
                MemoryBytes(sim.device(), 2));
    // A plain name with an empty list says how to make the list.
    ToolRun unknown = RunVqtool(dir.path(), "info 'VQ 0042'");
    EXPECT_EQ(unknown.exitCode, 69);
    EXPECT_NE(unknown.out.find("no VQ is known yet"), std::string::npos) << unknown.out;
    EXPECT_NE(unknown.out.find("vqtool devices scan, then vqtool devices pair ADDRESS"), std::string::npos)
        << unknown.out;
}

TEST(VqtoolDevice, InfoPrintsOnlyPrintableAsciiOfTheReplyAndEscapesTheRest) {
    // An escape, a C1 control (CSI) and a byte that is no UTF-8 never reach the terminal raw.
    const struct {
        // The bytes the simulated VQ sends. "\x9b" and "2J" are separate literals below because a
        // hex escape takes in all the hex digits that follow and would swallow the 2.
        std::string version;
        // A backslash from the VQ is doubled, so that a printed \x1b always means one escaped byte
        // and not four plain characters.
        std::string shown;
    } cases[] = {
        {"4\x1b\x7f\a", "4\\x1b\\x7f\\x07"},
        {"\x9b" "2J\xff", "\\x9b2J\\xff"},
        {"4\\73", "4\\\\73"},
    };
    for (const auto& c : cases) {
        TcpSim sim(1);
        sim.device().setVersion(c.version);
        ScratchDir dir;
        std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
        ToolRun info = RunVqtool(dir.path(), "info 'VQ TCP'");
        EXPECT_EQ(info.exitCode, 0) << info.out;
        EXPECT_NE(info.out.find("version:             " + c.shown + "\n"), std::string::npos) << info.out;
        // The whole output is checked, not just the version line. 0x7F is left out of the range
        // because DEL is a control character too.
        for (unsigned char u : info.out) EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << int(u);
    }
}

TEST(VqtoolDevice, ProgressIsWholeLinesWhenNotOnATerminal) {
    TcpSim sim(2);
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    ToolRun download = RunVqtool(dir.path(), "download 'VQ TCP'");
    EXPECT_EQ(download.exitCode, 0) << download.out;
    // RunVqtool sends the output to a file, so each step must end in a newline and none may be
    // redrawn with a carriage return. Two stored results make two blocks.
    EXPECT_NE(download.out.find("block 1/2\nblock 2/2\n"), std::string::npos) << download.out;
    EXPECT_EQ(download.out.find('\r'), std::string::npos) << download.out;
}

TEST(VqtoolDevice, DeleteAsksAndNoSendsNothing) {
    TcpSim sim(3);
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    ToolRun run = RunVqtool(dir.path(), "delete 'VQ TCP'", "n\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;  // the user declined
    EXPECT_NE(run.out.find("[y/N]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nothing deleted"), std::string::npos) << run.out;
    // The count alone would also hold if a delete had been sent and ignored. The empty command log
    // is what shows that the VQ was not asked.
    EXPECT_EQ(sim.device().storedCount(), 3);
    EXPECT_TRUE(sim.device().commandLog().empty());
}

TEST(VqtoolDevice, BadArgumentsAndOpenFailuresExitNonZero) {
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "DEAD = tcp:127.0.0.1:1\n";
    // No VQ, two VQs and an unknown option. All give 64 rather than the 69 of the unreachable VQ
    // below, so the arguments are judged before a connection is tried.
    EXPECT_EQ(RunVqtool(dir.path(), "download").exitCode, 64);
    EXPECT_EQ(RunVqtool(dir.path(), "info A B").exitCode, 64);
    EXPECT_EQ(RunVqtool(dir.path(), "delete DEAD --force").exitCode, 64);
    ToolRun run = RunVqtool(dir.path(), "download DEAD");
    EXPECT_EQ(run.exitCode, 69);
    // What failed in words, then the codes.
    EXPECT_NE(run.out.find("vqtool: DEAD at tcp:127.0.0.1:1: the connection failed: Connection refused "
                           "(connect error 111) (open result 3)"),
              std::string::npos)
        << run.out;
}

TEST(VqtoolDevice, RefusedDeviceLinesArePrintedWithTheirReason) {
    ScratchDir dir;
    // 99999 is above 65535, the highest TCP port, so the line is refused and the list ends up
    // without a VQ of this name.
    std::ofstream(dir.file("vq_devices")) << "VQ = tcp:127.0.0.1:99999\n";
    ToolRun run = RunVqtool(dir.path(), "info VQ");
    EXPECT_EQ(run.exitCode, 69);
    EXPECT_NE(run.out.find("vqtool: vq_devices:1: endpoint is neither /dev/... nor tcp:HOST:PORT: "
                           "VQ = tcp:127.0.0.1:99999\n"),
              std::string::npos)
        << run.out;
    // The name is then searched over Bluetooth, which this machine's BlueZ does not know.
    EXPECT_NE(run.out.find("(open result 4)"), std::string::npos) << run.out;
}

TEST(VqtoolDevice, VersionIsPrinted) {
    ScratchDir dir;
    ToolRun run = RunVqtool(dir.path(), "--version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "vqtool (VQ-SERVICE) 7.72\n");
}


TEST(VqtoolFirmware, ListGetAndProgramThroughTheInstallationsSettings) {
    const std::string key = std::string(VQ_TEST_DATA) + "/container_fixture.key";
    ScratchDir server;
    std::filesystem::create_directories(server.path() + "/firmware");
    // The file's name carries the version: 4.80.efeed in this folder is what "firmware list" shows
    // as 4.80 and "firmware get 4.80" fetches.
    const std::string firmware = server.path() + "/firmware/4.80.efeed";
    ASSERT_EQ(test::MakeFirmwareFile(key, "--random-bytes 1000", firmware), 0);
    // The password is a text that appears nowhere else in the output, so a plain search for it is
    // enough to show a leak.
    test::FtpServer ftp(server.path(), "tester", "Tr4ce-Secret");
    ASSERT_GT(ftp.port(), 0);

    ScratchDir dir;
    ASSERT_TRUE(test::WriteUpdateServerSettings(dir.path(), key, "tester", "Tr4ce-Secret", ftp.server(), "firmware"));

    ToolRun list = RunVqtool(dir.path(), "firmware list --trace");
    EXPECT_EQ(list.exitCode, 0) << list.out;
    // The newline on both sides asks for a line of its own, since the trace is in the same text
    // and may mention the file name.
    EXPECT_NE(list.out.find("\n4.80\n"), std::string::npos) << list.out;
    // The masked PASS shows that the trace did cover the login. Without it, the missing password
    // on the next line would prove nothing.
    EXPECT_NE(list.out.find("PASS ****"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("Tr4ce-Secret"), std::string::npos) << list.out;

    ToolRun missing = RunVqtool(dir.path(), "firmware get 9.99");
    // The server was reached and just lacks that version, so this is a failed operation, 1, and
    // not the 69 of an unreachable server.
    EXPECT_EQ(missing.exitCode, 1) << missing.out;
    EXPECT_NE(missing.out.find("no firmware file"), std::string::npos) << missing.out;
    for (const char* bad : {"firmware get 4.80 --timeout 0", "firmware get 4.80 --timeout x", "firmware get 4.80 --timeout"})
        EXPECT_EQ(RunVqtool(dir.path(), bad).exitCode, 64) << bad;
    ToolRun get = RunVqtool(dir.path(), "firmware get 4.80 --timeout 30");
    EXPECT_EQ(get.exitCode, 0) << get.out;
    EXPECT_EQ(ReadBytes(dir.file("4.80.efeed")), ReadBytes(firmware));
    {
        // A server that trickles is held to --timeout.
        test::FtpServer slow(server.path(), "tester", "Tr4ce-Secret", {"--trickle", "2"});
        // A folder of its own: the first one already holds 4.80.efeed from the successful
        // download, which would spoil the check that a held download leaves no file.
        ScratchDir slowDir;
        ASSERT_TRUE(test::WriteUpdateServerSettings(slowDir.path(), key, "tester", "Tr4ce-Secret", slow.server(), "firmware"));
        ToolRun held = RunVqtool(slowDir.path(), "firmware get 4.80 --timeout 2");
        EXPECT_EQ(held.exitCode, 1) << held.out;  // the operation failed, its code printed
        EXPECT_NE(held.out.find("code 28."), std::string::npos) << held.out;
        EXPECT_FALSE(std::filesystem::exists(slowDir.file("4.80.efeed")));
    }

    TcpSim sim(1);
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    // Programming asks first, as the delete does: without a yes nothing reaches the VQ.
    for (const char* answer : {"", "n\n", "no\n"}) {
        // The empty answer is end of file on standard input and counts as a no, like the two
        // written ones.
        ToolRun declined = RunVqtool(dir.path(), "firmware program 'VQ TCP' 4.80.efeed", answer);
        EXPECT_EQ(declined.exitCode, 2) << declined.out;
        EXPECT_NE(declined.out.find("[y/N]"), std::string::npos) << declined.out;
        EXPECT_NE(declined.out.find("not programmed"), std::string::npos) << declined.out;
    }
    // Has to be checked before the next run, whose "y" lets commands through to this same
    // simulator.
    EXPECT_TRUE(sim.device().commandLog().empty());
    // No --key is given: this folder has settings written with the key the file was made with.
    // Tests in folders without settings pass --key themselves.
    ToolRun program = RunVqtool(dir.path(), "firmware program 'VQ TCP' 4.80.efeed", "y\n");
    EXPECT_EQ(program.exitCode, 0) << program.out;
    EXPECT_NE(program.out.find("result 0 (programmed)"), std::string::npos) << program.out;
    // The file goes out in blocks of 256 bytes: 2048 / 256 = 8.
    EXPECT_EQ(sim.device().firmwareBlocks(), 8);  // 2048 bytes
    // One byte more than 251 blocks of 256 bytes, which come to 64256.
    test::WriteBytes(dir.file("big.efeed"), std::vector<uint8_t>(64257, 0));
    ToolRun big = RunVqtool(dir.path(), "firmware program 'VQ TCP' big.efeed --yes");
    EXPECT_EQ(big.exitCode, 65) << big.out;  // bad data: larger than the VQ takes
    EXPECT_EQ(big.out.find("[y/N]"), std::string::npos) << big.out;
    EXPECT_NE(big.out.find("result -98"), std::string::npos) << big.out;
}

TEST(VqtoolFirmware, TheFileIsCheckedBeforeTheLinkOpens) {
    ScratchDir dir;
    // Opening a FIFO for reading blocks until a writer appears, so a tool that opened the file
    // without looking at its kind would hang here.
    test::MakeFifo(dir.file("fifo.efeed"));
    test::WriteBytes(dir.file("big.efeed"), std::vector<uint8_t>(64257, 0));
    // Begins with a space and carries its own quotes, so it can be appended to a command as it is.
    const std::string key = " --key '" + std::string(VQ_TEST_DATA) + "/container_fixture.key'";
    const struct {
        const char* file;
        int exitCode;
    } cases[] = {{"fifo.efeed", 74}, {"missing.efeed", 74}, {"big.efeed", 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A VQ that answers: nothing reaches it, and a FIFO does not hold the command.
        TcpSim sim(1);
        // Opening the list for writing empties it, so the "VQ GONE" line of the round before is
        // replaced along with the old simulator's port.
        std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
        ToolRun run;
        // The helper's answer says whether the command came back without waiting on the FIFO. The
        // command's own result leaves the lambda through the captured run.
        EXPECT_TRUE(test::ReturnsWithoutWaitingOn(dir.file("fifo.efeed"), [&] {
            run = RunVqtool(dir.path(), std::string("firmware program 'VQ TCP' ") + c.file + key + " --yes");
        }));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        // Counts exchanges rather than logged commands, so even a harmless query to the VQ would
        // fail this.
        EXPECT_EQ(sim.device().exchanges(), 0);
        // A VQ that cannot be reached is not even tried.
        std::ofstream(dir.file("vq_devices")) << "VQ GONE = tcp:127.0.0.1:1\n";
        // The same code as with a VQ that answers. Had the link been opened first, this would be
        // 69.
        run = RunVqtool(dir.path(), std::string("firmware program 'VQ GONE' ") + c.file + key + " --yes");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    }
}

TEST(VqtoolFirmware, ASitePointsItAtItsOwnServerWithThePasswordOnStandardInput) {
    const std::string key = std::string(VQ_TEST_DATA) + "/container_fixture.key";
    ScratchDir server;
    std::filesystem::create_directories(server.path() + "/firmware");
    ASSERT_EQ(test::MakeFirmwareFile(key, "--random-bytes 1000", server.path() + "/firmware/4.80.efeed"), 0);
    test::FtpServer ftp(server.path(), "user", "S1te-Secret");
    ASSERT_GT(ftp.port(), 0);

    // A working folder whose settings name a server that is not there.
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() + "/languages");
    ASSERT_TRUE(test::WriteUpdateServerSettings(dir.path(), key, "maker", "x", "127.0.0.1:1", "fw"));
    // Kept for two checks: the refused commands must leave these bytes alone, and the accepted one
    // must save them as the .bak file.
    const std::vector<uint8_t> before = ReadBytes(dir.file("resources/settings.container"));
    ToolRun unreachable = RunVqtool(dir.path(), "firmware list");
    EXPECT_EQ(unreachable.exitCode, 69) << unreachable.out;
    EXPECT_NE(unreachable.out.find("the update server 127.0.0.1:1 cannot be reached: connection refused"), std::string::npos)
        << unreachable.out;

    // Never the password on the command line, nor without one.
    for (const std::string& bad : std::vector<std::string>{"firmware server " + ftp.server() + " user",
                                                           "firmware server host:70000 user firmware",
                                                           "firmware server " + ftp.server() + " user firmware S1te-Secret"})
        EXPECT_EQ(RunVqtool(dir.path(), bad, "S1te-Secret\n").exitCode, 64) << bad;
    // With nothing on standard input there is no password, so the line is refused although its
    // arguments are complete.
    EXPECT_EQ(RunVqtool(dir.path(), "firmware server " + ftp.server() + " user firmware", "").exitCode, 64);
    // Compared after all the refused lines, so a change made by one of them shows here.
    EXPECT_EQ(ReadBytes(dir.file("resources/settings.container")), before);

    // Standard input keeps the password out of the shell's history and the process list, where
    // arguments can be seen.
    ToolRun set = RunVqtool(dir.path(), "firmware server " + ftp.server() + " user firmware", "S1te-Secret\n");
    EXPECT_EQ(set.exitCode, 0) << set.out;
    EXPECT_EQ(set.out.find("S1te-Secret"), std::string::npos) << set.out;
    EXPECT_EQ(ReadBytes(dir.file("resources/settings.container.bak")), before);

    ToolRun list = RunVqtool(dir.path(), "firmware list");
    EXPECT_EQ(list.exitCode, 0) << list.out;
    // The whole output is compared: without --trace the listing holds the versions and nothing
    // else, so a script can read it.
    EXPECT_EQ(list.out, "4.80\n");
    ToolRun shown = RunVqtool(dir.path(), "firmware server");
    EXPECT_EQ(shown.exitCode, 0) << shown.out;
    // One search for all three lines together, so their order and the absence of anything between
    // them are checked as well.
    EXPECT_NE(shown.out.find("server:   " + ftp.server() + "\nuser:     user\nfolder:   firmware\n"), std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find("S1te-Secret"), std::string::npos) << shown.out;
}

// `vqtool firmware list` against a server on an address outside loopback that refuses TLS: it
// fails with the message naming the server, and the server never receives PASS.
TEST(VqtoolFirmware, AServerThatRefusesTlsFailsTheListingWithoutThePassword) {
    // The servers on loopback in the other tests do get the password, so the refusal can only be
    // tested on another address of this machine.
    const std::string address = test::LocalNonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8";
    const std::string key = std::string(VQ_TEST_DATA) + "/container_fixture.key";
    ScratchDir server;
    std::filesystem::create_directories(server.path() + "/firmware");
    ASSERT_EQ(test::MakeFirmwareFile(key, "--random-bytes 1000", server.path() + "/firmware/4.80.efeed"), 0);
    // Written by the server, so it shows what really arrived and not what the client's trace says
    // it sent.
    const std::string commands = server.file("commands.log");
    test::FtpServer ftp(server.path(), "tester", "Tr4ce-Secret", {"--host", address, "--command-log", commands});
    ASSERT_GT(ftp.port(), 0);
    ScratchDir dir;
    ASSERT_TRUE(test::WriteUpdateServerSettings(dir.path(), key, "tester", "Tr4ce-Secret", ftp.server(), "firmware"));

    ToolRun list = RunVqtool(dir.path(), "firmware list --trace");
    // 1 and not 69: the server answered, and it was the tool that gave up when encryption was
    // refused.
    EXPECT_EQ(list.exitCode, 1) << list.out;
    EXPECT_NE(list.out.find("the update server " + ftp.server() +
                            " refused an encrypted connection; the password was not sent"),
              std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find("Tr4ce-Secret"), std::string::npos) << list.out;
    const std::vector<uint8_t> log = ReadBytes(commands);
    const std::string received(log.begin(), log.end());
    // AUTH in the log shows that the client asked for TLS and that the log was written. Only then
    // does the missing PASS below mean something.
    EXPECT_NE(received.find("AUTH"), std::string::npos) << received;
    EXPECT_EQ(received.find("PASS"), std::string::npos) << received;
}

// `vqtool --log FILE` writes the diagnostic log of one command: with a VQ, the bytes it exchanged
// and the VQ's version; with the update server, the FTP dialogue without the password.
TEST(VqtoolLog, OneCommandsLogHoldsTheExchangesAndNoPassword) {
    TcpSim sim(4);
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    ToolRun info = RunVqtool(dir.path(), "--log info.log info 'VQ TCP'");
    EXPECT_EQ(info.exitCode, 0) << info.out;
    const std::vector<uint8_t> bytes = ReadBytes(dir.file("info.log"));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("program: vqtool (VQ-SERVICE) "), std::string::npos) << log;
    EXPECT_NE(log.find("VQ version: 4.73\n"), std::string::npos) << log;
    EXPECT_NE(log.find("endpoint: " + sim.endpoint() + " (VQ TCP)"), std::string::npos) << log;
    // The bytes in hex, then as text: 23 4D 51 is "#MQ", and the carriage return 0D, which cannot
    // be printed, shows as a dot.
    EXPECT_NE(log.find(" > 23 4D 51 0D  |#MQ.|"), std::string::npos) << log;
    // The reply to it carries the number of stored results, the 4 this simulator was started with.
    EXPECT_NE(log.find(" < 23 30 30 30 34  |#0004|"), std::string::npos) << log;

    const std::string key = std::string(VQ_TEST_DATA) + "/container_fixture.key";
    ScratchDir server;
    std::filesystem::create_directories(server.path() + "/firmware");
    ASSERT_EQ(test::MakeFirmwareFile(key, "--random-bytes 1000", server.path() + "/firmware/4.80.efeed"), 0);
    test::FtpServer ftp(server.path(), "tester", "Tr4ce-Secret");
    ASSERT_GT(ftp.port(), 0);
    ASSERT_TRUE(test::WriteUpdateServerSettings(dir.path(), key, "tester", "Tr4ce-Secret", ftp.server(), "firmware"));
    // The same folder now has update server settings too. This log goes to a second file, so the
    // VQ's exchanges cannot be mistaken for FTP lines.
    ToolRun list = RunVqtool(dir.path(), "--log ftp.log firmware list");
    EXPECT_EQ(list.exitCode, 0) << list.out;
    const std::vector<uint8_t> ftpBytes = ReadBytes(dir.file("ftp.log"));
    const std::string ftpLog(ftpBytes.begin(), ftpBytes.end());
    EXPECT_NE(ftpLog.find("ftp > USER tester"), std::string::npos) << ftpLog;
    EXPECT_NE(ftpLog.find("PASS ****"), std::string::npos) << ftpLog;
    EXPECT_EQ(ftpLog.find("Tr4ce-Secret"), std::string::npos) << ftpLog;
    // --log as the last word lacks its file name, which is a wrong command line.
    EXPECT_EQ(RunVqtool(dir.path(), "--log").exitCode, 64);
}

// A VQ left waiting in its boot loader is answered ("?" then "u") and programmed; the progress
// counts the blocks that are sent (1100 bytes: a file of 2256 bytes, 9 blocks).
TEST(VqtoolFirmware, ProgramsAVqWaitingInItsBootLoader) {
    ScratchDir dir;
    const std::string key = std::string(VQ_TEST_DATA) + "/container_fixture.key";
    ASSERT_EQ(test::MakeFirmwareFile(key, "--random-bytes 1100", dir.file("4.81.efeed")), 0);
    TcpSim sim(1);
    // Must come before the run: the VQ has to be waiting in its boot loader when the tool
    // connects.
    sim.device().enterBootLoader();
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    ToolRun program = RunVqtool(dir.path(), "firmware program 'VQ TCP' 4.81.efeed --boot-loader --yes --key '" + key + "'");
    EXPECT_EQ(program.exitCode, 0) << program.out;
    EXPECT_NE(program.out.find("block 9/9\n"), std::string::npos) << program.out;
    EXPECT_NE(program.out.find("result 0 (programmed)"), std::string::npos) << program.out;
    EXPECT_EQ(sim.device().firmwareBlocks(), 9);
    const std::vector<std::string> log = sim.device().commandLog();
    // Stops the test if the log is too short, because the next two lines index it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "u");
    EXPECT_EQ(log[1], "w");
}

// The administration commands, each against its own simulated VQ (one connection a run).
TEST(VqtoolAdmin, SettingsClockAutoOffAndPrinter) {
    // Prepares a fresh VQ, runs one command against it and hands the device and the result to
    // check. check is called inside this lambda because the simulator ends with it, and the trace
    // adds the command and its output to a failure reported there.
    auto run = [](const std::function<void(sim::VqDevice&)>& prepare, const std::string& args,
                  const std::function<void(sim::VqDevice&, const ToolRun&)>& check) {
        // A full memory: the settings case below expects "62 ( 62 max.)".
        TcpSim sim(62);
        prepare(sim.device());
        ScratchDir dir;
        std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
        ToolRun r = RunVqtool(dir.path(), args);
        SCOPED_TRACE(args + "\n" + r.out);
        check(sim.device(), r);
    };
    auto nothing = [](sim::VqDevice&) {};
    // Each byte holds two decimal digits, so the hex reads as the number: 0x45 is minute 45, 0x09
    // the hour, 0x07 the day, 0x03 the month and 0x26 the year, printed as "7-03-2026  9:45".
    run([](sim::VqDevice& d) { d.setClock({0x00, 0x45, 0x09, 0x07, 0x02, 0x03, 0x26}); }, "settings 'VQ TCP'",
        [](sim::VqDevice&, const ToolRun& r) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_NE(r.out.find("version:             4.73\n"), std::string::npos);
            EXPECT_NE(r.out.find("clock:                7-03-2026  9:45\n"), std::string::npos);
            EXPECT_NE(r.out.find("stored measurements:  62 ( 62 max.)\n"), std::string::npos);
            EXPECT_NE(r.out.find("auto-off minutes:    5\n"), std::string::npos);
            EXPECT_NE(r.out.find("printer address:     00126F4A1B2C\n"), std::string::npos);
        });
    run(nothing, "clock 'VQ TCP' --set-from-pc", [](sim::VqDevice& d, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, 0);
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The day as two decimal digits in one byte: 27 gives (2 << 4) | 7 = 0x27.
        EXPECT_EQ(d.clock()[3], ((local.tm_mday / 10) << 4) | (local.tm_mday % 10));
        // tm_wday counts Sunday as 0, while the VQ's clock has Monday as 1 and Sunday as 7.
        EXPECT_EQ(d.clock()[4], local.tm_wday == 0 ? 7 : local.tm_wday);
        EXPECT_NE(r.out.find("clock: "), std::string::npos);
    });
    // The printer word is set to a recognisable value first, to show that changing the switch-off
    // time leaves it as it was.
    run([](sim::VqDevice& d) { d.setPrinterWord(0x55); }, "auto-off 'VQ TCP' 3", [](sim::VqDevice& d, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(d.autoOffMinutes(), 3);
        EXPECT_EQ(d.printerWord(), 0x55);
        EXPECT_NE(r.out.find("auto-off minutes: 3\n"), std::string::npos);
    });
    // Small letters are accepted and reach the VQ as capitals. The next case does the same for an
    // address with colons, which are dropped.
    run(nothing, "printer 'VQ TCP' 00a0c6112233", [](sim::VqDevice& d, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(d.printerAddress(), "00A0C6112233");
        EXPECT_NE(r.out.find("printer address: 00A0C6112233\n"), std::string::npos);
    });
    run(nothing, "printer 'VQ TCP' 00:1a:7d:da:71:13", [](sim::VqDevice& d, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(d.printerAddress(), "001A7DDA7113");
    });
    // Not hexadecimal: refused, nothing sent.
    run(nothing, "printer 'VQ TCP' GHIJKL012345", [](sim::VqDevice& d, const ToolRun& r) {
        EXPECT_EQ(r.exitCode, 64);
        EXPECT_TRUE(d.commandLog().empty());
    });
    // A VQ that does not take the address keeps its own, which is no success.
    run([](sim::VqDevice& d) {
            sim::Faults ignore;
            // The VQ stays silent about nothing else, so the address can still be read back. That
            // reading is how the tool learns that the old one was kept.
            ignore.ignoreCommand = "#PMW";
            d.setFaults(ignore);
        },
        "printer 'VQ TCP' 00A0C6112233", [](sim::VqDevice&, const ToolRun& r) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.out.find("the VQ keeps 00126F4A1B2C"), std::string::npos);
        });
}

// Runs `args` against a simulated VQ prepared by `prepare`; checks the exit code and a text of
// the output, returns the commands the VQ received.
std::vector<std::string> RunAgainstSim(const std::function<void(sim::VqDevice&)>& prepare, const std::string& args,
                                       int code, const char* text) {
    TcpSim sim(1);
    prepare(sim.device());
    ScratchDir dir;
    std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
    ToolRun r = RunVqtool(dir.path(), args);
    EXPECT_EQ(r.exitCode, code) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(text), std::string::npos) << args << "\n" << r.out;
    // The log is copied out as the return value before the simulator is destroyed at the end of
    // the function.
    return sim.device().commandLog();
}

std::function<void(sim::VqDevice&)> Corrupt(const char* key) {
    // Makes a prepare function that spoils the first byte of the reply to one command and leaves
    // the others alone. The lambda keeps the pointer and not a copy of the text, so key must
    // outlive it, as a string literal does.
    return [key](sim::VqDevice& d) {
        sim::Faults f;
        f.onlyCommand = key;
        f.corruptFirstByte = true;
        d.setFaults(f);
    };
}

TEST(VqtoolAdmin, ReadFailuresGiveTheDialogsErrorCode) {
    // The operation failed: exit 1, the dialog's code printed.
    RunAgainstSim(Corrupt("#PV"), "settings 'VQ TCP'", 1, "\"#PV\" got no usable reply: the version was not read (communication error 16)");
    // Without an address the printer command just reads, so "#PM" is the request that has to fail.
    RunAgainstSim(Corrupt("#PM"), "printer 'VQ TCP'", 1, "\"#PM\" got no usable reply: the printer address was not read (communication error 15)");
}

TEST(VqtoolAdmin, WriteFailuresBootLoaderAndBadArguments) {
    RunAgainstSim(Corrupt("#TO"), "clock 'VQ TCP' --set-from-pc", 1, "communication error 9");
    // Setting the time depends on reading it as well: with the "#PO" reply spoiled the command
    // fails with the words of a read, although it was asked to write 5.
    RunAgainstSim(Corrupt("#PO"), "auto-off 'VQ TCP' 5", 1, "\"#PO\" got no usable reply: the switch-off time was not read (communication error 2)");
    // A VQ that ignores "#TW" keeps its own clock: no success.
    RunAgainstSim(
        [](sim::VqDevice& d) {
            // A date years in the past, so that the clock the VQ kept cannot be taken for the time
            // the PC sent.
            d.setClock({0x00, 0x45, 0x09, 0x07, 0x02, 0x03, 0x22});
            sim::Faults ignore;
            ignore.ignoreCommand = "#TW";
            d.setFaults(ignore);
        },
        "clock 'VQ TCP' --set-from-pc", 1, "did not take the time sent: its clock shows  7-03-2022  9:45");
    // A VQ in its boot loader is reported and left waiting: nothing is sent to it.
    auto log = RunAgainstSim([](sim::VqDevice& d) { d.enterBootLoader(); }, "settings 'VQ TCP'", 1, "boot loader");
    EXPECT_TRUE(log.empty());
    // This folder has no list and X is no known VQ, so 64 shows that the arguments are refused
    // before the name is looked up. The last printer address has twelve characters but ends in a
    // dash.
    ScratchDir dir;
    for (const char* args : {"auto-off X 0", "auto-off X 10", "auto-off X", "printer X 12345", "printer X 0123456789A-",
                             "clock X", "settings"})
        EXPECT_EQ(RunVqtool(dir.path(), args).exitCode, 64) << args;
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// The JSON text `json` read by Python's json module; the value at `path` (a Python expression
// on the parsed object `d`) printed.
std::string JsonValue(const std::string& dir, const std::string& json, const std::string& path) {
    std::ofstream(dir + "/.json") << json;
    // path is pasted into the script as Python source, so a test can pass any expression on d,
    // such as sorted(d) or a list comprehension.
    std::ofstream(dir + "/.py") << "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(" << path << ")\n";
    // Python's errors are merged in: a missing key comes back as a traceback, which fails the
    // comparison and shows the cause. print adds the newline that the expected texts end with.
    return test::RunCommand("/usr/bin/python3 '" + dir + "/.py' '" + dir + "/.json' 2>&1").out;
}

TEST(VqtoolJson, InfoSettingsShowAndTheSameClockText) {
    ScratchDir dir;
    ToolRun infoText, infoJson, settingsText, settingsJson;
    // Loops over pointers so that each result lands in its own variable, and the address also
    // picks the command. Each round has its own simulator and rewrites the list with the new
    // endpoint.
    for (ToolRun* run : {&infoText, &infoJson, &settingsText, &settingsJson}) {
        TcpSim sim(4);
        std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
        const char* args = run == &infoText       ? "info 'VQ TCP'"
                           : run == &infoJson     ? "info 'VQ TCP' --json"
                           : run == &settingsText ? "settings 'VQ TCP'"
                                                  : "settings 'VQ TCP' --json";
        *run = RunVqtool(dir.path(), args);
        EXPECT_EQ(run->exitCode, 0) << args << "\n" << run->out;
    }
    // Both commands print the clock the same way, as the settings dialog shows it (the clock runs:
    // the form is compared).
    const std::regex dialogClock("\nclock: +[ 0-9]?[0-9]-[0-9]{2}-[0-9]{4} +[ 0-9]?[0-9]:[0-9]{2}\n");
    EXPECT_TRUE(std::regex_search(infoText.out, dialogClock)) << infoText.out;
    EXPECT_TRUE(std::regex_search(settingsText.out, dialogClock)) << settingsText.out;
    const std::regex isoClock("^20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n$");
    // The JSON holds the same fields.
    EXPECT_EQ(JsonValue(dir.path(), infoJson.out, "d['stored_measurements']"), "4\n");
    EXPECT_EQ(JsonValue(dir.path(), settingsJson.out, "d['stored_measurements']"), "4\n");
    EXPECT_TRUE(std::regex_match(JsonValue(dir.path(), infoJson.out, "d['clock']"), isoClock));
    EXPECT_TRUE(std::regex_match(JsonValue(dir.path(), settingsJson.out, "d['clock']"), isoClock));
    // sorted(d) lists the keys of the object, so a field that is added, dropped or renamed fails
    // here.
    EXPECT_EQ(JsonValue(dir.path(), infoJson.out, "sorted(d)"),
              "['auto_off_minutes', 'clock', 'printer_address', 'printer_word', 'stored_measurements', 'version']\n");

    // A set: every result with its number from 1, its rating and values.
    ToolRun download;
    {
        // A new simulator, since those of the loop are gone. The set downloaded from it is the
        // input of the show command below.
        TcpSim sim(3);
        std::ofstream(dir.file("vq_devices")) << "VQ TCP = " << sim.endpoint() << "\n";
        download = RunVqtool(dir.path(), "download 'VQ TCP'");
        ASSERT_EQ(download.exitCode, 0) << download.out;
    }
    std::filesystem::copy(std::string(VQ_SOURCE_DIR) + "/languages", dir.file("languages"));
    const ToolRun show = RunVqtool(dir.path(), "show 'VQ TCP (  1).meas' --json");
    ASSERT_EQ(show.exitCode, 0) << show.out;
    // The numbers run from 1 in the order of the set, one for each of the 3 results the simulator
    // holds.
    EXPECT_EQ(JsonValue(dir.path(), show.out, "[r['number'] for r in d['results']]"), "[1, 2, 3]\n");
    EXPECT_EQ(JsonValue(dir.path(), show.out, "sorted(d['results'][0]['channel1'])"),
              "['A', 'A+B', 'B', 'C', 'C+D', 'D', 'V']\n");
    // Python prints a JSON 50 as "50" and a JSON 50.0 as "50.0", so this also fixes that the value
    // is written with a decimal.
    EXPECT_EQ(JsonValue(dir.path(), show.out, "d['criteria']['V_work']"), "50.0\n");
}

}  // namespace
}  // namespace vq
