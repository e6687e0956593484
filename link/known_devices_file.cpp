// Editing vq_devices line by line; the list itself is read by the same parser the link uses.
#include "link/known_devices_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file_edit.h"
#include "base/regular_file.h"

namespace vq {

// Holds the device file twice, as raw lines and as parsed entries, and changes it by editing the
// lines, so text that is no entry survives. load fills both views from one text, and entryLines_
// ties each entry to its line. The public edits hand a small function to edit, which opens the
// file for editing, loads it afresh, applies the function to a copy of the lines and writes the
// result. Lookups inside such a function therefore see the list just loaded, not the one a caller
// saw before.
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
        case DevicesEdit::CannotWrite: return "the file cannot be written; nothing was changed";
    }
    return "?";
}

KnownDevicesFile::KnownDevicesFile(std::string path) : path_(std::move(path)) { reload(); }

// Empties both views so that no stale entry is shown, and clears readable_, which makes check and
// the edits by index answer CannotRead. The log line comes last because resetting list_ would wipe
// it.
void KnownDevicesFile::unreadable(FileProblem problem, int error) {
    lines_.clear();
    entryLines_.clear();
    list_ = {};
    crlf_ = false;
    readable_ = false;
    lastProblem_ = problem;
    lastError_ = error;
    list_.logLines.push_back(path_ + ": " + FileProblemText(problem, error) + ", no device read from it");
}

void KnownDevicesFile::load(const std::string& text) {
    lines_.clear();
    entryLines_.clear();
    readable_ = true;
    list_ = ParseKnownDevices(text, path_, &entryLines_);
    std::size_t from = 0;
    // "a\nb" and "a\nb\n" both give two lines, so edit can end every line with "\n" without adding
    // a blank one at the end.
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        lines_.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    // Only "\n" was cut off, so a "\r" is still the line's last character. The first line decides
    // for the whole file which line end add uses.
    crlf_ = !lines_.empty() && !lines_[0].empty() && lines_[0].back() == '\r';
}

void KnownDevicesFile::reload() {
    // Taken before the contents are read: a change in between leaves an old stamp, and
    // changedOnDisk then asks for one more reload. Taken afterwards, the stamp could hide that
    // change.
    stamp_ = StampOfFile(path_);
    // Read as an edit would read it (a link that is not the user's is refused), without the lock:
    // a replacement is a rename, so a reader sees the old file or the new one, whole.
    const EditTarget target = ResolveEditTarget(path_);
    if (target.path.empty()) return unreadable(target.problem, target.error);
    struct stat st {};
    if (::stat(target.path.c_str(), &st) != 0) return load({});  // no file yet: an empty list
    std::vector<uint8_t> bytes;
    if (static_cast<unsigned long long>(st.st_size) > kMaxKnownDevicesFileSize)
        return unreadable(FileProblem::TooLarge, EFBIG);
    // The limit is passed again because the file may have grown since stat.
    if (!ReadRegularFile(target.path, bytes, kMaxKnownDevicesFileSize)) {
        // EIO stands in when errno is zero, so a failed read does not carry error 0.
        const int why = errno ? errno : EIO;
        return unreadable(FileProblemOf(why), why);
    }
    load(std::string(bytes.begin(), bytes.end()));
}

DevicesEdit KnownDevicesFile::checkName(const std::string& name) const {
    if (name.empty() || name.find_first_not_of(" \t") == std::string::npos) return DevicesEdit::EmptyName;
    if (name.size() > kMaxDeviceName) return DevicesEdit::NameTooLong;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters, which would refuse names with UTF-8 letters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '=') return DevicesEdit::NameNotAllowed;
    }
    // Blanks around the name would be cut off when the file is read again.
    if (name[0] == '#' || name.front() == ' ' || name.back() == ' ') return DevicesEdit::NameNotAllowed;
    return DevicesEdit::Ok;
}

DevicesEdit KnownDevicesFile::check(const KnownDevice& device) const {
    if (!readable_) return DevicesEdit::CannotRead;
    if (const DevicesEdit named = checkName(device.name); named != DevicesEdit::Ok) return named;
    if (!device.endpoint.empty() && !ValidDeviceEndpoint(device.endpoint)) return DevicesEdit::BadEndpoint;
    for (const KnownDevice& known : list_.devices) {
        if (SameDeviceName(known.name, device.name)) return DevicesEdit::AlreadyListed;
    }
    // Tested after the names, so a duplicate is reported as such even when the list is full.
    if (list_.devices.size() >= kMaxKnownDevices) return DevicesEdit::ListFull;
    return DevicesEdit::Ok;
}

// The exact pass comes first: were "LAB" and "Lab" both listed, asking for "Lab" would give that
// entry, even with "LAB" before it.
std::optional<std::size_t> KnownDevicesFile::find(const std::string& name) const {
    for (std::size_t i = 0; i < list_.devices.size(); ++i)
        if (list_.devices[i].name == name) return i;
    for (std::size_t i = 0; i < list_.devices.size(); ++i)
        if (SameDeviceName(list_.devices[i].name, name)) return i;
    return std::nullopt;
}

// While `change` runs, list_, entryLines_ and crlf_ describe the file as just read, and `lines`
// starts as a copy of lines_. Any result but Ok ends the edit before the file is replaced, and the
// copy is thrown away, so the members still match the file.
template <typename Change>
DevicesEdit KnownDevicesFile::edit(Change change) {
    FileEdit file(path_);
    std::string text;
    if (!file.ok()) {
        // Refused before reading (a link not the user's, the lock held too long): as it is now.
        const FileProblem problem = file.problem();
        const int error = file.error();
        reload();
        // Set after reload, which may have stored a cause of its own through unreadable.
        lastProblem_ = problem;
        lastError_ = error;
        return DevicesEdit::CannotWrite;
    }
    stamp_ = StampOfFile(path_);
    if (!file.read(text, kMaxKnownDevicesFileSize)) {
        unreadable(file.problem(), file.error());
        return DevicesEdit::CannotRead;
    }
    load(text);
    std::vector<std::string> lines = lines_;
    if (const DevicesEdit changed = change(lines); changed != DevicesEdit::Ok) return changed;
    std::string written;
    // A last line without a line end gains one here, so an entry appended by add starts on its own
    // line.
    for (const std::string& line : lines) written += line + '\n';
    if (!file.replace(written)) {
        lastProblem_ = file.problem();
        lastError_ = file.error();
        return DevicesEdit::CannotWrite;
    }
    // The replacement changes the file's stamp; without taking it anew, changedOnDisk would report
    // this object's own edit.
    stamp_ = StampOfFile(path_);
    load(written);
    lastProblem_ = FileProblem::None;
    lastError_ = 0;
    return DevicesEdit::Ok;
}

// CannotRead from the first check is not final: it reflects the last read, and the file may be
// readable by now, so edit decides.
DevicesEdit KnownDevicesFile::add(const KnownDevice& device) {
    // Checked first against the list as last read, so that a refusal needs no lock, then again
    // against the file as it is now.
    if (const DevicesEdit checked = check(device); checked != DevicesEdit::Ok && checked != DevicesEdit::CannotRead)
        return checked;
    return edit([&](std::vector<std::string>& lines) {
        if (const DevicesEdit checked = check(device); checked != DevicesEdit::Ok) return checked;
        std::string line = device.endpoint.empty() ? device.name : device.name + " = " + device.endpoint;
        // edit adds the "\n", so only the "\r" belongs here: "Lab" at /dev/ttyS0 becomes "Lab =
        // /dev/ttyS0\r" in a file with such line ends.
        if (crlf_) line += '\r';
        lines.push_back(line);
        return DevicesEdit::Ok;
    });
}

DevicesEdit KnownDevicesFile::remove(const std::string& name) {
    return edit([&](std::vector<std::string>& lines) {
        const std::optional<std::size_t> index = find(name);
        if (!index) return DevicesEdit::NoSuchEntry;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(entryLines_[*index]));
        return DevicesEdit::Ok;
    });
}

DevicesEdit KnownDevicesFile::move(const std::string& name, int step) {
    if (step != -1 && step != 1) return DevicesEdit::NoSuchEntry;
    return edit([&](std::vector<std::string>& lines) {
        const std::optional<std::size_t> index = find(name);
        if (!index) return DevicesEdit::NoSuchEntry;
        // Step -1 becomes the largest size_t and the sum wraps: index 2 gives 1, while index 0
        // gives a huge value that the next test refuses, as it does one past the last entry.
        const std::size_t other = *index + static_cast<std::size_t>(step);
        if (other >= entryLines_.size()) return DevicesEdit::NoSuchEntry;
        std::swap(lines[entryLines_[*index]], lines[entryLines_[other]]);
        return DevicesEdit::Ok;
    });
}

DevicesEdit KnownDevicesFile::rename(const std::string& name, const std::string& newName) {
    if (const DevicesEdit named = checkName(newName); named != DevicesEdit::Ok) return named;
    return edit([&](std::vector<std::string>& lines) {
        const std::optional<std::size_t> index = find(name);
        if (!index) return DevicesEdit::NoSuchEntry;
        // The entry itself is left out, so a rename may change only the case, as from "lab" to
        // "Lab".
        for (std::size_t i = 0; i < list_.devices.size(); ++i)
            if (i != *index && SameDeviceName(list_.devices[i].name, newName)) return DevicesEdit::AlreadyListed;
        const std::string& endpoint = list_.devices[*index].endpoint;
        std::string line = endpoint.empty() ? newName : newName + " = " + endpoint;
        std::string& old = lines[entryLines_[*index]];
        // Follows the replaced line's own end rather than crlf_, so a file with mixed line ends
        // keeps them.
        if (!old.empty() && old.back() == '\r') line += '\r';
        old = line;
        return DevicesEdit::Ok;
    });
}

DevicesEdit KnownDevicesFile::remove(std::size_t index) {
    if (!readable_) {
        lastError_ = lastError_ ? lastError_ : EIO;
        return DevicesEdit::CannotRead;
    }
    if (index >= list_.devices.size()) return DevicesEdit::NoSuchEntry;
    // A copy, not a reference: edit reloads list_ before the name is looked up, which would leave
    // a reference into the old list dangling.
    const std::string name = list_.devices[index].name;
    return remove(name);
}

// The index is tested against the list as last read, but whether a neighbour exists is decided in
// the other overload, on the list as it is then. The name is copied for the same reason as in
// remove.
DevicesEdit KnownDevicesFile::move(std::size_t index, int step) {
    if (!readable_) {
        lastError_ = lastError_ ? lastError_ : EIO;
        return DevicesEdit::CannotRead;
    }
    if (index >= list_.devices.size()) return DevicesEdit::NoSuchEntry;
    const std::string name = list_.devices[index].name;
    return move(name, step);
}

}  // namespace vq
