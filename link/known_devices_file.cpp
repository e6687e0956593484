// Editing vq_devices line by line; the list itself is read by the same parser the link uses.
#include "link/known_devices_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/regular_file.h"
#include "base/replace_file.h"

namespace vq {

// Edits the device list while leaving the file's other lines alone. reload builds two views of the
// file, its raw lines and the parsed entries, and entryLines_ maps each entry to its raw line.
// add, remove and move change a copy of the raw lines and pass it to save, which replaces the file
// and reloads, so both views are read afresh after a write. An index taken before an edit may
// therefore mean another entry after it.
const char* DevicesEditText(DevicesEdit result) {
    switch (result) {
        case DevicesEdit::Ok: return "done";
        case DevicesEdit::EmptyName: return "the name is empty";
        case DevicesEdit::NameTooLong: return "the name is longer than 23 characters";
        case DevicesEdit::NameNotAllowed:
            return "the name may not hold \"=\" or control characters, start with \"#\" or end in a blank";
        case DevicesEdit::BadEndpoint: return "the address is neither /dev/... nor tcp:HOST:PORT (port 1 to 65535)";
        case DevicesEdit::ListFull: return "the list holds 40 VQs already";
        case DevicesEdit::AlreadyListed: return "a VQ of that name is in the list already";
        case DevicesEdit::NoSuchEntry: return "no such VQ in the list";
        case DevicesEdit::CannotRead: return "the file cannot be read, so it is not changed";
        case DevicesEdit::CannotWrite: return "the file cannot be written (read-only?); nothing was changed";
    }
    return "?";
}

KnownDevicesFile::KnownDevicesFile(std::string path) : path_(std::move(path)) { reload(); }

// Resets everything but lastError_, so the errno of a failed save outlives the reload that follows
// it.
void KnownDevicesFile::reload() {
    lines_.clear();
    entryLines_.clear();
    list_ = {};
    readable_ = true;
    crlf_ = false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return;  // no file yet: an empty list
    std::vector<uint8_t> bytes;
    if (!S_ISREG(st.st_mode) || !ReadRegularFile(path_, bytes, kMaxKnownDevicesFileSize)) {
        // While this is false, check, remove and move refuse, so a file whose contents are unknown
        // is not overwritten with an empty list.
        readable_ = false;
        list_ = ReadKnownDevices(path_);  // for its log line
        return;
    }
    const std::string text(bytes.begin(), bytes.end());
    list_ = ParseKnownDevices(text, path_, &entryLines_);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        // Splits as getline does in the parser, so the numbers in entryLines_ fit lines_: "A\nB\n"
        // gives two lines, not a third empty one. A "\r" stays on its line.
        lines_.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    // The first line alone decides the ending of lines added later.
    crlf_ = !lines_.empty() && !lines_[0].empty() && lines_[0].back() == '\r';
}

DevicesEdit KnownDevicesFile::check(const KnownDevice& device) const {
    if (!readable_) return DevicesEdit::CannotRead;
    const std::string& name = device.name;
    if (name.empty() || name.find_first_not_of(" \t") == std::string::npos) return DevicesEdit::EmptyName;
    if (name.size() > kMaxDeviceName) return DevicesEdit::NameTooLong;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '=') return DevicesEdit::NameNotAllowed;
    }
    // Blanks around the name would be cut off when the file is read again.
    if (name[0] == '#' || name.front() == ' ' || name.back() == ' ') return DevicesEdit::NameNotAllowed;
    if (!device.endpoint.empty() && !ValidDeviceEndpoint(device.endpoint)) return DevicesEdit::BadEndpoint;
    for (const KnownDevice& known : list_.devices) {
        if (SameDeviceName(known.name, name)) return DevicesEdit::AlreadyListed;
    }
    // Tested last, so a duplicate name is reported as such even when the list is full.
    if (list_.devices.size() >= kMaxKnownDevices) return DevicesEdit::ListFull;
    return DevicesEdit::Ok;
}

DevicesEdit KnownDevicesFile::add(const KnownDevice& device) {
    if (const DevicesEdit checked = check(device); checked != DevicesEdit::Ok) {
        // check is const and cannot record the error itself.
        if (checked == DevicesEdit::CannotRead) lastError_ = EIO;
        return checked;
    }
    std::vector<std::string> lines = lines_;
    // Without an endpoint no "=" is written, because the parser refuses "NAME =".
    std::string line = device.endpoint.empty() ? device.name : device.name + " = " + device.endpoint;
    if (crlf_) line += '\r';
    lines.push_back(line);
    return save(lines);
}

DevicesEdit KnownDevicesFile::remove(std::size_t index) {
    if (!readable_) {
        lastError_ = EIO;
        return DevicesEdit::CannotRead;
    }
    if (index >= entryLines_.size()) return DevicesEdit::NoSuchEntry;
    std::vector<std::string> lines = lines_;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(entryLines_[index]));
    return save(lines);
}

DevicesEdit KnownDevicesFile::move(std::size_t index, int step) {
    if (!readable_) {
        lastError_ = EIO;
        return DevicesEdit::CannotRead;
    }
    // Unsigned wrap-around does the subtraction: index 2 with step -1 gives 1, while index 0 gives
    // the largest size_t, which the range test refuses.
    const std::size_t other = index + static_cast<std::size_t>(step);
    if ((step != -1 && step != 1) || index >= entryLines_.size() || other >= entryLines_.size())
        return DevicesEdit::NoSuchEntry;
    std::vector<std::string> lines = lines_;
    std::swap(lines[entryLines_[index]], lines[entryLines_[other]]);
    return save(lines);
}

DevicesEdit KnownDevicesFile::save(const std::vector<std::string>& lines) {
    // The replacement renames over the file, which a read-only file would not stop. A file
    // without any write permission is the user's "leave it alone", also to the superuser.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)) {
        lastError_ = EACCES;
        return DevicesEdit::CannotWrite;
    }
    std::string text;
    // Each line gets its "\n", so a last line that lacked one is completed and an added entry
    // starts on its own line.
    for (const std::string& line : lines) text += line + '\n';
    FileReplacement file(path_);
    if (!file.isOpen() || !file.write(text.data(), text.size()) || !file.commit()) {
        // errno is taken before reload, whose own calls may change it; EIO stands in when none was
        // set.
        lastError_ = errno ? errno : EIO;
        reload();
        return DevicesEdit::CannotWrite;
    }
    reload();
    return DevicesEdit::Ok;
}

}  // namespace vq
