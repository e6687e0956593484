// Replacing a file whole: the new contents go to a temporary file in the target's folder, which
// is renamed over the target only when complete. A failure leaves the old file as it was, a
// symbolic link at the target is replaced (its target is never written), and the replaced file's
// permissions, owner and group are kept (the owner where the program may give it: as the
// superuser).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vq {

class FileReplacement {
public:
    // Makes the temporary file; isOpen() tells whether that worked.
    explicit FileReplacement(std::string targetPath);
    // Removes the temporary file unless commit() succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Appends bytes; false (and every later write and the commit fail) when they were not written.
    bool write(const void* bytes, std::size_t length);
    // Flushes the temporary to disk, gives it the replaced file's mode (a new file's when there
    // was none) and renames it over the target. False when any of that failed.
    bool commit();
    // The errno of the failure (ENOSPC: the disk is full), 0 while nothing failed.
    int error() const { return error_; }
    const std::string& temporaryPath() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
    int error_ = 0;
};

// The temporaries of the replacement are ".vq-" and six letters or digits. Removes those in
// `folder` that are regular files of this user not changed for `age`: what a replacement killed
// midway (kill -9, a power cut) left behind. Called at start; returns how many went.
int RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age = std::chrono::seconds(60));

// Whether `name` (without a folder) has the temporaries' pattern.
bool IsReplacementTemporaryName(const std::string& name);

}  // namespace vq
