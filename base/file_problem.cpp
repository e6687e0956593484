// Causes of file failures as the user reads them.
#include "base/file_problem.h"

#include <cerrno>
#include <cstring>

namespace vq {

// Sorts errno values into a small set of causes and words each cause twice, as an English sentence
// and as a key. Several errno values can share one cause, so the number is lost in the sorting.
// Callers therefore keep it beside the cause, as FileLock does, because the text for Other is
// built from it.
FileProblem FileProblemOf(int error) {
    switch (error) {
        case 0: return FileProblem::None;
        case ENOSPC:
        case EDQUOT: return FileProblem::DiskFull;
        case EISDIR: return FileProblem::Folder;
        case EFBIG: return FileProblem::TooLarge;
        case EROFS: return FileProblem::ReadOnly;
        case EACCES:
        case EPERM: return FileProblem::NoAccess;
        case ENOENT: return FileProblem::Missing;
        // The errno of a non-blocking flock while another holder has the lock. On Linux EAGAIN has
        // the same value and so gives Busy too.
        case EWOULDBLOCK: return FileProblem::Busy;
        // What open with O_NOFOLLOW reports when the name is a symbolic link, as in FileLock.
        case ELOOP: return FileProblem::ForeignLink;
        // ENXIO comes from opening a FIFO for non-blocking writing while nobody reads it; EINVAL
        // is also what RegularStream sets for a file that is not regular.
        case ENXIO:
        case ENODEV:
        case EINVAL: return FileProblem::NotRegular;
        default: return FileProblem::Other;
    }
}

std::string FileProblemText(FileProblem problem, int error) {
    switch (problem) {
        case FileProblem::None: return "no problem";
        case FileProblem::DiskFull: return "the disk is full";
        case FileProblem::Folder: return "it is a folder, not a file";
        case FileProblem::TooLarge: return "the file is too large to be one of the program's files";
        case FileProblem::NotRegular: return "it is not a regular file (a FIFO, a device or a socket)";
        case FileProblem::ReadOnly: return "it is read-only";
        case FileProblem::NoAccess: return "permission denied";
        case FileProblem::Missing: return "there is no such file";
        case FileProblem::Busy: return "another program keeps it locked; try again";
        case FileProblem::ForeignLink:
            return "it is a symbolic link that is not yours or leads to a file that is not yours, so it is not used";
        case FileProblem::Other: break;
    }
    // Only Other gets here. With error 0 strerror would describe success, so a fixed phrase stands
    // in.
    return error != 0 ? std::strerror(error) : "input/output error";
}

// The keys are string literals, so the caller frees nothing, but it must test for nullptr before
// making a std::string of the result.
const char* FileProblemKey(FileProblem problem) {
    switch (problem) {
        case FileProblem::DiskFull: return "File_Problem_Disk_Full";
        case FileProblem::Folder: return "File_Problem_Folder";
        case FileProblem::TooLarge: return "File_Problem_Too_Large";
        case FileProblem::NotRegular: return "File_Problem_Not_Regular";
        case FileProblem::ReadOnly: return "File_Problem_Read_Only";
        case FileProblem::NoAccess: return "File_Problem_No_Access";
        case FileProblem::Missing: return "File_Problem_Missing";
        case FileProblem::Busy: return "File_Problem_Busy";
        case FileProblem::ForeignLink: return "File_Problem_Foreign_Link";
        case FileProblem::None:
        case FileProblem::Other: break;
    }
    return nullptr;
}

std::string FileProblemMessage(const std::string& path, FileProblem problem, int error) {
    return path + ": " + FileProblemText(problem, error);
}

}  // namespace vq
