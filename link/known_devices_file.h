// Changing vq_devices from the program: entries are added, removed and moved, while every other
// line the user wrote (comments, blank lines, refused entries) stays where it was. Each change
// is written at once, through a whole-file replacement.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
    CannotWrite,     // read-only, or its folder is; nothing was changed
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

    // Checks a new entry against the list without changing anything.
    DevicesEdit check(const KnownDevice& device) const;
    // Appends an entry after the last line.
    DevicesEdit add(const KnownDevice& device);
    DevicesEdit remove(std::size_t index);
    // Swaps the entry with the one before (step -1) or after (step +1); the lines between stay.
    DevicesEdit move(std::size_t index, int step);
    // The errno of the last CannotRead or CannotWrite.
    int lastError() const { return lastError_; }

private:
    DevicesEdit save(const std::vector<std::string>& lines);

    std::string path_;
    std::vector<std::string> lines_;        // as written, without their "\n"
    std::vector<std::size_t> entryLines_;   // the line of each entry in devices()
    KnownDeviceList list_;
    bool readable_ = true;
    bool crlf_ = false;
    int lastError_ = 0;
};

}  // namespace vq
