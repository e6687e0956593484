// Whole-file replacement through a temporary file beside the target.
#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vq {

namespace {

// The permissions a plain fopen would give a new file.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder part of a path, "." when it has none.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

FileReplacement::FileReplacement(std::string targetPath) : target_(std::move(targetPath)) {
    // A short name of its own, so that a target name of up to 255 characters still has room.
    std::string pattern = folderOf(target_) + "/.vq-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0)
        temporary_ = name.data();
    else
        error_ = errno;
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::write(const void* bytes, std::size_t length) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    while (!failed_ && fd_ >= 0 && length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            failed_ = true;
            break;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return fd_ >= 0 && !failed_;
}

bool FileReplacement::commit() {
    if (fd_ < 0 || failed_ || committed_) return false;
    // The mode of the regular file being replaced; a link or a new name gets a new file's mode.
    struct stat st {};
    const bool replacesFile = ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = replacesFile ? (st.st_mode & 07777) : newFileMode();
    // The owner and group too: the superuser editing a user's file leaves it the user's. An
    // owner the program may not give (a user replacing another's file in a shared folder) stays
    // the program's, and the group the folder gave it.
    if (replacesFile && ::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    bool synced = ::fchmod(fd_, mode) == 0;
    if (synced && ::fsync(fd_) != 0) synced = false;
    if (!synced) error_ = errno;
    const bool closed = ::close(fd_) == 0;
    if (synced && !closed) error_ = errno;
    fd_ = -1;
    if (!synced || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        if (error_ == 0) error_ = errno;
        failed_ = true;
        return false;
    }
    committed_ = true;
    return true;
}

bool IsReplacementTemporaryName(const std::string& name) {
    if (name.size() != 10 || name.compare(0, 4, ".vq-") != 0) return false;
    for (std::size_t i = 4; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

int RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsReplacementTemporaryName(name)) continue;
        struct stat st {};
        // lstat: a link of that name is not ours to judge by its target.
        if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < age.count())
            continue;
        if (::unlinkat(::dirfd(listing), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace vq
