// Advisory locks on lock files beside the files the program edits in place.
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace vq {

std::string FileLock::LockPathOf(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".lock";
}

FileLock::FileLock(const std::string& target, std::chrono::milliseconds wait) : lockPath_(LockPathOf(target)) {
    // Never through a link planted at the lock's name, and never waiting on a FIFO there.
    const int fd = ::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error_ = errno;
        problem_ = FileProblemOf(error_);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error_ = EINVAL;
        problem_ = FileProblem::NotRegular;
        return;
    }
    if (st.st_uid == ::geteuid()) {
        // Readable for every user of the folder (flock needs only a read open), whatever the
        // umask; one the superuser made belongs to the folder's owner, who edits there next.
        if ((st.st_mode & 0444) != 0444) ::fchmod(fd, (st.st_mode & 07777) | 0444);
        struct stat folder {};
        const std::size_t slash = lockPath_.find_last_of('/');
        const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : lockPath_.substr(0, slash));
        if (::geteuid() == 0 && ::stat(folderPath.c_str(), &folder) == 0 && folder.st_uid != 0)
            (void)::fchown(fd, folder.st_uid, folder.st_gid);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        const int failure = errno;
        if (failure == EINTR) continue;
        if (failure != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            error_ = failure;
            problem_ = failure == EWOULDBLOCK ? FileProblem::Busy : FileProblemOf(failure);
            return;
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace vq
