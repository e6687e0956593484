// Opening files only when they are regular files, without waiting on anything else.
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vq {

namespace {

// `fd` as a stream when it is a regular file, switched back to waiting reads and writes.
std::FILE* RegularStream(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path) {
    return RegularStream(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), "rb");
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::size_t limit) {
    bytes.clear();
    std::FILE* file = OpenRegularFile(path);
    if (file == nullptr) return false;
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0 && static_cast<uint64_t>(st.st_size) > limit) {
        // Too large by its size alone: refused before a byte is read.
        std::fclose(file);
        return false;
    }
    // The size the file has now in one read (a set of 500 results is a megabyte: read in small
    // chunks it costs a system call each); then whatever it grew by meanwhile, in chunks.
    if (st.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    uint8_t chunk[8192];
    std::size_t got;
    bool fits = true;
    while (!std::ferror(file) && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (got > limit - bytes.size()) {
            fits = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return fits && !failed;
}

std::FILE* CreateRegularFile(const std::string& path) {
    // Checked before it is emptied: O_TRUNC would act before fstat could look.
    std::FILE* file = RegularStream(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666), "wb");
    if (file != nullptr && ::ftruncate(::fileno(file), 0) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace vq
