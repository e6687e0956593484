// Checking a report's output path and saying why a write failed.
#include "print/report_output_target.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vq {

namespace {

// Settles which file a report is written to and whether that may happen, and words a refusal or a
// failed write. CheckOutputTarget looks at the path itself, resolves a link it accepts and ends
// with the folder check; TargetCheckText turns its result into a sentence, and WriteFailureText
// repeats the folder check once a write has failed. Nothing is kept between calls, so a result
// holds only for the moment it was made.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder's own state, for a file that may be created in it.
TargetCheck CheckFolder(const std::string& folder) {
    struct stat st {};
    // ENOTDIR means that a part of the path above the folder is a file; other errors of stat count
    // as a missing folder.
    if (::stat(folder.c_str(), &st) != 0) return errno == ENOTDIR ? TargetCheck::NotAFolder : TargetCheck::NoFolder;
    if (!S_ISDIR(st.st_mode)) return TargetCheck::NotAFolder;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return TargetCheck::FolderReadOnly;
    return TargetCheck::Writable;
}

}  // namespace

OutputTarget CheckOutputTarget(const std::string& path) {
    OutputTarget target;
    target.path = path;
    target.folder = FolderOf(path);
    struct stat st {};
    // lstat looks at the link itself, so a link to nothing is refused below instead of passing for
    // a new file. When it fails, only the folder decides.
    if (::lstat(path.c_str(), &st) != 0) {
        target.check = CheckFolder(target.folder);
        return target;
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        char resolved[PATH_MAX];
        if (::stat(path.c_str(), &to) != 0 || !::realpath(path.c_str(), resolved)) {
            target.check = TargetCheck::BrokenLink;
            return target;
        }
        if (!S_ISREG(to.st_mode)) {
            target.check = TargetCheck::NotAFile;
            return target;
        }
        // Both the link and the file it leads to must belong to the effective user.
        if (to.st_uid != st.st_uid || to.st_uid != ::geteuid()) {
            target.check = TargetCheck::ForeignLink;
            return target;
        }
        // The checks below now judge the place where the file really lies.
        target.path = resolved;
        target.folder = FolderOf(target.path);
        target.throughLink = true;
        st = to;
    } else if (!S_ISREG(st.st_mode)) {
        target.check = TargetCheck::NotAFile;
        return target;
    }
    if (::access(target.path.c_str(), W_OK) != 0) {
        target.check = TargetCheck::ReadOnly;
        return target;
    }
    target.check = CheckFolder(target.folder);
    return target;
}

std::string TargetCheckText(const OutputTarget& t) {
    switch (t.check) {
    case TargetCheck::Writable: return {};
    case TargetCheck::NoFolder: return "the folder " + t.folder + " does not exist";
    case TargetCheck::NotAFolder: return t.folder + " is not a folder";
    case TargetCheck::FolderReadOnly: return "the folder " + t.folder + " is read-only";
    case TargetCheck::ReadOnly: return t.path + " is read-only and is not replaced (in " + t.folder + ")";
    case TargetCheck::NotAFile: return t.path + " is not a regular file (a folder, FIFO or device)";
    case TargetCheck::BrokenLink: return t.path + " is a symbolic link to nothing; it is not followed";
    case TargetCheck::ForeignLink: return t.path + " is a symbolic link to a file of another owner; it is not followed";
    }
    return {};
}

std::string WriteFailureText(const OutputTarget& t, int error) {
    // Comes first, since the folder may have changed after the check; the copy keeps the caller's
    // target as it was.
    if (const TargetCheck now = CheckFolder(t.folder); now != TargetCheck::Writable) {
        OutputTarget again = t;
        again.check = now;
        return TargetCheckText(again);
    }
    struct statvfs fs {};
    // No blocks left for ordinary users counts as a full disk whatever `error` says, also when it
    // is 0.
    if (error == ENOSPC || (::statvfs(t.folder.c_str(), &fs) == 0 && fs.f_bavail == 0))
        return "the disk is full (folder " + t.folder + ")";
    if (error == EDQUOT) return "the disk quota is used up (folder " + t.folder + ")";
    return "cannot be written in the folder " + t.folder + (error ? std::string(": ") + std::strerror(error) : std::string());
}

}  // namespace vq
