// Whole-file replacement through a temporary file beside the target.
#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    if (fd_ >= 0) temporary_ = name.data();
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
    const mode_t mode = ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : newFileMode();
    const bool synced = ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        failed_ = true;
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace vq
