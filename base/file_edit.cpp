// Locked, checked read-change-replace of a file.
#include "base/file_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "base/replace_file.h"

namespace vq {

namespace {

// The loop below runs for hops 0 to 8, so up to eight links can be followed and the ninth path
// must be something other than a link. A cycle of links uses up the hops and ends as ELOOP.
constexpr int kMaxLinkHops = 8;

// Keeps the slash, so a link's name can be appended directly: "/data/a" gives "/data/", and a bare
// "a" gives an empty string, which leaves the result relative to the working directory.
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

}  // namespace

EditTarget ResolveEditTarget(const std::string& path) {
    std::string at = path;
    const uid_t user = ::geteuid();
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT) return {at};  // a new file (or the missing end of the user's own link)
            return {{}, FileProblemOf(errno), errno};
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != user) return {{}, FileProblem::ForeignLink, ELOOP};
            std::vector<char> to(PATH_MAX + 1);
            const ssize_t n = ::readlink(at.c_str(), to.data(), PATH_MAX);
            if (n <= 0) return {{}, FileProblemOf(errno), errno};
            // readlink writes no terminating zero, so the length comes from its return value.
            const std::string next(to.data(), static_cast<std::size_t>(n));
            // A relative link counts from the folder it lies in: "/data/a" pointing to "b" leads
            // to "/data/b".
            at = next[0] == '/' ? next : folderPart(at) + next;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return {{}, FileProblem::Folder, EISDIR};
        if (!S_ISREG(st.st_mode)) return {{}, FileProblem::NotRegular, EINVAL};
        // At hop 0 the caller named the file directly, and its owner doesn't matter here; only a
        // file reached through a link must be the user's.
        if (hop > 0 && st.st_uid != user) return {{}, FileProblem::ForeignLink, ELOOP};
        return {at};
    }
    return {{}, FileProblem::Other, ELOOP};
}

FileEdit::FileEdit(const std::string& path, std::chrono::milliseconds wait) : path_(path) {
    EditTarget target = ResolveEditTarget(path);
    if (target.path.empty()) {
        fail(target.problem, target.error);
        return;
    }
    target_ = std::move(target.path);
    // The lock is taken on the resolved target, so an edit through a link and one by the direct
    // path contend for the same lock.
    lock_ = std::make_unique<FileLock>(target_, wait);
    if (!lock_->held()) fail(lock_->problem(), lock_->error());
}

// Returns false so that callers can return its result. Nothing resets the problem: after a failed
// read, replace() refuses too, and a partly read text cannot overwrite the file.
bool FileEdit::fail(FileProblem problem, int error) {
    problem_ = problem;
    error_ = error;
    return false;
}

bool FileEdit::read(std::string& text, std::size_t limit) {
    text.clear();
    exists_ = false;
    if (!ok()) return false;
    // O_NOFOLLOW: a link put there since the target was checked is not read through.
    const int fd = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        if (errno == ELOOP) return fail(FileProblem::ForeignLink, ELOOP);
        return fail(FileProblemOf(errno), errno);
    }
    exists_ = true;
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file tested is the one read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail(FileProblemOf(why), why);
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return fail(FileProblem::TooLarge, EFBIG);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            return fail(FileProblemOf(why), why);
        }
        if (n == 0) break;
        // The file may have grown since fstat. The text never exceeds the limit, so the
        // subtraction cannot wrap: with a limit of 10000 and 8192 bytes read, a chunk of 1809 is
        // refused.
        if (static_cast<std::size_t>(n) > limit - text.size()) {
            ::close(fd);
            return fail(FileProblem::TooLarge, EFBIG);
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool FileEdit::replace(std::string_view bytes) {
    if (!ok()) return false;
    // The replacement renames over the file, which a read-only file would not stop. A file
    // without any write permission is the user's "leave it alone", also to the superuser.
    struct stat st {};
    // When lstat fails, as for a file not there yet, the checks are skipped and the replacement is
    // tried.
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return fail(FileProblem::ForeignLink, ELOOP);
        if ((st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)
            return fail(FileProblem::ReadOnly, EACCES);
    }
    FileReplacement file(target_);
    if (!file.isOpen() || !file.write(bytes.data(), bytes.size()) || !file.commit()) {
        // A failure that left no error number is reported as EIO.
        const int why = file.error() != 0 ? file.error() : EIO;
        return fail(FileProblemOf(why), why);
    }
    exists_ = true;
    return true;
}

FileStamp StampOfFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // The values follow the order of FileStamp's fields; several share a type, so a swap would
    // still compile.
    return {true,
            static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec),
            static_cast<long long>(st.st_ctim.tv_sec),
            static_cast<long long>(st.st_ctim.tv_nsec)};
}

}  // namespace vq
