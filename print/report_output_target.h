// Where a report's file goes and, when it cannot go there, why: the checks made before a PDF is
// written over a path the user named, and the cause of a write that failed, in words that name
// the folder.
#pragma once

#include <string>

namespace vq {

enum class TargetCheck {
    Writable,       // a new file, or a regular file that may be replaced
    NoFolder,       // the folder does not exist
    NotAFolder,     // what names the folder is a file
    FolderReadOnly, // the folder may not be written
    ReadOnly,       // the file there is read-only: refused, never replaced
    NotAFile,       // a folder, FIFO or device stands there
    BrokenLink,     // a symbolic link to nothing
    ForeignLink,    // a symbolic link to a file of another owner
};

struct OutputTarget {
    std::string path;        // where the file is written: the link's target for a link
    std::string folder;      // the folder it is written in
    bool throughLink = false;  // `path` was reached through a symbolic link
    TargetCheck check = TargetCheck::Writable;
};

// A symbolic link to a regular file of the same owner is written through (its target is
// replaced, the link stays); any other link is refused.
OutputTarget CheckOutputTarget(const std::string& path);

// What went wrong, in English, naming the folder: "the folder /x does not exist".
std::string TargetCheckText(const OutputTarget& target);

// The cause of a write into `target` that failed, found after the fact: a folder gone or made
// read-only, a full disk, else the system's word for `error` (an errno, 0 when not known).
std::string WriteFailureText(const OutputTarget& target, int error);

}  // namespace vq
