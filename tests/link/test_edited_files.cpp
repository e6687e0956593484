// Files the program edits in place: vq_devices edited by many writers at once and from outside
// while a copy is shown, links planted or the user's own, owner and mode kept, the causes of
// failures, stale temporaries, window_place, and the values read from BlueZ.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/file_edit.h"
#include "base/file_problem.h"
#include "base/replace_file.h"
#include "base/window_place.h"
#include "link/bluez_adapter.h"
#include "link/bluez_replies.h"
#include "link/known_devices_file.h"
#include "measure/record.h"
#include "tests/support/test_support.h"

// Handed to posix_spawn below, so that the children run in this process's environment.
extern char** environ;

namespace vq {
namespace {




// The built tool, run as a separate process, so that the tests cover its exit status and printed
// messages as well as the classes behind it.
const std::string kVqtool = std::string(VQ_BINARY_DIR) + "/tools/vqtool";

// The names in file order, so that a comparison with an expected list checks the order of the
// entries too.
std::vector<std::string> Names(const KnownDevicesFile& file) {
    std::vector<std::string> names;
    for (const KnownDevice& d : file.devices()) names.push_back(d.name);
    return names;
}

// Twenty processes read, change and write back one file at the same time. A writer that worked
// from content read before another's write would drop that entry, and the count would fall below
// 21, which is VQ-A and the twenty added.
TEST(EditedFiles, TwentyConcurrentVqtoolAddsAllLand) {
    test::ScratchDir dir;
    test::WriteBytes(dir.file("vq_devices"), test::Bytes("# farm phone 555 0100\nVQ-A\n"));
    std::vector<pid_t> children;
    for (int i = 1; i <= 20; ++i) {
        std::vector<std::string> words = {kVqtool, "--workdir", dir.path(), "devices", "add",
                                          "VQ-" + std::to_string(i), "=", "tcp:127.0.0.1:" + std::to_string(7000 + i)};
        // argv points into the strings of words, so words must not change or go away before
        // posix_spawn returns. After that the child has its own copy, and both may end with the
        // loop pass.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, kVqtool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    // The waiting starts when the last child has been spawned. Waiting inside the first loop would
    // run the writers one after another and test no overlap.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const KnownDevicesFile file(dir.file("vq_devices"));
    EXPECT_EQ(file.devices().size(), 21u);
    // The text " = tcp" after the number keeps VQ-1 from being found in VQ-10 or VQ-19.
    for (int i = 1; i <= 20; ++i) EXPECT_NE(test::FileText(dir.file("vq_devices")).find("VQ-" + std::to_string(i) + " = tcp"), std::string::npos) << i;
    // rfind from position 0 can match at the start alone, so this asks that the comment and the
    // first entry still open the file.
    EXPECT_EQ(test::FileText(dir.file("vq_devices")).rfind("# farm phone 555 0100\nVQ-A\n", 0), 0u);
}

TEST(EditedFiles, AnEditOfAStaleCopyKeepsWhatWasChangedOutside) {
    test::ScratchDir dir;
    const std::string path = dir.file("vq_devices");
    test::WriteBytes(path, test::Bytes("# ours\nVQ-A\nVQ-B\nVQ-C\n"));
    KnownDevicesFile shown(path);  // what a window shows
    EXPECT_FALSE(shown.changedOnDisk());

    KnownDevicesFile outside(path);  // vqtool, another window
    ASSERT_EQ(outside.add({"VQ-EXT", "tcp:127.0.0.1:7777"}), DevicesEdit::Ok);
    ASSERT_EQ(outside.remove("VQ-C"), DevicesEdit::Ok);
    EXPECT_TRUE(shown.changedOnDisk());

    // Down on the first row of the stale copy: VQ-EXT stays, VQ-C does not come back.
    ASSERT_EQ(shown.move(std::size_t{0}, 1), DevicesEdit::Ok);
    // The stale copy lists A, B, C while the file holds A, B, EXT. The move is applied to the
    // file's present content: A goes one place down, which gives B, A, EXT, and the copy then
    // takes over that list.
    EXPECT_EQ(test::FileText(path), "# ours\nVQ-B\nVQ-A\nVQ-EXT = tcp:127.0.0.1:7777\n");
    EXPECT_EQ(Names(shown), (std::vector<std::string>{"VQ-B", "VQ-A", "VQ-EXT"}));
    EXPECT_FALSE(shown.changedOnDisk());

    // A row removed outside is not mistaken for the one now at its place.
    KnownDevicesFile stale(path);
    // The stale copy still has VQ-B in row 0, where the file now has VQ-A. The row stands for the
    // name the copy shows, so the removal finds no entry instead of deleting VQ-A, and the copy is
    // refreshed even though the edit failed.
    ASSERT_EQ(outside.remove("VQ-B"), DevicesEdit::Ok);
    EXPECT_EQ(stale.remove(std::size_t{0}), DevicesEdit::NoSuchEntry);
    EXPECT_EQ(Names(stale), (std::vector<std::string>{"VQ-A", "VQ-EXT"}));
    EXPECT_EQ(test::FileText(path), "# ours\nVQ-A\nVQ-EXT = tcp:127.0.0.1:7777\n");

    // Rename keeps the endpoint, the place and the comment; a name taken is refused.
    ASSERT_EQ(stale.rename("vq-ext", "Stall 3"), DevicesEdit::Ok);
    EXPECT_EQ(test::FileText(path), "# ours\nVQ-A\nStall 3 = tcp:127.0.0.1:7777\n");
    // Names are compared without regard to case: "vq-ext" found VQ-EXT above, and "vq-a" collides
    // with VQ-A here.
    EXPECT_EQ(stale.rename("Stall 3", "vq-a"), DevicesEdit::AlreadyListed);
    EXPECT_EQ(stale.rename("Stall 3", std::string(24, 'x')), DevicesEdit::NameTooLong);
}

TEST(EditedFiles, FailuresSayTheirCause) {
    test::ScratchDir dir;
    // A folder in the place of the file makes the edit fail for the superuser too, which a mere
    // lack of permission would not.
    ASSERT_EQ(mkdir(dir.file("vq_devices").c_str(), 0755), 0);
    const test::CommandRun run = test::Shell("'" + kVqtool + "' --workdir '" + dir.path() + "' devices add VQ-1");
    EXPECT_EQ(run.status, 74);
    EXPECT_NE(run.out.find("it is a folder, not a file"), std::string::npos) << run.out;

    struct Case {
        int error;
        const char* text;
    };
    // Each errno value goes through FileProblemOf to a problem, and from there to a text and a
    // key. A full disk and an exhausted quota share one text.
    for (const Case& c : {Case{ENOSPC, "the disk is full"}, Case{EDQUOT, "the disk is full"},
                          Case{EISDIR, "it is a folder, not a file"}, Case{EROFS, "it is read-only"},
                          Case{EWOULDBLOCK, "another program keeps it locked; try again"}}) {
        EXPECT_EQ(FileProblemText(FileProblemOf(c.error), c.error), c.text);
        EXPECT_NE(FileProblemKey(FileProblemOf(c.error)), nullptr);
    }
}

TEST(EditedFiles, AHeldLockMakesAnEditWaitThenSayBusy) {
    test::ScratchDir dir;
    const std::string path = dir.file("kryteria");
    // The lock is held by this same process, so it must also keep out a second holder within one
    // process, not just other programs.
    FileLock held(path);
    ASSERT_TRUE(held.held());
    // The 50 ms bound the wait for the lock. When they run out the edit exists but reports Busy,
    // and replace must then refuse and leave no file behind.
    FileEdit edit(path, std::chrono::milliseconds(50));
    EXPECT_EQ(edit.problem(), FileProblem::Busy);
    EXPECT_FALSE(edit.replace("x"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(EditedFiles, LinksAreFollowedOnlyWhenTheyAndTheirTargetAreTheUsers) {
    test::ScratchDir dir;
    // The user's own link to a shared file: the edit goes to the shared file.
    test::WriteBytes(dir.file("shared_devices"), test::Bytes("# shared\nVQ-A\n"));
    ASSERT_EQ(symlink("shared_devices", dir.file("vq_devices").c_str()), 0);
    KnownDevicesFile own(dir.file("vq_devices"));
    ASSERT_EQ(own.add({"VQ-B", ""}), DevicesEdit::Ok);
    EXPECT_EQ(test::FileText(dir.file("shared_devices")), "# shared\nVQ-A\nVQ-B\n");
    // lstat looks at the link itself, where stat would follow it. Renaming a new file over
    // vq_devices would leave a regular file here and cut the user's tie to the shared one.
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("vq_devices").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // GTEST_SKIP leaves the test at this point; the checks above have already run. Giving a file
    // to another user with chown takes the superuser.
    if (geteuid() != 0) GTEST_SKIP() << "the rest needs the superuser (files of another user)";
    const uid_t other = 12345;
    const gid_t otherGroup = 12346;
    // A planted link to a 0640 file of another user: refused, the secret copied nowhere.
    test::ScratchDir planted;
    test::WriteBytes(planted.file("shadow"), test::Bytes("root:$6$secret:19000::::::\n"));
    ASSERT_EQ(chown(planted.file("shadow").c_str(), other, otherGroup), 0);
    // The superuser can read this file whatever its mode, so the refusal has to come from the
    // check of the link and its owners, not from a failed open.
    ASSERT_EQ(chmod(planted.file("shadow").c_str(), 0640), 0);
    ASSERT_EQ(symlink(planted.file("shadow").c_str(), planted.file("vq_devices").c_str()), 0);
    const test::CommandRun run = test::Shell("'" + kVqtool + "' --workdir '" + planted.path() + "' devices add VQ-1");
    EXPECT_EQ(run.status, 74);
    EXPECT_NE(run.out.find("symbolic link"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos);
    ASSERT_EQ(lstat(planted.file("vq_devices").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::FileText(planted.file("shadow")), "root:$6$secret:19000::::::\n");
    // The two sides must agree for each entry: "secret" is found in shadow and in vq_devices,
    // which is read through the link, and in no other file, such as a leftover temporary.
    for (const auto& entry : std::filesystem::directory_iterator(planted.path()))
        EXPECT_EQ(test::FileText(entry.path()).find("secret") == std::string::npos, entry.path().filename() != "shadow" &&
                                                                                   entry.path().filename() != "vq_devices")
            << entry.path();
    // The same through kryteria.
    ASSERT_EQ(symlink(planted.file("shadow").c_str(), planted.file("kryteria").c_str()), 0);
    EXPECT_FALSE(SaveCriteria(WorkingValues{500, 650, 600}, planted.file("kryteria")));
    EXPECT_EQ(test::FileText(planted.file("shadow")), "root:$6$secret:19000::::::\n");

    // A user's 0600 file edited by the superuser stays the user's, 0600.
    test::ScratchDir users;
    test::WriteBytes(users.file("vq_devices"), test::Bytes("VQ-A\n"));
    ASSERT_EQ(chown(users.file("vq_devices").c_str(), other, otherGroup), 0);
    ASSERT_EQ(chmod(users.file("vq_devices").c_str(), 0600), 0);
    KnownDevicesFile theirs(users.file("vq_devices"));
    ASSERT_EQ(theirs.add({"VQ-B", ""}), DevicesEdit::Ok);
    ASSERT_EQ(stat(users.file("vq_devices").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions. A replacement left with the
    // superuser as owner and mode 0600 would lock the user out of the user's own file.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_gid, otherGroup);
    EXPECT_EQ(test::FileText(users.file("vq_devices")), "VQ-A\nVQ-B\n");
}

TEST(EditedFiles, StaleTemporariesGoAtVqtoolsStart) {
    test::ScratchDir dir;
    // Just the first name meets the conditions for removal: ".vq-" with six characters after it,
    // and old. The others are too recent, too long or without the leading dot.
    for (const char* name : {".vq-Old123", ".vq-New456", ".vq-toolong1", "vq-Abc123"})
        test::WriteBytes(dir.file(name), test::Bytes("half"));
    // Access and modification time, both two minutes back. The file .vq-New456 is left out below
    // and keeps its fresh time.
    const struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const char* name : {".vq-Old123", ".vq-toolong1", "vq-Abc123"})
        ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), old, 0), 0);
    EXPECT_EQ(test::Shell("'" + kVqtool + "' --workdir '" + dir.path() + "' devices list").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".vq-Old123")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".vq-New456")));  // may be a replacement under way
    EXPECT_TRUE(std::filesystem::exists(dir.file(".vq-toolong1")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("vq-Abc123")));
}

TEST(EditedFiles, WindowPlaceRoundTripAndRefusals) {
    test::ScratchDir dir;
    // frame (10,20)-(900,700), normal (12,40)-(898,698), screen 0, neither maximized nor full screen
    std::vector<uint8_t> record = {0x01, 0xD9, 0xD0, 0xCB, 0, 3, 0, 0};
    // Nine 32-bit values, highest byte first: 900 becomes 00 00 03 84. The cast to unsigned comes
    // before the shift, so that a negative value would shift without sign bits.
    for (int32_t v : {10, 20, 900, 700, 12, 40, 898, 698, 0})
        for (int shift = 24; shift >= 0; shift -= 8) record.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    record.insert(record.end(), {0, 0, 0, 0, 7, 128});
    ASSERT_EQ(SaveWindowPlace(record, dir.file("window_place")), FileProblem::None);
    EXPECT_EQ(test::FileText(dir.file("window_place")), EncodeBase64(record) + "\n");
    EXPECT_EQ(ReadWindowPlace(dir.file("window_place")), record);
    const auto place = ParseWindowPlaceRecord(record);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->normalRight, 898);

    // Besides an empty line and broken base64, "AdnQyw==" is well formed but gives four bytes, too
    // few for a record, so the reader must check more than the encoding.
    for (const char* line : {"", "not base64!", "AdnQyw==", "AdnQyw=x", "A"}) {
        test::WriteBytes(dir.file("window_place"), test::Bytes(line));
        EXPECT_FALSE(ReadWindowPlace(dir.file("window_place"))) << line;
    }
    // Eight bytes precede the values, so the third one, the frame's right edge, lies at 16 to 19.
    // Its upper bytes are already 0, and setting the lower two to 0 and 5 turns 900 into 5.
    std::vector<uint8_t> inverted = record;
    inverted[18] = 0;
    inverted[19] = 5;  // frame right 5 < left 10
    EXPECT_FALSE(ParseWindowPlaceRecord(inverted));
}

// An agent that answers at once and checks nothing, so that a refusal in the tests below comes
// from AnswerAgentCall and not from the agent.
class NoAnswers : public PairingAgent {
public:
    std::string pin;
    std::optional<std::string> pinCode(const std::string&) override { return pin; }
    std::optional<uint32_t> passkey(const std::string&) override { return 1234567; }
    bool confirm(const std::string&, std::optional<uint32_t>) override { return true; }
    void display(const std::string&, const std::string& code) override { shown.push_back(code); }
    std::vector<std::string> shown;
};

TEST(BluezValues, DevicePropertiesAreChecked) {
    BluezProperties good = {{"Address", std::string("00:1a:7d:da:71:13")}, {"Alias", std::string("VQ-7\nsecond")},
                            {"Name", std::string()}, {"RSSI", int64_t{-60}}, {"Paired", true}, {"Trusted", int64_t{1}}};
    const auto device = DeviceFromProperties(good);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->address, "00:1A:7D:DA:71:13");
    // The alias ends at its line break, and the empty Name does not displace it.
    EXPECT_EQ(device->name, "VQ-7");
    EXPECT_EQ(device->rssi, -60);
    EXPECT_TRUE(device->paired);
    EXPECT_FALSE(device->trusted);  // not a boolean
    // An RSSI out of range costs the device that one value, whereas a bad address, as in the loop
    // below, means no device at all.
    good["RSSI"] = int64_t{32767};
    EXPECT_FALSE(DeviceFromProperties(good)->rssi);
    for (const BluezValue& address : {BluezValue{std::string("00:1A:7D:DA:71")}, BluezValue{int64_t{5}}, BluezValue{}}) {
        good["Address"] = address;
        EXPECT_FALSE(DeviceFromProperties(good));
    }
}

TEST(BluezValues, PinsHaveOneToSixteenCharacters) {
    for (const char* pin : {"0", "1234", "0123456789abcdef"}) EXPECT_TRUE(IsValidPin(pin)) << pin;
    for (std::string pin : {std::string(), std::string(17, '1'), std::string(200, '1'), std::string("12\n4")})
        EXPECT_FALSE(IsValidPin(pin)) << pin.size();
    NoAnswers agent;
    // The agent's PIN is checked after it is given: 100 characters are answered with an error, not
    // passed on or cut to sixteen.
    agent.pin = std::string(100, '7');
    EXPECT_EQ(AnswerAgentCall("RequestPinCode", {std::string("/org/bluez/hci0/dev_X")}, agent, "VQ").text, "org.bluez.Error.Canceled");
    agent.pin = "1234";
    const AgentAnswer answer = AnswerAgentCall("RequestPinCode", {std::string("/org/bluez/hci0/dev_X")}, agent, "VQ");
    EXPECT_EQ(answer.kind, AgentAnswer::Kind::Text);
    EXPECT_EQ(answer.text, "1234");
    EXPECT_EQ(AnswerAgentCall("RequestPasskey", {}, agent, "VQ").kind, AgentAnswer::Kind::Error);  // above 999999
    // The agent confirms whatever it is asked, so this error comes from the number, which has more
    // than six digits.
    EXPECT_EQ(AnswerAgentCall("RequestConfirmation", {std::string("/dev"), int64_t{5000000}}, agent, "VQ").kind,
              AgentAnswer::Kind::Error);
    // The code is shown with six digits, so 42 reaches the agent as "000042", leading zeros
    // included.
    AnswerAgentCall("DisplayPasskey", {std::string("/dev"), int64_t{42}}, agent, "VQ");
    EXPECT_EQ(agent.shown, std::vector<std::string>{"000042"});
}

}  // namespace
}  // namespace vq
