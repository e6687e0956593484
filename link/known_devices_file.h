// Changing vq_devices from the program: entries are added, removed, moved and renamed, while
// every other line the user wrote (comments, blank lines, refused entries) stays where it was.
// Each change is one edit applied to the file as it is at that moment: under the file's lock it
// is read again, the edit is made to what is there now (a change made meanwhile by vqtool, an
// editor or another window stays), and it is written at once through a whole-file replacement.
// So two programs that edit the list queue, and none writes back a stale copy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/file_edit.h"
#include "base/file_problem.h"
#include "link/known_devices.h"

namespace vq {

enum class DevicesEdit {
    Ok,
    EmptyName,
    NameTooLong,     // more than kMaxDeviceName characters
    NameNotAllowed,  // "=", a leading "#" or a control character
    BadEndpoint,     // neither /dev/... nor tcp:HOST:PORT
    ListFull,        // kMaxKnownDevices entries already
    AlreadyListed,   // the same name in any letter case
    NoSuchEntry,
    CannotRead,      // the file is there but could not be read: it is left alone
    CannotWrite,     // read-only, its folder is, the disk is full, a link not the user's, or
                     // another program held the lock too long; nothing was changed
};

// The refusal in words, for logs and the command line (the windows use their language file).
const char* DevicesEditText(DevicesEdit result);

class KnownDevicesFile {
public:
    explicit KnownDevicesFile(std::string path = kKnownDevicesFile);

    // Reads the file again; a missing file is an empty list.
    void reload();
    const std::vector<KnownDevice>& devices() const { return list_.devices; }
    const std::vector<std::string>& logLines() const { return list_.logLines; }
    const std::string& path() const { return path_; }

    // Whether the file changed since it was last read here (by anyone, this object included
    // only before its own last edit): a window that shows the list reloads and shows it again.
    bool changedOnDisk() const { return StampOfFile(path_) != stamp_; }
    // The stamp of what devices() shows.
    const FileStamp& stamp() const { return stamp_; }

    // Checks a new entry against the list as last read, without changing anything.
    DevicesEdit check(const KnownDevice& device) const;

    // The edits. Each re-reads the file under its lock, makes the one change to what is there
    // now and writes it; devices() is then the file as written (or, when the edit was refused,
    // as it is now). Entries are found by name (exactly, else in any letter case).
    // Appends an entry after the last line.
    DevicesEdit add(const KnownDevice& device);
    DevicesEdit remove(const std::string& name);
    // Swaps the entry with the one before (step -1) or after (step +1); the lines between stay.
    // NoSuchEntry when it is gone, or already first (last).
    DevicesEdit move(const std::string& name, int step);
    // Gives the entry a new name, keeping its endpoint and its place.
    DevicesEdit rename(const std::string& name, const std::string& newName);
    // The same for the entry at `index` of devices() as last read: it is found again by its name,
    // so an entry moved or removed meanwhile from outside is never mistaken for another.
    DevicesEdit remove(std::size_t index);
    DevicesEdit move(std::size_t index, int step);

    // The errno of the last CannotRead or CannotWrite.
    int lastError() const { return lastError_; }
    // Its cause (the disk is full, read-only, a link not the user's, locked by another program):
    // FileProblemKey gives a window the key of its text, FileProblemText the English.
    FileProblem lastProblem() const { return lastProblem_; }
    std::string lastErrorText() const { return FileProblemText(lastProblem_, lastError_); }

private:
    // Parses `text` into what devices() shows.
    void load(const std::string& text);
    void unreadable(FileProblem problem, int error);
    // Runs one edit of the lines under the lock; `change` returns Ok after changing `lines`.
    template <typename Change>
    DevicesEdit edit(Change change);
    // The entry named `name` in devices(), exactly or in any letter case.
    std::optional<std::size_t> find(const std::string& name) const;
    DevicesEdit checkName(const std::string& name) const;

    std::string path_;
    std::vector<std::string> lines_;        // as written, without their "\n"
    std::vector<std::size_t> entryLines_;   // the line of each entry in devices()
    KnownDeviceList list_;
    bool readable_ = true;
    bool crlf_ = false;
    int lastError_ = 0;
    FileProblem lastProblem_ = FileProblem::None;
    FileStamp stamp_;
};

}  // namespace vq
