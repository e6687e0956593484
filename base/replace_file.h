// Replacing a file whole: the new contents go to a temporary file in the target's folder, which
// is renamed over the target only when complete. A failure leaves the old file as it was, a
// symbolic link at the target is replaced (its target is never written), and the replaced file's
// permissions are kept.
#pragma once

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

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace vq
