// The update engine's parts that need no network: the login from the settings, the names, the
// messages; the FTP client itself (ftp/, with libcurl) is loaded on the first listing or download,
// so the program starts without libcurl and the libraries it brings.
#include "admin/update_engine.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "admin/update_ftp.h"

namespace vq {
namespace {

// lib/vq-service/ beside the program's bin/ folder: the build tree keeps its programs one folder
// deep (app/, tools/, tests/) and the library in lib/vq-service/ too. Never the working folder.
const UpdateFtp* LoadUpdateFtp() {
    static const UpdateFtp* const ftp = []() -> const UpdateFtp* {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return nullptr;
        const std::filesystem::path library = program.parent_path().parent_path() / "lib" / "vq-service" / kUpdateFtpLibrary;
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "vq-service: the FTP client cannot be loaded: %s\n", ::dlerror());
            return nullptr;
        }
        auto entry = reinterpret_cast<const UpdateFtp* (*)()>(::dlsym(handle, kUpdateFtpEntry));
        return entry ? entry() : nullptr;
    }();
    return ftp;
}

// Without its FTP client the program cannot reach the server: the transfer failed to start.
constexpr int kFtpClientMissing = 2;  // libcurl's CURLE_FAILED_INIT

}  // namespace

UpdateLogin LoginFromSettings(const ServerSettings& settings, const std::string& dir) {
    UpdateLogin login;
    login.server = ToUtf8(settings.UpdateServer);
    login.user = ToUtf8(settings.UpdateUserName);
    login.password = ToUtf8(settings.UpdatePassword);
    login.directory = ToUtf8(settings.UpdateDirectory);
    const std::string ca = (dir.empty() ? std::string(".") : dir) + "/" + kUpdateCaFile;
    struct stat info {};
    if (::stat(ca.c_str(), &info) == 0) login.caFile = ca;
    return login;
}

UpdateResult ListUpdates(const UpdateLogin& login, std::vector<std::string>& versions) {
    versions.clear();
    const UpdateFtp* ftp = LoadUpdateFtp();
    if (!ftp) return {UpdateStatus::DownloadFailed, kFtpClientMissing, false};
    return ftp->list(login, versions);
}

UpdateResult DownloadUpdate(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                            std::string& localName) {
    localName.clear();
    const UpdateFtp* ftp = LoadUpdateFtp();
    if (!ftp) return {UpdateStatus::DownloadFailed, kFtpClientMissing, false};
    return ftp->download(login, remoteName, dir, localName);
}

std::u16string UpdateMessage(const CaptionTable& captions, const UpdateResult& result) {
    switch (result.status) {
        case UpdateStatus::Ok:
            return {};
        case UpdateStatus::InternetWrong:
            return LookupCaption(captions, "Form10_Internet_Wrong_Caption");
        case UpdateStatus::NoDirectory:
            return LookupCaption(captions, "Form10_No_Directory_Caption");
        case UpdateStatus::NoNewVersion:
            return LookupCaption(captions, "Form4_No_New_Version_Caption");
        case UpdateStatus::DownloadFailed:
            break;
    }
    return LookupCaption(captions, "Form10_No_Download_Caption") + ToU16(std::to_string(result.code) + ".");
}

}  // namespace vq
