// A lock for the read-change-replace of a file the program edits in place (vq_devices, kryteria,
// the report's side files, window_place): two programs that edit the same file queue, so neither
// writes back a copy read before the other's change. The lock is an advisory flock on a hidden
// lock file beside the target (".NAME.lock"), because the target itself is replaced by a rename
// and a lock on it would be lost with the old file. Lock files stay; they hold nothing.
#pragma once

#include <chrono>
#include <string>

#include "base/file_problem.h"

namespace vq {

inline constexpr std::chrono::milliseconds kFileLockWait{10000};

class FileLock {
public:
    // Waits at most `wait` for the lock of `target`; held() tells whether it was taken.
    explicit FileLock(const std::string& target, std::chrono::milliseconds wait = kFileLockWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Busy when another holder kept it past the wait; else why the lock file could not be used.
    FileProblem problem() const { return problem_; }
    int error() const { return error_; }
    const std::string& lockPath() const { return lockPath_; }

    // ".NAME.lock" in the folder of `target`.
    static std::string LockPathOf(const std::string& target);

private:
    std::string lockPath_;
    int fd_ = -1;
    FileProblem problem_ = FileProblem::None;
    int error_ = 0;
};

}  // namespace vq
