// The update engine's parts that need no network: the login from the settings, the listing made
// versions, the download's temporary, check and final name, the messages. The FTP client itself
// (ftp/, with libcurl) is loaded on the first listing or download, so the program starts without
// libcurl and the libraries it brings.
#include "admin/update_engine.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "admin/update_ftp.h"

namespace vq {
namespace {

// lib/vq-service/modules/ beside the program's bin/ folder: the build tree keeps its programs one
// folder deep (app/, tools/, tests/) and the library in lib/vq-service/modules/ too. Never the
// working folder.
const UpdateFtp* LoadUpdateFtp() {
    // Loaded once, on the first call; the static's initialisation is thread-safe. A failure is
    // remembered as well, so later calls return null without another attempt until the program is
    // restarted. The library is never closed, because the returned table points into it.
    static const UpdateFtp* const ftp = []() -> const UpdateFtp* {
        std::error_code ec;
        // The link gives the path of the running program itself, independent of the working folder
        // and of how it was started.
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return nullptr;
        // Two steps up from the program: /opt/app/bin/program leads to
        // /opt/app/lib/vq-service/modules/.
        const std::filesystem::path library = program.parent_path().parent_path() / "lib" / "vq-service" / "modules" / kUpdateFtpLibrary;
        // RTLD_NOW resolves all functions at loading, so something missing shows here and not in
        // the middle of a transfer. RTLD_LOCAL keeps the library's symbols out of the lookup of
        // libraries loaded later.
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "vq-service: the FTP client cannot be loaded: %s\n", ::dlerror());
            return nullptr;
        }
        // The cast is not checked: the library's entry must have exactly this signature. A library
        // without the entry counts as not loaded.
        auto entry = reinterpret_cast<const UpdateFtp* (*)()>(::dlsym(handle, kUpdateFtpEntry));
        return entry ? entry() : nullptr;
    }();
    return ftp;
}

// libcurl's codes the engine gives itself.
constexpr int kFailedInit = 2;   // CURLE_FAILED_INIT: without its FTP client the program reaches no server
constexpr int kWriteError = 23;  // CURLE_WRITE_ERROR: the local file could not be written

}  // namespace

// Converts the settings to UTF-8 for the FTP client. `dir` is only the place to look for the
// certificate file; an empty one means the working folder.
UpdateLogin LoginFromSettings(const ServerSettings& settings, const std::string& dir) {
    UpdateLogin login;
    login.server = ToUtf8(settings.UpdateServer);
    login.user = ToUtf8(settings.UpdateUserName);
    login.password = ToUtf8(settings.UpdatePassword);
    login.directory = ToUtf8(settings.UpdateDirectory);
    const std::string ca = (dir.empty() ? std::string(".") : dir) + "/" + kUpdateCaFile;
    struct stat info {};
    // The path is passed on only if the file exists; otherwise caFile keeps its initial value.
    if (::stat(ca.c_str(), &info) == 0) login.caFile = ca;
    // Plain FTP needs exactly this setting; any other value leaves it off.
    login.allowPlainFtp = settings.UpdateTransport == kPlainFtpTransport;
    return login;
}


// Replaces the contents of `versions` with the names the server listed, newest first. The names
// are converted whatever the status is, so the caller has to look at the status before using them.
UpdateResult ListUpdates(const UpdateLogin& login, std::vector<std::string>& versions,
                         const TransferControl& control) {
    versions.clear();
    const UpdateFtp* ftp = LoadUpdateFtp();
    if (!ftp) return {UpdateStatus::DownloadFailed, kFailedInit, false, {}};
    std::vector<std::string> names;
    UpdateResult result = ftp->list(login, names, control);
    // Cuts at the last dot, so the dots inside a version stay: "4.8.1" followed by the extension
    // becomes "4.8.1". A name without a dot is kept whole.
    for (const std::string& name : names) versions.push_back(name.substr(0, name.rfind('.')));
    SortNewestFirst(versions);
    return result;
}

namespace {

// The user's file-creation mask, read without changing it (other threads may create files).
mode_t CurrentUmask() {
    // umask() can report the mask only by setting a new one, so it is read from the process status
    // instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "Umask:", a tab and "0022" the conversion starts after the 6 characters of the
        // label, skips the tab and reads octal 022.
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    // Used if the status has no such line; new files then get mode 0644.
    return 022;
}

// ".NAME.XXXXXX" for a firmware file NAME: the temporary of a download.
bool IsDownloadTemporary(const std::string& name) {
    const std::string ext = std::string(kFirmwareExtension) + ".";
    // The shortest match has the leading dot, the extension with its dot and the six characters
    // that mkstemp() filled in.
    if (name.size() < 1 + ext.size() + 6 || name[0] != '.') return false;
    const std::size_t suffix = name.size() - 6;
    // The extension and its dot must stand directly before the last six characters, so finished
    // firmware files and other hidden files do not match.
    if (name.compare(suffix - ext.size(), ext.size(), ext) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(suffix), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes the temporaries a killed download left in `folder`.
void RemoveStaleTemporaries(const std::string& folder) {
    // A folder that cannot be read is left as it is: the cleaning is no condition for the
    // download.
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (!IsDownloadTemporary(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat() looks at the entry itself, so a symbolic link is not a regular file here and
        // stays. Files of other users stay too.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
            ::unlink(path.c_str());
    }
    ::closedir(d);
}

}  // namespace

// Downloads into a temporary, checks it and only then gives it the final name, so a file of that
// name from before remains until a checked one replaces it. localName is set once the server has
// the file, even if a later step fails; success is told by the status alone.
UpdateResult DownloadUpdate(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                            std::string& localName, const ContainerKey& key, const TransferControl& control) {
    localName.clear();
    const UpdateFtp* ftp = LoadUpdateFtp();
    if (!ftp) return {UpdateStatus::DownloadFailed, kFailedInit, false, {}};
    const std::string folder = dir.empty() ? std::string(".") : dir;
    // The temporary beside the target, made once the server has named the file.
    std::string temp;
    // Called by the FTP client when it needs the local file. A null return means that none could
    // be made. Nothing here closes the returned file, so the client must have closed it before it
    // reports Ok: the check below reads it by name.
    auto open = [&]() -> std::FILE* {
        RemoveStaleTemporaries(folder);
        temp = folder + "/." + remoteName + ".XXXXXX";
        // mkstemp() writes the real name over the X characters, so `temp` then names the file to
        // be checked, renamed or removed. It creates the file for its owner only; the next step
        // widens that to the usual mode, such as 0666 & ~022 = 0644.
        const int fd = ::mkstemp(temp.data());
        std::FILE* file = nullptr;
        if (fd >= 0) {
            ::fchmod(fd, 0666 & ~CurrentUmask());
            file = ::fdopen(fd, "wb");
            // Only a successful fdopen() takes over the descriptor; after a failure it still has
            // to be closed here.
            if (!file) ::close(fd);
        }
        if (!file) {
            if (fd >= 0) ::unlink(temp.c_str());
            // An empty name tells the code after the transfer that there is no temporary to
            // remove.
            temp.clear();
        }
        return file;
    };
    bool found = false;
    UpdateResult result = ftp->download(login, remoteName, found, open, control);
    if (found) localName = remoteName;
    if (result.status != UpdateStatus::Ok) {
        // The name is empty if the client never asked for the file or if it could not be made.
        if (!temp.empty()) ::unlink(temp.c_str());
        return result;
    }
    // A server that announced no size may end a file early and call it complete: only a whole
    // container of this installation takes the final name.
    uint64_t textLength = 0;
    if (VerifyContainerFile(temp, key, textLength) != kContainerOk) {
        ::unlink(temp.c_str());
        result.status = UpdateStatus::Damaged;
        return result;
    }
    // Both names are in the same folder, so the rename is a single step that replaces an existing
    // file: the final name never stands for a half-written one.
    if (std::rename(temp.c_str(), (folder + "/" + localName).c_str()) != 0) {
        ::unlink(temp.c_str());
        result.status = UpdateStatus::DownloadFailed;
        result.code = kWriteError;
    }
    return result;
}

// Compares part by part between the dots and returns -1, 0 or 1. "4.10" against "4.9": 4 equals 4,
// then 10 - 9 is positive, so the result is 1; comparing as text would put "4.9" higher.
int CompareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // Without a further dot the part runs to the end of the string. Once one version is used
        // up, its part is empty while the other goes on.
        const std::size_t endA = std::min(a.find('.', i), a.size()), endB = std::min(b.find('.', j), b.size());
        const std::string partA = i < a.size() ? a.substr(i, endA - i) : std::string();
        const std::string partB = j < b.size() ? b.substr(j, endB - j) : std::string();
        auto numeric = [](const std::string& p) {
            // Nine digits at most, so that std::stoi and the subtraction stay within an int.
            // Longer parts, and those with other characters, are compared as text.
            return !p.empty() && p.size() <= 9 && std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); });
        };
        int order;
        // As numbers, "08" and "8" are equal. "8b" against "8" is compared as text and comes out
        // higher.
        if (numeric(partA) && numeric(partB)) order = std::stoi(partA) - std::stoi(partB);
        else if (partA.empty() != partB.empty()) order = partA.empty() ? -1 : 1;  // "4.8" < "4.8.1"
        else order = partA.compare(partB);
        if (order != 0) return order < 0 ? -1 : 1;
        i = endA + 1;
        j = endB + 1;
    }
    return 0;
}

// Versions that compare equal, such as "4.8" and "4.08", keep the order in which they were listed.
void SortNewestFirst(std::vector<std::string>& versions) {
    std::stable_sort(versions.begin(), versions.end(),
                     [](const std::string& a, const std::string& b) { return CompareVersions(a, b) > 0; });
}

// The English text for the log; UpdateMessage() is its counterpart for the user. The code is added
// only where the status alone leaves the cause open.
std::string UpdateResultText(const UpdateResult& result) {
    const std::string code = ", code " + std::to_string(result.code) + ".";
    switch (result.status) {
        case UpdateStatus::Ok: return "done";
        case UpdateStatus::Cancelled: return "cancelled";
        case UpdateStatus::InternetWrong: return "the update server cannot be reached or refused the login";
        case UpdateStatus::CertificateRefused: return "the update server's certificate was refused" + code;
        case UpdateStatus::NoDirectory: return "the update directory was not found";
        case UpdateStatus::NoNewVersion: return "no firmware file";
        case UpdateStatus::ListingTooLarge: return "the server's listing is too large";
        case UpdateStatus::Damaged:
            return "the downloaded file is damaged (no container of this installation); it was not kept";
        case UpdateStatus::DownloadFailed: return "the transfer failed" + code;
        case UpdateStatus::TlsRefused:
            return "the update server " + result.server +
                   " refused an encrypted connection; the password was not sent";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new status has no case.
    return "unknown update result";
}

// Sorts libcurl's result codes into the reasons that have their own wording. Everything else is
// Other, which is reported by its number.
UnreachableReason UnreachableReasonOf(const UpdateResult& result) {
    switch (result.code) {
        case 6: return UnreachableReason::UnknownHost;         // CURLE_COULDNT_RESOLVE_HOST
        case 7: return UnreachableReason::ConnectionRefused;   // CURLE_COULDNT_CONNECT
        case 28: return UnreachableReason::NoAnswer;           // CURLE_OPERATION_TIMEDOUT
        case 67: return UnreachableReason::LoginRefused;       // CURLE_LOGIN_DENIED
        default: return UnreachableReason::Other;
    }
}

std::string UnreachableReasonText(const UpdateResult& result) {
    switch (UnreachableReasonOf(result)) {
        case UnreachableReason::ConnectionRefused: return "connection refused";
        case UnreachableReason::UnknownHost: return "the name is not known";
        case UnreachableReason::NoAnswer: return "no answer in time";
        case UnreachableReason::LoginRefused: return "the login was refused";
        case UnreachableReason::Other: break;
    }
    return "error code " + std::to_string(result.code);
}

// Adds server and reason where the server was not reached: code 7 gives "the update server NAME
// cannot be reached: connection refused". Other results go to the overload without a server.
std::string UpdateResultText(const UpdateResult& result, const std::string& server) {
    if (result.status != UpdateStatus::InternetWrong) return UpdateResultText(result);
    return "the update server " + server + " cannot be reached: " + UnreachableReasonText(result);
}

// Builds the same sentence from the caption table. The reason is looked up first and then inserted
// as the second argument, converted to UTF-8 as WithArguments() is given its values in that form.
std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result, const std::string& server) {
    if (result.status != UpdateStatus::InternetWrong) return UpdateMessage(captions, result);
    std::u16string reason;
    switch (UnreachableReasonOf(result)) {
        case UnreachableReason::ConnectionRefused:
            reason = LookupCaption(captions, "Form10_Reason_Connection_Refused_Caption");
            break;
        case UnreachableReason::UnknownHost: reason = LookupCaption(captions, "Form10_Reason_Unknown_Host_Caption"); break;
        case UnreachableReason::NoAnswer: reason = LookupCaption(captions, "Form10_Reason_No_Answer_Caption"); break;
        case UnreachableReason::LoginRefused: reason = LookupCaption(captions, "Form10_Reason_Login_Refused_Caption"); break;
        case UnreachableReason::Other:
            reason = WithArguments(LookupCaption(captions, "Form10_Reason_Code_Caption"), {std::to_string(result.code)});
            break;
    }
    return WithArguments(LookupCaption(captions, "Form10_Server_Unreachable_Caption"), {server, ToUtf8(reason)});
}

// Done and cancelled give an empty text, so a caller should test for these two before showing a
// message, as the update dialog does.
std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result) {
    const std::u16string code = ToU16(std::to_string(result.code) + ".");
    switch (result.status) {
        case UpdateStatus::Ok:
        case UpdateStatus::Cancelled:
            return {};
        case UpdateStatus::InternetWrong:
            return LookupCaption(captions, "Form10_Internet_Wrong_Caption");
        case UpdateStatus::CertificateRefused:
            return LookupCaption(captions, "Form10_Certificate_Refused_Caption") + code;
        case UpdateStatus::NoDirectory:
            return LookupCaption(captions, "Form10_No_Directory_Caption");
        case UpdateStatus::NoNewVersion:
            return LookupCaption(captions, "Form4_No_New_Version_Caption");
        case UpdateStatus::ListingTooLarge:
            return LookupCaption(captions, "Form10_Listing_Too_Large_Caption");
        case UpdateStatus::Damaged:
            return LookupCaption(captions, "Form4_Damaged_Download_Caption");
        case UpdateStatus::TlsRefused:
            return WithArguments(LookupCaption(captions, "Form10_Tls_Refused_Caption"), {result.server});
        case UpdateStatus::DownloadFailed:
            break;
    }
    // A failed transfer ends here, as does a value outside the enumeration; the code follows the
    // caption directly, with its full stop.
    return LookupCaption(captions, "Form10_No_Download_Caption") + code;
}

}  // namespace vq
