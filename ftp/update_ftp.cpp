// The update server over FTP with libcurl: connect (TLS when the server offers it), log in, enter
// the update directory, list it by name, fetch one file in binary mode.
#include "admin/update_ftp.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One FTP session: the easy handle and what the server's replies told.
struct Session {
    const UpdateLogin& login;
    CURL* curl = nullptr;
    bool loggedIn = false;  // a 230 came
    bool tls = false;       // a 234 (AUTH TLS accepted) came
    std::string listing;
    std::FILE* file = nullptr;
    long written = 0;
    bool overCap = false;

    explicit Session(const UpdateLogin& l) : login(l) {}
    ~Session() {
        if (curl) curl_easy_cleanup(curl);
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
    if (s->listing.size() + n > static_cast<size_t>(kUpdateFileCap)) return 0;
    s->listing.append(data, n);
    return n;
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
    // Explicit FTPS when the server offers it; a certificate that does not verify ends the session.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.login.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.login.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kUpdateConnectTimeoutS);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kUpdateLowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kUpdateLowSpeedTimeS);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Reply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    if (s.login.trace) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, Debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }
    return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
    const CURLcode code = curl_easy_perform(s.curl);
    result.tlsUsed = s.tls;
    if (code != CURLE_OK) {
        if (!s.loggedIn) result.status = UpdateStatus::InternetWrong;
        else if (code == CURLE_REMOTE_ACCESS_DENIED) result.status = UpdateStatus::NoDirectory;
        else result.status = UpdateStatus::NoNewVersion;
        return result;
    }
    std::size_t start = 0;
    while (start < s.listing.size()) {
        std::size_t end = s.listing.find('\n', start);
        if (end == std::string::npos) end = s.listing.size();
        std::string name = s.listing.substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (EndsWith(name, kFirmwareExtension)) names.push_back(name);
        start = end + 1;
    }
    if (names.empty()) result.status = UpdateStatus::NoNewVersion;
    return result;
}


UpdateResult List(const UpdateLogin& login, std::vector<std::string>& versions) {
    versions.clear();
    Session session(login);
    std::vector<std::string> names;
    UpdateResult result = ListNames(session, names);
    for (const std::string& name : names) versions.push_back(name.substr(0, name.rfind('.')));
    return result;
}

UpdateResult Download(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                      std::string& localName) {
    localName.clear();
    Session s(login);
    std::vector<std::string> names;
    UpdateResult result = ListNames(s, names);
    if (result.status != UpdateStatus::Ok) return result;
    bool found = false;
    for (const std::string& name : names) found = found || name == remoteName;
    if (!found) {
        result.status = UpdateStatus::NoNewVersion;
        return result;
    }
    localName = remoteName;
    if (!IsPlainFileName(localName)) {
        result.status = UpdateStatus::DownloadFailed;
        result.code = CURLE_WRITE_ERROR;
        return result;
    }

    const std::string folder = dir.empty() ? std::string(".") : dir;
    const std::string target = folder + "/" + localName;
    std::string temp = folder + "/." + localName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0 || (s.file = ::fdopen(fd, "wb")) == nullptr) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        result.status = UpdateStatus::DownloadFailed;
        result.code = CURLE_WRITE_ERROR;
        return result;
    }
    // The same connection fetches the file, in binary mode.
    const std::string url = DirectoryUrl(s.curl, login) + Escape(s.curl, localName);
    curl_easy_setopt(s.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(s.curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(s.curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(s.curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kUpdateFileCap));
    curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
    CURLcode code = curl_easy_perform(s.curl);
    if (code == CURLE_WRITE_ERROR && s.overCap) code = CURLE_FILESIZE_EXCEEDED;
    const bool closed = std::fclose(s.file) == 0;
    s.file = nullptr;
    if (code == CURLE_OK && !closed) code = CURLE_WRITE_ERROR;
    if (code == CURLE_OK && std::rename(temp.c_str(), target.c_str()) != 0) code = CURLE_WRITE_ERROR;
    if (code != CURLE_OK) {
        ::unlink(temp.c_str());
        result.status = UpdateStatus::DownloadFailed;
        result.code = static_cast<int>(code);
    }
    return result;
}

const UpdateFtp kUpdateFtp{List, Download};

}  // namespace
}  // namespace vq

extern "C" __attribute__((visibility("default"))) const vq::UpdateFtp* vq_update_ftp() { return &vq::kUpdateFtp; }
