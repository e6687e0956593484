// The update server over FTP (libcurl): the listing of the firmware files and the download of one,
// each in its own short connection, with every failure mapped onto the update dialog's messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "container/container.h"
#include "lang/caption_table.h"

namespace vq {

inline constexpr char kFirmwareExtension[] = ".efeed";
// A firmware file is at most 64256 bytes; a transfer stops well above that.
inline constexpr long kUpdateFileCap = 1024 * 1024;
inline constexpr long kUpdateConnectTimeoutS = 10;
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
    // Sees the FTP dialogue (commands and replies), the password masked; for diagnostics.
    std::function<void(const std::string&)> trace;

    ~UpdateLogin() { WipeText(password); }
};

// The four settings as the update engine needs them; caFile is kUpdateCaFile below `dir` when
// that file exists.
UpdateLogin LoginFromSettings(const ServerSettings& settings, const std::string& dir = ".");

enum class UpdateStatus {
    Ok,
    InternetWrong,  // no connection, TLS refused, or the login refused
    NoDirectory,    // the update directory cannot be entered
    NoNewVersion,   // no matching file
    DownloadFailed, // the transfer failed; `code` says why
};

struct UpdateResult {
    UpdateStatus status = UpdateStatus::Ok;
    // For DownloadFailed: the libcurl result of the failed transfer (CURLE_WRITE_ERROR, 23, when
    // the local file could not be written or the server's name is not a plain file name).
    int code = 0;
    bool tlsUsed = false;  // the control connection ran over TLS
};

// The versions of the "*.efeed" files, in the server's order, each name cut before its last ".".
UpdateResult ListUpdates(const UpdateLogin& login, std::vector<std::string>& versions);

// Looks `remoteName` up in the directory and downloads it into `dir` under the name the server
// reports (`localName`), through a temporary file that replaces an existing one only when the
// transfer is complete.
UpdateResult DownloadUpdate(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                            std::string& localName);

// A name the server reports, usable as a local file name: not empty, no separator, not "." or
// "..", no control characters.
inline bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

// The text of the message box for a failed listing or download ("Form10_No_Download_Caption"
// followed by the code and ".").
std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result);

}  // namespace vq
