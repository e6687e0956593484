// The update server over FTP with libcurl: connect (TLS required but for the demo server on
// loopback, or where the settings allow plain FTP), log in, enter
// the update directory, list it by name, fetch one file in binary mode.
#include "admin/update_ftp.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vq {
namespace {

constexpr long kResponseTimeoutS = 20;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name with an optional ":PORT", nothing that would change what the URL means.
bool PlainServer(const std::string& server) {
    if (server.empty()) return false;
    for (unsigned char c : server) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#') return false;
    }
    return true;
}

std::string Escape(CURL* curl, const std::string& part) {
    char* escaped = curl_easy_escape(curl, part.data(), static_cast<int>(part.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// "ftp://server/dir/" with every path segment escaped; a leading "/" makes the directory absolute.
std::string DirectoryUrl(CURL* curl, const UpdateLogin& login) {
    std::string url = "ftp://" + login.server + "/";
    const std::string& dir = login.directory;
    if (!dir.empty() && dir[0] == '/') url += "%2F";
    std::size_t start = 0;
    while (start <= dir.size()) {
        std::size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        if (end > start) url += Escape(curl, dir.substr(start, end - start)) + "/";
        start = end + 1;
    }
    return url;
}

using SteadyClock = std::chrono::steady_clock;

// One FTP session: the easy handle, what the server's replies told, and its time limit.
struct Session {
    const UpdateLogin& login;
    const TransferControl& control;
    SteadyClock::time_point deadline;
    CURL* curl = nullptr;
    bool loggedIn = false;  // a 230 came
    bool tls = false;       // a 234 (AUTH TLS accepted) came
    bool cancelled = false; // the stop token ended the transfer
    bool listingOverCap = false;
    std::string listing;
    std::FILE* file = nullptr;
    long written = 0;
    bool overCap = false;
    bool reportProgress = false;  // the download's bytes go to control.progress

    Session(const UpdateLogin& l, const TransferControl& c)
        : login(l), control(c), deadline(SteadyClock::now() + std::chrono::seconds(std::max(1L, c.timeLimitS))) {}
    ~Session() {
        if (curl) curl_easy_cleanup(curl);
    }
    // What is left of the time limit, at least 1 ms (0 would mean no limit to libcurl).
    long remainingMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        return std::max<long>(1, static_cast<long>(left));
    }
};

std::string Masked(const UpdateLogin& login, std::string line) {
    if (line.rfind("PASS ", 0) == 0) return "PASS ****\r\n";
    if (!login.password.empty()) {
        for (std::size_t at; (at = line.find(login.password)) != std::string::npos;)
            line.replace(at, login.password.size(), "****");
    }
    return line;
}

int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* s = static_cast<Session*>(user);
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
        const char* mark = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
        s->login.trace(mark + Masked(s->login, std::string(data, size)));
    }
    return 0;
}

size_t Reply(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Session*>(user);
    const std::string line(data, size * count);
    if (line.rfind("230", 0) == 0) s->loggedIn = true;
    if (line.rfind("234", 0) == 0) s->tls = true;
    return size * count;
}

size_t CollectListing(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Session*>(user);
    const size_t n = size * count;
    if (s->listing.size() + n > static_cast<size_t>(kUpdateFileCap)) {
        s->listingOverCap = true;
        return 0;
    }
    s->listing.append(data, n);
    return n;
}

// Called by libcurl about once a second and whenever bytes come: a requested stop aborts.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* s = static_cast<Session*>(user);
    if (s->control.stop.stop_requested()) {
        s->cancelled = true;
        return 1;
    }
    if (s->reportProgress && s->control.progress)
        s->control.progress(static_cast<long>(now), total > 0 ? static_cast<long>(total) : -1L);
    return 0;
}

// Runs the transfer set up on the session's handle within what is left of its time limit.
CURLcode Perform(Session& s) {
    curl_easy_setopt(s.curl, CURLOPT_TIMEOUT_MS, s.remainingMs());
    if (s.control.stop.stop_requested()) {
        s.cancelled = true;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    return curl_easy_perform(s.curl);
}

bool CertificateFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// The status of a listing or a transfer that ended with `code` (not CURLE_OK).
UpdateResult Failure(const Session& s, CURLcode code) {
    UpdateResult result;
    result.code = static_cast<int>(code);
    result.tlsUsed = s.tls;
    if (s.cancelled) result.status = UpdateStatus::Cancelled;
    else if (code == CURLE_USE_SSL_FAILED) {
        result.status = UpdateStatus::TlsRefused;
        result.server = s.login.server;
    } else if (CertificateFailure(code)) result.status = UpdateStatus::CertificateRefused;
    else if (!s.loggedIn) result.status = UpdateStatus::InternetWrong;
    else if (code == CURLE_REMOTE_ACCESS_DENIED) result.status = UpdateStatus::NoDirectory;
    else if (s.listingOverCap) result.status = UpdateStatus::ListingTooLarge;
    else result.status = UpdateStatus::DownloadFailed;
    return result;
}

size_t WriteFile(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Session*>(user);
    const size_t n = size * count;
    if (s->written + static_cast<long>(n) > kUpdateFileCap) {
        s->overCap = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, s->file) != n) return 0;
    s->written += static_cast<long>(n);
    return n;
}

bool Open(Session& s) {
    GlobalInit();
    s.curl = curl_easy_init();
    if (!s.curl || !PlainServer(s.login.server)) return false;
    CURL* c = s.curl;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERNAME, s.login.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, s.login.password.c_str());
    // Explicit FTPS, required unless the server is the local demo server or the settings allow
    // plain FTP: a server that refuses "AUTH TLS" then never sees USER or PASS. A certificate
    // that does not verify ends the session.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(UpdateTlsRequired(s.login) ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.login.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.login.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kUpdateConnectTimeoutS);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kUpdateLowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kUpdateLowSpeedTimeS);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Reply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
    if (s.login.trace) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, Debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }
    return true;
}

// Logs in, enters the directory and lists its names (NLST). Every failure maps onto a status.
UpdateResult ListNames(Session& s, std::vector<std::string>& names) {
    UpdateResult result;
    if (!Open(s)) {
        result.status = UpdateStatus::InternetWrong;
        return result;
    }
    const std::string url = DirectoryUrl(s.curl, s.login);
    curl_easy_setopt(s.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(s.curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, CollectListing);
    curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
    const CURLcode code = Perform(s);
    result.tlsUsed = s.tls;
    // A failure after the login is reported as what it is, never as an empty listing; only a
    // server that says the directory has no such files counts as no new version.
    if (code == CURLE_REMOTE_FILE_NOT_FOUND && s.loggedIn && !s.cancelled) {
        result.status = UpdateStatus::NoNewVersion;
        return result;
    }
    if (code != CURLE_OK) return Failure(s, code);
    names = FirmwareNamesOfListing(s.listing);
    if (names.empty()) result.status = UpdateStatus::NoNewVersion;
    return result;
}

// The directory's firmware names, in the server's order.
UpdateResult List(const UpdateLogin& login, std::vector<std::string>& names, const TransferControl& control) {
    Session session(login, control);
    return ListNames(session, names);
}

UpdateResult Download(const UpdateLogin& login, const std::string& remoteName, bool& found,
                      const std::function<std::FILE*()>& open, const TransferControl& control) {
    Session s(login, control);
    std::vector<std::string> names;
    UpdateResult result = ListNames(s, names);
    found = false;
    if (result.status != UpdateStatus::Ok) return result;
    for (const std::string& name : names) found = found || name == remoteName;
    if (!found) {
        result.status = UpdateStatus::NoNewVersion;
        return result;
    }
    if (!IsPlainFileName(remoteName) || (s.file = open()) == nullptr) {
        result.status = UpdateStatus::DownloadFailed;
        result.code = CURLE_WRITE_ERROR;
        return result;
    }
    // The same connection fetches the file, in binary mode.
    const std::string url = DirectoryUrl(s.curl, login) + Escape(s.curl, remoteName);
    curl_easy_setopt(s.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(s.curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(s.curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(s.curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kUpdateFileCap));
    curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
    s.reportProgress = true;
    CURLcode code = Perform(s);
    if (code == CURLE_WRITE_ERROR && s.overCap) code = CURLE_FILESIZE_EXCEEDED;
    const bool closed = std::fclose(s.file) == 0;
    s.file = nullptr;
    if (code == CURLE_OK && !closed) code = CURLE_WRITE_ERROR;
    return code == CURLE_OK ? result : Failure(s, code);
}

const UpdateFtp kUpdateFtp{List, Download};

}  // namespace
}  // namespace vq

extern "C" __attribute__((visibility("default"))) const vq::UpdateFtp* vq_update_ftp() { return &vq::kUpdateFtp; }
