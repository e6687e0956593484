// One read-change-replace of a file the program edits in place (vq_devices, kryteria, the
// report's side files, window_place), under the file's lock from the constructor to the end:
//
//     FileEdit edit(path);
//     std::string text;
//     if (!edit.read(text, limit)) return edit.problem();
//     ...change text...
//     if (!edit.replace(text)) return edit.problem();
//
// What it opens is checked first. A symbolic link at the path is followed only when the link,
// every link after it and the file it ends at belong to the user running the program (the user's
// own link to a shared file: the edit goes to that file). Any other link is refused
// (ForeignLink), so that a link planted in a shared folder cannot make the program, above all the
// superuser, copy another user's file or write into it. The replacement keeps the replaced
// file's owner, group and mode; a file without any write permission is left alone (ReadOnly).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_lock.h"
#include "base/file_problem.h"

namespace vq {

// Where an edit of `path` goes: `path` itself, or the end of the user's own chain of links.
struct EditTarget {
    std::string path;  // the file read and replaced; empty when refused
    FileProblem problem = FileProblem::None;
    int error = 0;
};
EditTarget ResolveEditTarget(const std::string& path);

class FileEdit {
public:
    explicit FileEdit(const std::string& path, std::chrono::milliseconds wait = kFileLockWait);
    FileEdit(const FileEdit&) = delete;
    FileEdit& operator=(const FileEdit&) = delete;

    // False when the target was refused, the lock not taken, or a read or replace failed.
    bool ok() const { return problem_ == FileProblem::None; }
    FileProblem problem() const { return problem_; }
    int error() const { return error_; }
    // "PATH: the disk is full" and the like, naming the path the caller gave.
    std::string message() const { return FileProblemMessage(path_, problem_, error_); }
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }

    // The file's contents now (an absent file reads as empty, exists() false). False when it is
    // there but is no regular file, is longer than `limit` (TooLarge) or cannot be read.
    bool read(std::string& text, std::size_t limit);
    bool exists() const { return exists_; }
    // Replaces the file whole. False, with the old file as it was, when that failed.
    bool replace(std::string_view bytes);

private:
    bool fail(FileProblem problem, int error);

    std::string path_;
    std::string target_;
    std::unique_ptr<FileLock> lock_;
    FileProblem problem_ = FileProblem::None;
    int error_ = 0;
    bool exists_ = false;
};

// A cheap look at whether a file changed since it was last read: its inode, size and change
// times. A window keeps the stamp of what it shows and, when the file's stamp differs, reads the
// file again and shows that.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at `path` (followed through links); exists false when there is none.
FileStamp StampOfFile(const std::string& path);

}  // namespace vq
