// The update engine's FTP client: a shared library of its own (ftp/, with libcurl) that the engine
// loads on the first listing or download, so that starting the program loads neither.
#pragma once

#include <string>
#include <vector>

#include "admin/update_engine.h"

namespace vq {

// What the library gives: the listing and the download, as ListUpdates and DownloadUpdate.
struct UpdateFtp {
    UpdateResult (*list)(const UpdateLogin& login, std::vector<std::string>& names);
    UpdateResult (*download)(const UpdateLogin& login, const std::string& remoteName, const std::string& dir,
                             std::string& localName);
};

inline constexpr char kUpdateFtpLibrary[] = "libvq_update_ftp.so";
// extern "C" const UpdateFtp* vq_update_ftp(): the library's one exported function.
inline constexpr char kUpdateFtpEntry[] = "vq_update_ftp";

}  // namespace vq
