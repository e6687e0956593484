// The update engine against a real FTP server (pyftpdlib on 127.0.0.1, plain and TLS).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

std::vector<uint8_t> Bytes(std::size_t n, int seed) {
    std::vector<uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31 + seed) & 0xFF);
    return b;
}

// A server root with the update directory "firmware" holding `names` (in creation order).
struct Server {
    explicit Server(const std::vector<std::string>& names, const std::vector<std::string>& extra = {},
                    bool withDirectory = true) {
        if (withDirectory) fs::create_directories(fs::path(root.path()) / "firmware");
        int seed = 1;
        for (const std::string& name : names) WriteBytes(root.path() + "/firmware/" + name, Bytes(5000, seed++));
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
    std::unique_ptr<FtpServer> ftp;
};

TEST(UpdateEngine, ListsTheFirmwareFilesInTheServersOrderWithoutTheirExtension) {
    const std::vector<std::string> files = {"4.80.efeed", "notes.txt", "4.7.1.efeed", "4.81.efeed.bak"};
    for (bool newestFirst : {false, true}) {
        Server server(files, newestFirst ? std::vector<std::string>{"--newest-first"} : std::vector<std::string>{});
        ASSERT_GT(server.ftp->port(), 0);
        std::vector<std::string> versions;
        UpdateResult result = ListUpdates(server.login(), versions);
        EXPECT_EQ(result.status, UpdateStatus::Ok);
        EXPECT_FALSE(result.tlsUsed);
        // No ordering by version: the server's order, dots inside the version kept.
        const std::vector<std::string> expected =
            newestFirst ? std::vector<std::string>{"4.80", "4.7.1"} : std::vector<std::string>{"4.7.1", "4.80"};
        EXPECT_EQ(versions, expected);
    }
}

TEST(UpdateEngine, FailuresMapOntoTheirMessages) {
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
    refused.server = "127.0.0.1:1";
    UpdateLogin hostileServer = server.login();
    hostileServer.server = "127.0.0.1:" + std::to_string(server.ftp->port()) + "/../x";
    std::vector<Case> cases;
    cases.push_back({"empty directory", empty.login(), UpdateStatus::NoNewVersion});
    cases.push_back({"missing directory", noDirectory.login(), UpdateStatus::NoDirectory});
    cases.push_back({"wrong password", server.login("wrong"), UpdateStatus::InternetWrong});
    cases.push_back({"no server", refused, UpdateStatus::InternetWrong});
    cases.push_back({"server with a path", hostileServer, UpdateStatus::InternetWrong});
    for (const Case& c : cases) {
        std::vector<std::string> versions{"stale"};
        EXPECT_EQ(ListUpdates(c.login, versions).status, c.status) << c.what;
        EXPECT_TRUE(versions.empty()) << c.what;
        std::string local = "stale";
        EXPECT_EQ(DownloadUpdate(c.login, "4.80.efeed", nothing.path(), local).status, c.status) << c.what;
        EXPECT_TRUE(fs::is_empty(nothing.path())) << c.what;
    }
    CaptionTable captions;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", captions);
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::NoDirectory, 0}), LookupCaption(captions, "Form10_No_Directory_Caption"));
    EXPECT_EQ(UpdateMessage(captions, {UpdateStatus::DownloadFailed, 18}),
              LookupCaption(captions, "Form10_No_Download_Caption") + u"18.");
}

TEST(UpdateEngine, DownloadReplacesTheLocalFileAndAVanishedFileIsNoNewVersion) {
    Server server({"4.80.efeed", "4.81.efeed"});
    ScratchDir work;
    WriteBytes(work.file("4.80.efeed"), {1, 2, 3});
    std::string local;
    UpdateResult result = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local);
    ASSERT_EQ(result.status, UpdateStatus::Ok);
    EXPECT_EQ(local, "4.80.efeed");
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), Bytes(5000, 1)) << "binary, replacing the old file";

    // Listed, then gone before the download; and the bare ".efeed" of an empty selection.
    std::vector<std::string> versions;
    ASSERT_EQ(ListUpdates(server.login(), versions).status, UpdateStatus::Ok);
    fs::remove(server.root.path() + "/firmware/4.81.efeed");
    EXPECT_EQ(DownloadUpdate(server.login(), "4.81.efeed", work.path(), local).status, UpdateStatus::NoNewVersion);
    EXPECT_EQ(DownloadUpdate(server.login(), ".efeed", work.path(), local).status, UpdateStatus::NoNewVersion);
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

TEST(UpdateEngine, ACutTransferLeavesTheTargetAsItWas) {
    Server server({"4.80.efeed"}, {"--cut-after", "2500"});
    ScratchDir work;
    WriteBytes(work.file("4.80.efeed"), {7, 7, 7});
    std::string local;
    UpdateResult result = DownloadUpdate(server.login(), "4.80.efeed", work.path(), local);
    EXPECT_EQ(result.status, UpdateStatus::DownloadFailed);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1) << "no temporary left";
}

TEST(UpdateEngine, AHostileNameIsListedButNeverWritten) {
    Server server({}, {"--extra-name", "../../x.efeed", "--extra-name", "..efeed"});
    ScratchDir work;
    fs::create_directories(work.path() + "/a/b");
    std::vector<std::string> versions;
    ASSERT_EQ(ListUpdates(server.login(), versions).status, UpdateStatus::Ok);
    ASSERT_EQ(versions, (std::vector<std::string>{"../../x", "."}));
    std::string local;
    UpdateResult result = DownloadUpdate(server.login(), "../../x.efeed", work.path() + "/a/b", local);
    EXPECT_EQ(result.status, UpdateStatus::DownloadFailed);
    EXPECT_EQ(result.code, 23);
    // A plain name that is listed but not there is a failed transfer, written nowhere.
    result = DownloadUpdate(server.login(), "..efeed", work.path() + "/a/b", local);
    EXPECT_EQ(result.status, UpdateStatus::DownloadFailed);
    EXPECT_EQ(result.code, 78);
    EXPECT_FALSE(fs::exists(work.path() + "/x.efeed"));
    EXPECT_TRUE(fs::is_empty(work.path() + "/a/b"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_TRUE(IsPlainFileName("..efeed"));
}

TEST(UpdateEngine, AnFtpsServerGetsTlsWithAVerifiedCertificateAndThePasswordIsNeverTraced) {
    ScratchDir certs;
    const std::string pem = certs.file("server.pem");
    ASSERT_TRUE(test::MakeTestCertificate(pem));
    Server server({"4.80.efeed"}, {"--tls-cert", pem});
    UpdateLogin login = server.login();
    login.caFile = pem + ".crt";
    std::string trace;
    login.trace = [&](const std::string& line) { trace += line; };
    std::vector<std::string> versions;
    UpdateResult result = ListUpdates(login, versions);
    EXPECT_EQ(result.status, UpdateStatus::Ok);
    EXPECT_TRUE(result.tlsUsed);
    EXPECT_EQ(versions, std::vector<std::string>{"4.80"});
    ScratchDir work;
    std::string local;
    EXPECT_EQ(DownloadUpdate(login, "4.80.efeed", work.path(), local).status, UpdateStatus::Ok);
    EXPECT_EQ(ReadBytes(work.file("4.80.efeed")), Bytes(5000, 1));
    EXPECT_NE(trace.find("> AUTH "), std::string::npos);
    EXPECT_NE(trace.find("PASS ****"), std::string::npos);
    EXPECT_EQ(trace.find(kPassword), std::string::npos);

    // A certificate that does not verify ends the session: no fallback to plain FTP.
    UpdateLogin untrusted = server.login();
    EXPECT_EQ(ListUpdates(untrusted, versions).status, UpdateStatus::InternetWrong);
}

}  // namespace
}  // namespace vq
