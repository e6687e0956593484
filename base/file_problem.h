// Why a file could not be read or written, in words a user can act on: "the disk is full" rather
// than "cannot be written", "it is a folder" rather than "Input/output error".
#pragma once

#include <string>

namespace vq {

enum class FileProblem {
    None,
    DiskFull,        // ENOSPC, EDQUOT
    Folder,          // a folder stands where a file belongs
    TooLarge,        // larger than the format allows
    NotRegular,      // a FIFO, a device or a socket stands there
    ReadOnly,        // no write permission, or a read-only file system
    NoAccess,        // permission denied
    Missing,         // no such file or folder
    Busy,            // another program (or another VQ-SERVICE) kept it locked too long
    ForeignLink,     // a symbolic link not owned by the user, or to a file not owned by the user
    Other,           // anything else: the system's own words (strerror) say it
};

// The problem an errno stands for (0 gives None, an unknown one Other).
FileProblem FileProblemOf(int error);

// What the problem means, in English, for the command line and logs ("the disk is full"); Other
// gives strerror(error).
std::string FileProblemText(FileProblem problem, int error = 0);

// The key of the same sentence in the language files, for the windows; nullptr for None and
// Other (a window shows strerror then).
const char* FileProblemKey(FileProblem problem);

// "PATH: TEXT", the message vqtool prints.
std::string FileProblemMessage(const std::string& path, FileProblem problem, int error = 0);

}  // namespace vq
