// The update engine against a real FTP server (pyftpdlib on 127.0.0.1, plain and TLS).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "admin/update_engine.h"
#include "tests/support/ftp_server.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using test::FtpServer;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

constexpr char kPassword[] = "s3cret-Pw";

// One key serves both sides: Firmware() builds the containers with this file and Key() hands it to
// the downloads, so a whole file passes the container check. A test that wants a refusal on the
// key has to pass another one.
const std::string kKeyFile = std::string(VQ_TEST_DATA) + "/container_fixture.key";

ContainerKey Key() { return *ReadContainerKey(kKeyFile); }

// A firmware container of about 5000 bytes, different for each seed.
std::vector<uint8_t> Firmware(int seed) {
    // The scratch directory lives only for this call, so the container is returned as bytes. The
    // check below is an EXPECT because gtest's ASSERT macros need a function returning void.
    ScratchDir made;
    const std::string path = made.file("f.efeed");
    EXPECT_EQ(test::MakeFirmwareFile(kKeyFile, "--random-bytes 2476 --seed " + std::to_string(seed), path), 0);
    return ReadBytes(path);
}

// A server root with the update directory "firmware" holding `names` (in creation order), each
// a firmware container.
struct Server {
    // Seeds count up from 1 in the order of `names`, so two files of one server differ and a
    // mixed-up download shows. Every name gets container bytes, "notes.txt" too, so only the name
    // can keep a file off the list. Without the directory, `names` has to be empty, as the files
    // are written into it.
    explicit Server(const std::vector<std::string>& names, const std::vector<std::string>& extra = {},
                    bool withDirectory = true) {
        if (withDirectory) fs::create_directories(fs::path(root.path()) / "firmware");
        int seed = 1;
        for (const std::string& name : names) {
            // The bytes are kept by name so that a test can compare a download with what the
            // server holds.
            files[name] = Firmware(seed++);
            WriteBytes(root.path() + "/firmware/" + name, files[name]);
        }
        // Started last, when the directory is already filled: the first listing sees all the
        // files. `extra` passes switches that make the server misbehave or speak TLS.
        ftp = std::make_unique<FtpServer>(root.path(), "user", kPassword, extra);
    }
    UpdateLogin login(const std::string& password = kPassword) const {
        UpdateLogin l;
        l.server = ftp->server();
        l.user = "user";
        l.password = password;
        l.directory = "firmware";
        return l;
    }
    ScratchDir root;
    std::map<std::string, std::vector<uint8_t>> files;
    // Declared after `root`, hence destroyed before it: the server object goes while its root
    // directory object still exists.
    std::unique_ptr<FtpServer> ftp;
};

TEST(UpdateEngine, ListsTheFirmwareFilesNewestFirstWithoutTheirExtension) {
    // The creation order is not the version order, and two names must be dropped: "notes.txt", and
    // "4.81.efeed.bak", which has the extension only in its middle. If the latter slipped through,
    // it would head the list.
    const std::vector<std::string> files = {"4.80.efeed", "notes.txt", "4.7.1.efeed", "4.81.efeed.bak", "4.9.efeed"};
    for (bool newestFirst : {false, true}) {
        Server server(files, newestFirst ? std::vector<std::string>{"--newest-first"} : std::vector<std::string>{});
        // An ASSERT, since without a listening server the remaining checks would only repeat that
        // one failure.
        ASSERT_GT(server.ftp->port(), 0);
        std::vector<std::string> versions;
        UpdateResult result = ListUpdates(server.login(), versions);
        EXPECT_EQ(result.status, UpdateStatus::Ok);
        EXPECT_FALSE(result.tlsUsed);
        // Whatever the server's order: by version, dots inside the version kept.
        EXPECT_EQ(versions, (std::vector<std::string>{"4.80", "4.9", "4.7.1"})) << newestFirst;
    }
}

TEST(UpdateEngine, VersionsCompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // "4.9" is older than "4.10" because 9 < 10, where a comparison as text would put '9' after
    // '1'. A version that merely continues another is newer ("4.8.1" after "4.8"), letters decide
    // once the numbers are equal, and the empty version comes before "4.73".
    const Case cases[] = {
        {"4.80", "4.73", 1}, {"4.73", "4.73", 0}, {"4.9", "4.10", -1}, {"4.8", "4.8.1", -1},
        {"5.00", "4.99", 1}, {"4.7a", "4.7b", -1}, {"", "4.73", -1},
    };
    for (const Case& c : cases) {
        // The result is compared exactly with -1, 0 or 1, not just by sign. The swapped call must
        // give the negated value, which a sort relying on this order needs.
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
    }
}

// Each case goes through both the listing and the download and must give the same status in both,
// so a user reads the same reason whichever step fails.
TEST(UpdateEngine, FailuresMapOntoTheirMessages) {
    // The common download directory of all the cases; it must still be empty after each one.
    ScratchDir nothing;
    Server empty({});
    Server noDirectory({}, {}, false);
    Server server({"4.80.efeed"});
    struct Case {
        const char* what;
        UpdateLogin login;
        UpdateStatus status;
    };
    UpdateLogin refused = server.login();
    // A port on which no server of this test listens, so the connection itself fails.
    refused.server = "127.0.0.1:1";
    UpdateLogin hostileServer = server.login();
    // The port is the real one and the login is right, so dropping the "/../x" would lead to a
    // successful session. Only refusing the whole server text gives the expected status.
    hostileServer.server = "127.0.0.1:" + std::to_string(server.ftp->port()) + "/../x";
    // Failures after the login are failures, never "no new version".
    Server noData({"4.80.efeed"}, {"--refuse-data"});
    // The listing is made 1000 over the cap, relative to the constant, so the case still holds
    // when the cap is changed.
    Server longListing({"4.80.efeed"}, {"--long-listing", std::to_string(kUpdateFileCap + 1000)});
    std::vector<Case> cases;
    cases.push_back({"empty directory", empty.login(), UpdateStatus::NoNewVersion});
    cases.push_back({"missing directory", noDirectory.login(), UpdateStatus::NoDirectory});
    cases.push_back({"wrong password", server.login("wrong"), UpdateStatus::InternetWrong});
    cases.push_back({"no server", refused, UpdateStatus::InternetWrong});
    cases.push_back({"server with a path", hostileServer, UpdateStatus::InternetWrong});
    cases.push_back({"data connection refused", noData.login(), UpdateStatus::DownloadFailed});
    cases.push_back({"listing over the cap", longListing.login(), UpdateStatus::ListingTooLarge});
    for (const Case& c : cases) {
        // Filled beforehand to show that a failed listing clears the caller's vector; otherwise
        // old versions would stay on offer after an error.
        std::vector<std::string> versions{"stale"};
        const UpdateResult listed = ListUpdates(c.login, versions);
        EXPECT_EQ(listed.status, c.status) << c.what;
        // The message for this status ends in the code, so a zero here would tell the user
        // nothing.
        if (c.status == UpdateStatus::DownloadFailed) {
            EXPECT_NE(listed.code, 0) << c.what;
        }
        EXPECT_TRUE(versions.empty()) << c.what;
        std::string local = "stale";
        EXPECT_EQ(DownloadUpdate(c.login, "4.80.efeed", nothing.path(), local, Key()).status, c.status) << c.what;
        EXPECT_TRUE(fs::is_empty(nothing.path())) << c.what;
    }
    CaptionTable captions;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", captions);
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::NoDirectory, 0, false, {}}), LookupCaption(captions, "Form10_No_Directory_Caption"));
    // The caption is only the beginning of the sentence; code and full stop are appended, here
    // "18.". The refused certificate works the same way, while the captions for a missing
    // directory, a listing too large and a damaged file stand alone.
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::DownloadFailed, 18, false, {}}),
              LookupCaption(captions, "Form10_No_Download_Caption") + u"18.");
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::CertificateRefused, 60, false, {}}),
              LookupCaption(captions, "Form10_Certificate_Refused_Caption") + u"60.");
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::ListingTooLarge, 23, false, {}}),
              LookupCaption(captions, "Form10_Listing_Too_Large_Caption"));
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::Damaged, 0, false, {}}), LookupCaption(captions, "Form4_Damaged_Download_Caption"));
    // A cancelled transfer yields no text at all, even with a code set, so a caller has to expect
    // an empty message.
    EXPECT_TRUE(UpdateMessage(captions, {UpdateStatus::Cancelled, 42, false, {}}).empty());
}

// Only a loopback address written out (or "localhost") is the demo server; everything else,
// names that merely begin like one included, needs TLS.
TEST(UpdateEngine, TlsIsRequiredButForALoopbackServerOrWhereTheSettingsSaySo) {
    const struct {
        const char* server;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.0.0.1:2121", true}, {"127.1.2.3:21", true}, {"localhost:21", true},
        {"LOCALHOST", true}, {"[::1]:2121", true}, {"::1", false /* no brackets: not a host with a port */},
        {"127.0.0.1.example.com", false}, {"127.0.0.256", false}, {"127.0.0", false}, {"128.0.0.1", false},
        {"192.0.2.2:21", false}, {"update.example.com", false}, {"localhost.example.com", false},
        {"[::2]:21", false}, {"[::1]x", false}, {"", false},
    };
    // Without the setting, the need for TLS is the exact opposite of being loopback. With
    // allowPlainFtp it is gone for every address in the table, the empty one included.
    for (const auto& c : cases) {
        EXPECT_EQ(IsLoopbackServer(c.server), c.loopback) << c.server;
        UpdateLogin login;
        login.server = c.server;
        EXPECT_EQ(UpdateTlsRequired(login), !c.loopback) << c.server;
        login.allowPlainFtp = true;
        EXPECT_FALSE(UpdateTlsRequired(login)) << c.server;
    }
    // The settings' fifth line allows plain FTP; any other text, or none, does not.
    ServerSettings settings;
    settings.UpdateServer = u"update.example.com";
    EXPECT_FALSE(LoginFromSettings(settings).allowPlainFtp);
    // Close to the accepted word but not equal: a shortened or mistyped setting must leave TLS
    // required.
    settings.UpdateTransport = u"plain";
    EXPECT_FALSE(LoginFromSettings(settings).allowPlainFtp);
    settings.UpdateTransport = u"plain-ftp";
    EXPECT_TRUE(LoginFromSettings(settings).allowPlainFtp);
    ServerSettings split;
    // Five CRLF-ended lines: the fourth is the directory, the fifth the transport. A carriage
    // return left on the end would make "plain-ftp" differ from the word looked for, and the
    // setting would have no effect.
    SplitServerSettings("u\r\np\r\nhost\r\ndir\r\nplain-ftp\r\n", split);
    EXPECT_EQ(split.UpdateDirectory, u"dir");
    EXPECT_EQ(split.UpdateTransport, u"plain-ftp");
}

// A plain FTP server on an address that is not loopback answers "AUTH TLS" with 500: the
// listing and the download end there, naming the server, and the server never gets USER or PASS.
TEST(UpdateEngine, AServerThatRefusesTlsNeverGetsThePassword) {
    // A loopback address would not do here, because TLS is not required there and the engine could
    // go on to log in. A machine without another address skips the test.
    const std::string address = test::LocalNonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8";
    ScratchDir root;
    fs::create_directories(fs::path(root.path()) / "firmware");
    WriteBytes(root.path() + "/firmware/4.80.efeed", Firmware(1));
    // The log lies in the server's root but beside "firmware", so it does not turn up in the
    // listing.
    const std::string commands = root.file("commands.log");
    FtpServer ftp(root.path(), "user", kPassword, {"--host", address, "--command-log", commands});
    ASSERT_GT(ftp.port(), 0);
    UpdateLogin login;
    login.server = ftp.server();
    login.user = "user";
    login.password = kPassword;
    login.directory = "firmware";
    std::string traced;
    login.trace = [&](const std::string& line) { traced += line; };

    std::vector<std::string> versions;
    const UpdateResult listed = ListUpdates(login, versions);
    EXPECT_EQ(listed.status, UpdateStatus::TlsRefused);
    // The result carries the server's name itself, so the messages further down can name it
    // without being given the login.
    EXPECT_EQ(listed.server, ftp.server());
    EXPECT_TRUE(versions.empty());
    ScratchDir work;
    std::string local;
    EXPECT_EQ(DownloadUpdate(login, "4.80.efeed", work.path(), local, Key()).status, UpdateStatus::TlsRefused);
    EXPECT_TRUE(fs::is_empty(work.path()));
    // Read before plain FTP is allowed below, since that session sends PASS and appends to the
    // same log.
    const std::vector<uint8_t> log = ReadBytes(commands);
    const std::string received(log.begin(), log.end());
    // Shows that the sessions reached the server and were logged. With an empty log the two checks
    // for missing commands would pass without proving anything.
    EXPECT_NE(received.find("AUTH"), std::string::npos) << received;
    EXPECT_EQ(received.find("USER"), std::string::npos) << received;
    EXPECT_EQ(received.find("PASS"), std::string::npos) << received;
    EXPECT_EQ(traced.find("PASS"), std::string::npos) << traced;

    CaptionTable english, polish;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", english);
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", polish);
    EXPECT_EQ(UpdateMessage(english, listed),
              u"The update server " + ToU16(ftp.server()) +
                  u" does not accept an encrypted connection. The password was not sent.");
    // For Polish only the server's name is checked, which leaves the wording of the translation
    // free to change.
    EXPECT_NE(UpdateMessage(polish, listed).find(ToU16(ftp.server())), std::u16string::npos);
    EXPECT_NE(UpdateResultText(listed).find(ftp.server()), std::string::npos);
    EXPECT_NE(UpdateResultText(listed).find("password was not sent"), std::string::npos);

    // Where the settings allow plain FTP, the same server is listed.
    login.allowPlainFtp = true;
    EXPECT_EQ(ListUpdates(login, versions).status, UpdateStatus::Ok);
    EXPECT_EQ(versions, std::vector<std::string>{"4.80"});
    // The counterpart of the check above: once plain FTP is allowed, PASS does appear in the log,
    // so its absence earlier was not a gap in the logging.
    const std::vector<uint8_t> after = ReadBytes(commands);
    EXPECT_NE(std::string(after.begin(), after.end()).find("PASS"), std::string::npos);
}

TEST(UpdateEngine, DownloadReplacesTheLocalFileAndAVanishedFileIsNoNewVersion) {
    Server server({"4.80.efeed", "4.81.efeed"});
    ScratchDir work;
    // Three bytes that the download has to replace entirely; appending to them or keeping any
    // would break the comparison with the server's file.
    WriteBytes(work.file("4.80.efeed"), {1, 2, 3});
    std::string local;
    UpdateResult result = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local, Key());
    ASSERT_EQ(result.status, UpdateStatus::Ok);
    // `local` receives the bare file name, not the path in the work directory.
    EXPECT_EQ(local, "4.80.efeed");
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), server.files["4.80.efeed"]) << "binary, replacing the old file";

    // Listed, then gone before the download; and the bare ".efeed" of an empty selection.
    std::vector<std::string> versions;
    ASSERT_EQ(ListUpdates(server.login(), versions).status, UpdateStatus::Ok);
    // The listing has just succeeded with this file on the server, so the download cannot rely on
    // an earlier listing and has to cope with a name that is gone.
    fs::remove(server.root.path() + "/firmware/4.81.efeed");
    EXPECT_EQ(DownloadUpdate(server.login(), "4.81.efeed", work.path(), local, Key()).status, UpdateStatus::NoNewVersion);
    EXPECT_EQ(DownloadUpdate(server.login(), ".efeed", work.path(), local, Key()).status, UpdateStatus::NoNewVersion);
    // One entry: the file of the first download. Neither failed attempt added a file or a
    // temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

TEST(UpdateEngine, ACutTransferLeavesTheTargetAsItWas) {
    // The containers have about 5000 bytes, so the cut falls near the middle, when data has
    // already arrived.
    Server server({"4.80.efeed"}, {"--cut-after", "2500"});
    ScratchDir work;
    WriteBytes(work.file("4.80.efeed"), {7, 7, 7});
    std::string local;
    UpdateResult result = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local, Key());
    EXPECT_EQ(result.status, UpdateStatus::DownloadFailed);
    EXPECT_NE(result.code, 0);
    // The old three bytes survive, which rules out writing into the target while the transfer is
    // running: the name may change its content only after a complete download.
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1) << "no temporary left";
}

// A server that lists names with separators, "..", control characters or the same name many
// times: the list offers only plain firmware names, each once, and a download of any other name
// is "no new version", written nowhere.
TEST(UpdateEngine, OnlyPlainUniqueFirmwareNamesAreOffered) {
    // "4.80.efeed" reaches the listing three times, once from the disk and twice as an extra name,
    // and must be offered once.
    Server server({"4.80.efeed"}, {"--extra-name", "../../x.efeed", "--extra-name", "..efeed", "--extra-name", "a/b.efeed",
                                   "--extra-name", "4.80.efeed", "--extra-name", "4.80.efeed", "--extra-name", "4..9.efeed"});
    ScratchDir work;
    // Two levels deep on purpose: "../../x.efeed" taken from a/b would land at x.efeed in the work
    // directory, which is where the check after the loop looks, and an escape would stay inside
    // the scratch directory.
    fs::create_directories(work.path() + "/a/b");
    std::vector<std::string> versions;
    ASSERT_EQ(ListUpdates(server.login(), versions).status, UpdateStatus::Ok);
    EXPECT_EQ(versions, (std::vector<std::string>{"4.80"}));
    for (const char* hostile : {"../../x.efeed", "..efeed", "a/b.efeed"}) {
        std::string local;
        const UpdateResult result = DownloadUpdate(server.login(), hostile, work.path() + "/a/b", local, Key());
        EXPECT_EQ(result.status, UpdateStatus::NoNewVersion) << hostile;
        EXPECT_TRUE(local.empty()) << hostile;
    }
    EXPECT_FALSE(fs::exists(work.path() + "/x.efeed"));
    EXPECT_TRUE(fs::is_empty(work.path() + "/a/b"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    // Being a plain file name is the weaker rule: "..efeed" has no separator and is not "..", so
    // it passes here, yet the table below does not let it be offered.
    EXPECT_TRUE(IsPlainFileName("..efeed"));

    // The listing's names one by one, and the bound on their number.
    const struct {
        const char* name;
        bool offered;
    } names[] = {
        {"4.80.efeed", true}, {"4.8.1-beta.efeed", true}, {"VQ 4.80.efeed", true}, {".efeed", false},
        {"..efeed", false}, {".hidden.efeed", false}, {"4..80.efeed", false}, {"../4.80.efeed", false},
        {"a\\b.efeed", false}, {"4.80\t.efeed", false}, {"4.80\x7f.efeed", false}, {"4.8\xc3\xa9.efeed", false},
        {" 4.80.efeed", false}, {"4.80 .efeed", false}, {"4.80.efeed.txt", false}, {"4.80.EFEED", false},
    };
    // Inner spaces and a suffix such as "-beta" are allowed. A leading dot or space, a space
    // before the extension, two dots in a row, separators, control characters, bytes outside ASCII
    // and an extension in capitals each rule a name out.
    for (const auto& n : names) EXPECT_EQ(IsOfferedFirmwareName(n.name), n.offered) << n.name;
    std::string listing;
    // A hundred thousand repeats come before the one other name. It must still be found, so
    // repeats may not use up the bound on the number of names.
    for (int i = 0; i < 100000; ++i) listing += "4.80.efeed\r\n";
    listing += "4.81.efeed\r\n";
    EXPECT_EQ(FirmwareNamesOfListing(listing), (std::vector<std::string>{"4.80.efeed", "4.81.efeed"}));
    listing.clear();
    // Lines ending in a bare LF are accepted like the CRLF ones above. With 50 names more than the
    // bound, the first ones in listing order are kept: numbers 0 to kMaxUpdateNames - 1.
    for (std::size_t i = 0; i < kMaxUpdateNames + 50; ++i) listing += "1." + std::to_string(i) + ".efeed\n";
    const std::vector<std::string> many = FirmwareNamesOfListing(listing);
    ASSERT_EQ(many.size(), kMaxUpdateNames);
    EXPECT_EQ(many.front(), "1.0.efeed");
    EXPECT_EQ(many.back(), "1." + std::to_string(kMaxUpdateNames - 1) + ".efeed");
}

TEST(UpdateEngine, AnFtpsServerGetsTlsWithAVerifiedCertificateAndThePasswordIsNeverTraced) {
    ScratchDir certs;
    const std::string pem = certs.file("server.pem");
    ASSERT_TRUE(test::MakeTestCertificate(pem));
    Server server({"4.80.efeed"}, {"--tls-cert", pem});
    UpdateLogin login = server.login();
    // The test certificate is known to no public authority, so the login has to name the file it
    // is verified against.
    login.caFile = pem + ".crt";
    std::string trace;
    login.trace = [&](const std::string& line) { trace += line; };
    std::vector<std::string> versions;
    UpdateResult result = ListUpdates(login, versions);
    EXPECT_EQ(result.status, UpdateStatus::Ok);
    // The address is loopback, where TLS is not demanded, and still it is used because this server
    // offers it.
    EXPECT_TRUE(result.tlsUsed);
    EXPECT_EQ(versions, std::vector<std::string>{"4.80"});
    ScratchDir work;
    std::string local;
    EXPECT_EQ(DownloadUpdate(login, "4.80.efeed", work.path(), local, Key()).status, UpdateStatus::Ok);
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), server.files["4.80.efeed"]);
    EXPECT_NE(trace.find("> AUTH "), std::string::npos);
    // The command is traced with its argument masked. Finding it shows that the login was traced
    // at all, which gives the next check for the password its meaning.
    EXPECT_NE(trace.find("PASS ****"), std::string::npos);
    EXPECT_EQ(trace.find(kPassword), std::string::npos);

    // A certificate that does not verify ends the session: no fallback to plain FTP, and the
    // message says why.
    UpdateLogin untrusted = server.login();
    // A fresh login without caFile, so the same certificate cannot be verified. The server would
    // be allowed plain FTP as a loopback address, but a refused certificate must not lead there.
    const UpdateResult refused = ListUpdates(untrusted, versions);
    EXPECT_EQ(refused.status, UpdateStatus::CertificateRefused);
    EXPECT_EQ(refused.code, 60);
    EXPECT_EQ(DownloadUpdate(untrusted, "4.80.efeed", work.path(), local, Key()).status, UpdateStatus::CertificateRefused);
}

// A server that announces no size and ends the file early calls it complete: the container
// check refuses it, and nothing stays under the final name or as a temporary.
TEST(UpdateEngine, ATruncatedDownloadIsDamagedAndNeverKept) {
    // About 5000 bytes shrink to 1000. With no size announced the transfer itself looks
    // successful, unlike the cut transfer that ends as DownloadFailed, so only checking the
    // container can find the loss.
    Server server({"4.74.efeed"}, {"--no-size", "--short-after", "1000"});
    ScratchDir work;
    std::string local;
    EXPECT_EQ(DownloadUpdate(server.login(), "4.74.efeed", work.path(), local, Key()).status, UpdateStatus::Damaged);
    EXPECT_TRUE(fs::is_empty(work.path()));
    // A whole file of another key is damaged as well.
    Server other({"4.74.efeed"});
    ScratchDir otherKey;
    test::WriteBytes(otherKey.file("k"), std::vector<uint8_t>(32, 'B'));
    // The file arrives whole this time and only the key differs: it was made with the fixture's
    // key and is checked with 32 bytes of 'B'.
    EXPECT_EQ(DownloadUpdate(other.login(), "4.74.efeed", work.path(), local, *ReadContainerKey(otherKey.file("k"))).status,
              UpdateStatus::Damaged);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

// The file gets the mode of the user's files; temporaries of a killed run go.
TEST(UpdateEngine, ADownloadHasTheUsersFileModeAndStaleTemporariesGo) {
    Server server({"4.80.efeed"});
    ScratchDir work;
    // A temporary's name is a dot, the target's name, another dot and six characters. The first
    // two entries follow it for firmware names, one of them for a version not being downloaded
    // now; the third has the same shape around a name that is no firmware file.
    WriteBytes(work.file(".4.80.efeed.Ab12Cd"), {1});
    WriteBytes(work.file(".4.74.efeed.xYz789"), {2});
    WriteBytes(work.file(".notes.txt.Ab12Cd"), {3});
    // The umask belongs to the whole process. The status is therefore stored and asserted only
    // after the old mask is back, as a failing ASSERT would leave the test and let the later ones
    // run under 027.
    const mode_t before = ::umask(027);
    std::string local;
    const UpdateStatus status = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local, Key()).status;
    ::umask(before);
    ASSERT_EQ(status, UpdateStatus::Ok);
    struct stat info {};
    ASSERT_EQ(::stat(work.file("4.80.efeed").c_str(), &info), 0);
    // The usual 0666 for new files less the umask 027 gives 0640. A temporary kept at owner-only
    // rights would show up here as 0600.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_FALSE(fs::exists(work.file(".4.80.efeed.Ab12Cd")));
    EXPECT_FALSE(fs::exists(work.file(".4.74.efeed.xYz789")));
    EXPECT_TRUE(fs::exists(work.file(".notes.txt.Ab12Cd"))) << "not a download's temporary";
}

// A server that trickles 2 bytes a second is held to the time limit; a stop ends a transfer at
// once. Neither leaves a file.
TEST(UpdateEngine, ATricklingTransferEndsAtTheTimeLimitOrOnAStop) {
    // At 2 bytes a second, about 5000 bytes would take some 40 minutes, so both transfers below
    // can end only through the limit or the stop.
    Server server({"4.80.efeed"}, {"--trickle", "2"});
    ScratchDir work;
    std::string local;
    TransferControl limited;
    limited.timeLimitS = 3;
    long seen = 0, total = 0;
    // Captures the locals by reference, which is fine because they outlive the download call that
    // uses them.
    limited.progress = [&](long received, long size) {
        seen = received;
        total = size;
    };
    const auto start = std::chrono::steady_clock::now();
    const UpdateResult timedOut = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local, Key(), limited);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(timedOut.status, UpdateStatus::DownloadFailed);
    EXPECT_EQ(timedOut.code, 28);
    EXPECT_LT(took, std::chrono::seconds(10));
    // Bytes did arrive, so the limit applies to the whole transfer and not just to a silent
    // connection. The total comes from the size the server announces.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(total, static_cast<long>(server.files["4.80.efeed"].size()));
    EXPECT_TRUE(fs::is_empty(work.path()));

    std::stop_source stop;
    TransferControl cancellable;
    cancellable.stop = stop.get_token();
    // The stop is asked for from within the progress call, and only once data has come in, so it
    // hits a running transfer and not the login or the listing.
    cancellable.progress = [&](long received, long) {
        if (received > 0) stop.request_stop();
    };
    EXPECT_EQ(DownloadUpdate(server.login(), "4.80.efeed", work.path(), local, Key(), cancellable).status,
              UpdateStatus::Cancelled);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

// A listing that stalls ends within about a second of a stop.
TEST(UpdateEngine, AStalledListingEndsSoonAfterAStop) {
    // The stall lasts 8 seconds, the stop comes after half a second, and the call must be back
    // within 4: less than the stall, so only the stop can have ended it.
    Server server({"4.80.efeed"}, {"--stall-listing", "8"});
    std::stop_source stop;
    TransferControl control;
    control.stop = stop.get_token();
    // The thread refers to `stop` and must be joined before the scope ends. Only EXPECT checks
    // stand before the join, because an ASSERT returning early would destroy a joinable thread and
    // terminate the program.
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> versions;
    EXPECT_EQ(ListUpdates(server.login(), versions, control).status, UpdateStatus::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    cancel.join();
    EXPECT_TRUE(versions.empty());
}

// The update engine's results in words: the status, and the libcurl code where it carries one.
TEST(UpdateResults, AnUnreachableServerIsNamedWithTheReasonInBothLanguages) {
    Server server({"4.80.efeed"});
    UpdateLogin refused = server.login();
    refused.server = "127.0.0.1:1";
    std::vector<std::string> versions;
    const UpdateResult nobody = ListUpdates(refused, versions);
    EXPECT_EQ(UpdateResultText(nobody, refused.server), "the update server 127.0.0.1:1 cannot be reached: connection refused");
    const UpdateLogin wrong = server.login("wrong");
    const UpdateResult login = ListUpdates(wrong, versions);
    EXPECT_EQ(UpdateResultText(login, wrong.server),
              "the update server " + wrong.server + " cannot be reached: the login was refused");
    // Other failures keep their text; codes without words of their own are given as codes.
    EXPECT_EQ(UpdateResultText({UpdateStatus::DownloadFailed, 28}, "h"), "the transfer failed, code 28.");
    EXPECT_EQ(UpdateResultText({UpdateStatus::InternetWrong, 6}, "nowhere.invalid"),
              "the update server nowhere.invalid cannot be reached: the name is not known");
    EXPECT_EQ(UpdateResultText({UpdateStatus::InternetWrong, 28}, "h:21"), "the update server h:21 cannot be reached: no answer in time");
    EXPECT_EQ(UpdateResultText({UpdateStatus::InternetWrong, 35}, "h"), "the update server h cannot be reached: error code 35");

    CaptionTable english, polish;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", english);
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", polish);
    // The failed attempt went to port 1, yet the message names the server given as the argument.
    // UpdateMessage ends the sentence with a full stop, which UpdateResultText leaves out for this
    // status.
    EXPECT_EQ(UpdateMessage(english, nobody, "127.0.0.1:2121"),
              u"The update server 127.0.0.1:2121 cannot be reached: connection refused.");
    EXPECT_EQ(UpdateMessage(polish, nobody, "127.0.0.1:2121"),
              u"Nie można połączyć się z serwerem aktualizacji 127.0.0.1:2121: połączenie odrzucone.");
    EXPECT_EQ(UpdateMessage(english, {UpdateStatus::InternetWrong, 35}, "h"), u"The update server h cannot be reached: error code 35.");
    EXPECT_EQ(UpdateMessage(polish, {UpdateStatus::InternetWrong, 67}, "h"),
              u"Nie można połączyć się z serwerem aktualizacji h: logowanie zostało odrzucone.");
    EXPECT_EQ(UpdateMessage(english, {UpdateStatus::NoDirectory, 9}, "h"), LookupCaption(english, "Form10_No_Directory_Caption"));
}

TEST(UpdateResults, SayWhatFailedAndTheCode) {
    // Only a refused certificate and a failed transfer show their code; the others drop it, such
    // as 42 for a cancelled one.
    const struct {
        UpdateStatus status;
        int code;
        const char* words;
    } table[] = {
        {UpdateStatus::Ok, 0, "done"},
        {UpdateStatus::Cancelled, 42, "cancelled"},
        {UpdateStatus::InternetWrong, 7, "the update server cannot be reached or refused the login"},
        {UpdateStatus::CertificateRefused, 60, "the update server's certificate was refused, code 60."},
        {UpdateStatus::NoDirectory, 9, "the update directory was not found"},
        {UpdateStatus::NoNewVersion, 0, "no firmware file"},
        {UpdateStatus::ListingTooLarge, 63, "the server's listing is too large"},
        {UpdateStatus::Damaged, 0, "the downloaded file is damaged (no container of this installation); it was not kept"},
        {UpdateStatus::DownloadFailed, 28, "the transfer failed, code 28."},
    };
    for (const auto& row : table) {
        // No server is given, neither in the result nor as an argument, so InternetWrong falls
        // back to its general sentence without a name or reason.
        UpdateResult result;
        result.status = row.status;
        result.code = row.code;
        EXPECT_EQ(UpdateResultText(result), row.words);
    }
}
}  // namespace
}  // namespace vq
