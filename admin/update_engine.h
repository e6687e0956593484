// The update server over FTP (libcurl): the listing of the firmware files and the download of one,
// each in its own short connection, with every failure mapped onto the update dialog's messages.
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "container/container.h"
#include "lang/caption_table.h"

namespace vq {

inline constexpr char kFirmwareExtension[] = ".efeed";
// A firmware file is at most 64256 bytes; a transfer stops well above that.
inline constexpr long kUpdateFileCap = 1024 * 1024;
inline constexpr long kUpdateConnectTimeoutS = 10;
// The whole of a listing, and the whole of a download (its listing included): a 64 KB file at a
// modem's speed fits.
inline constexpr long kUpdateTimeLimitS = 120;
inline constexpr long kUpdateLowSpeedBytes = 1;   // below this many bytes a second ...
inline constexpr long kUpdateLowSpeedTimeS = 20;  // ... for this long, the transfer is aborted
// Trusted certificates for an update server that speaks TLS, beside the settings container; when
// the file is missing the system's store is used.
inline constexpr const char* kUpdateCaFile = "resources/update_ca.pem";

// The login of the update server, narrow (UTF-8). `server` may end in ":PORT" (default 21).
struct UpdateLogin {
    std::string server;
    std::string user;
    std::string password;
    std::string directory;
    std::string caFile;  // empty: the system's trusted certificates
    // The settings allow a login without TLS (their fifth line, kPlainFtpTransport). Otherwise a
    // server that is not on a loopback address gets the user name and password only over TLS.
    bool allowPlainFtp = false;
    // Sees the FTP dialogue (commands and replies), the password masked; for diagnostics.
    std::function<void(const std::string&)> trace;

    ~UpdateLogin() { WipeText(password); }
};

// The four settings as the update engine needs them; caFile is kUpdateCaFile below `dir` when
// that file exists.
UpdateLogin LoginFromSettings(const ServerSettings& settings, const std::string& dir = ".");

enum class UpdateStatus {
    Ok,
    InternetWrong,       // no connection, or the login refused; `code` says why
    CertificateRefused,  // the server's TLS certificate did not verify; `code` says why
    NoDirectory,         // the update directory cannot be entered
    NoNewVersion,        // the listing holds no firmware file, or not the one asked for
    ListingTooLarge,     // the listing is longer than kUpdateFileCap
    DownloadFailed,      // the listing or the transfer failed after the login; `code` says why
    Damaged,             // the file came whole but is no container of this installation
    Cancelled,           // stopped through the stop token
    TlsRefused,          // TLS is required and the server refused it: no user name or password was sent
};

struct UpdateResult {
    UpdateStatus status = UpdateStatus::Ok;
    // The libcurl result of what failed (CURLE_WRITE_ERROR, 23, when the local file could not be
    // written or the server's name is not a plain file name; CURLE_OPERATION_TIMEDOUT, 28, past
    // the time limit).
    int code = 0;
    bool tlsUsed = false;  // the control connection ran over TLS
    std::string server;    // TlsRefused: the server that refused it, as the settings name it
};

// Whether `server` ("HOST", "HOST:PORT", "[V6]:PORT") names the local machine by a loopback
// address written out (127.0.0.0/8, ::1) or as "localhost": the demo server. The name is judged
// as written, never resolved, so no name server can make a remote host look local.
// Inline: the FTP library (ftp/) uses it without linking the engine.
inline bool IsLoopbackServer(const std::string& server) {
    std::string host = server;
    if (!host.empty() && host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        host = host.substr(1, close - 1);
        return host == "::1" || host == "0:0:0:0:0:0:0:1";
    }
    if (const std::size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    std::string lower;
    for (unsigned char c : host) lower.push_back(static_cast<char>(std::tolower(c)));
    if (lower == "localhost" || lower == "localhost.") return true;
    // 127.a.b.c, four decimal parts of at most 3 digits, each at most 255.
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = lower.find('.', start);
        const std::string part = lower.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return false;
        if (std::stoi(part) > 255 || (parts == 0 && part != "127")) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}
// TLS is required unless the server is on a loopback address or the settings allow plain FTP.
inline bool UpdateTlsRequired(const UpdateLogin& login) {
    return !login.allowPlainFtp && !IsLoopbackServer(login.server);
}

// How a listing or a download may be held: a stop requested through `stop` ends it within about
// a second (Cancelled), and it never takes longer than `timeLimitS` in all (DownloadFailed, 28).
// `progress` sees the bytes received and the size the server announced (-1 while unknown); it is
// called on the thread that runs the transfer.
struct TransferControl {
    std::stop_token stop;
    long timeLimitS = kUpdateTimeLimitS;
    std::function<void(long received, long total)> progress;
};

// The versions of the "*.efeed" files, each name cut before its last ".", newest first
// (SortNewestFirst) whatever the server's order.
UpdateResult ListUpdates(const UpdateLogin& login, std::vector<std::string>& versions,
                         const TransferControl& control = {});

// Looks `remoteName` up in the directory and downloads it into `dir` under the name the server
// reports (`localName`), through a temporary file beside it that replaces an existing one only
// when the transfer is complete and the file verifies as a container of `key`; otherwise the
// temporary goes. Stale temporaries of a killed run (".NAME.XXXXXX" of a firmware file) are
// removed first. The file gets the user's normal mode (the umask).
UpdateResult DownloadUpdate(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                            std::string& localName, const ContainerKey& key, const TransferControl& control = {});

// Firmware versions compared part by part between the dots, numbers as numbers ("4.9" < "4.10"),
// other parts as text: negative, 0 or positive as `a` is older than, the same as or newer than `b`.
int CompareVersions(const std::string& a, const std::string& b);
// Newest first; versions that compare equal keep the server's order.
void SortNewestFirst(std::vector<std::string>& versions);

// A name the server reports, usable as a local file name: not empty, no separator, not "." or
// "..", no control characters.
inline bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

// The most firmware names one listing offers; a server listing more is cut there.
inline constexpr std::size_t kMaxUpdateNames = 256;

// A firmware name the update list may offer: a plain file name of printable ASCII ending in
// ".efeed", its version (the part before) not empty, not beginning with "." or a blank and not
// holding "..".
inline bool IsOfferedFirmwareName(const std::string& name) {
    const std::string_view extension = kFirmwareExtension;
    if (!IsPlainFileName(name) || name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string version = name.substr(0, name.size() - extension.size());
    if (version[0] == '.' || version[0] == ' ' || version.back() == ' ' || version.find("..") != std::string::npos)
        return false;
    for (unsigned char c : version) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// The firmware names of an NLST listing (lines ended by LF or CR LF), in its order: only names
// IsOfferedFirmwareName takes, each once (its first line), at most kMaxUpdateNames of them.
inline std::vector<std::string> FirmwareNamesOfListing(std::string_view listing) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start < listing.size() && names.size() < kMaxUpdateNames) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        std::string name(listing.substr(start, end - start));
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (IsOfferedFirmwareName(name) && seen.insert(name).second) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// What the result means, in plain English (logs and vqtool): the status in words, and the
// libcurl code where the status carries one ("the transfer failed, code 28.").
std::string UpdateResultText(const UpdateResult& result);

// The text of the message box for a failed listing or download ("Form10_No_Download_Caption"
// followed by the code and "."); empty for Ok and Cancelled.
std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result);

// Why a server could not be reached or refused the login (InternetWrong), from libcurl's code:
// connection refused (7), the name is not known (6), no answer in time (28), the login was
// refused (67), else the code.
enum class UnreachableReason { ConnectionRefused, UnknownHost, NoAnswer, LoginRefused, Other };
UnreachableReason UnreachableReasonOf(const UpdateResult& result);
// The same in words, in English (vqtool, logs): "connection refused", ..., "error code N".
std::string UnreachableReasonText(const UpdateResult& result);
// As UpdateResultText, naming the server tried (its "HOST[:PORT]" setting) when it cannot be
// reached: "the update server 127.0.0.1:2121 cannot be reached: connection refused".
std::string UpdateResultText(const UpdateResult& result, const std::string& server);
// As UpdateMessage, naming the server tried when it cannot be reached
// ("Form10_Server_Unreachable_Caption" with the server and the reason's own caption).
std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result, const std::string& server);

}  // namespace vq
