// The update engine's FTP client: a shared library of its own (ftp/, with libcurl) that the engine
// loads on the first listing or download, so that starting the program loads neither.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "admin/update_engine.h"

namespace vq {

// What the library gives. `list`: the directory's firmware names in the server's order.
// `download`: in one session, the directory listed, `remoteName` looked up (`found`) and, when
// it is a plain file name, fetched into the file `open` makes (null: not written); the library
// closes that file. The engine does the rest: versions, the temporary, the check, the name.
struct UpdateFtp {
    UpdateResult (*list)(const UpdateLogin& login, std::vector<std::string>& names, const TransferControl& control);
    UpdateResult (*download)(const UpdateLogin& login, const std::string& remoteName, bool& found,
                             const std::function<std::FILE*()>& open, const TransferControl& control);
};

inline constexpr char kUpdateFtpLibrary[] = "libvq_update_ftp.so";
// extern "C" const UpdateFtp* vq_update_ftp(): the library's one exported function.
inline constexpr char kUpdateFtpEntry[] = "vq_update_ftp";

}  // namespace vq
