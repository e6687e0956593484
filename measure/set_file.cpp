// Measurement-set files: reading the records of every whole slot, curve and slot access through the
// kept-open file, and the naming of the next downloaded set.
#include "measure/set_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "base/regular_file.h"

namespace vq {

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
    // Without this check a self-move would close the file and lose the handle. Clearing `other`
    // below leaves one owner, so the file is not closed twice.
    if (this != &other) {
        close();
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

SourceFile SourceFile::duplicate() const {
    if (!file_) return SourceFile();
    // The new descriptor refers to the same open file, so it goes on working after this one is
    // closed or the path is renamed. CLOEXEC keeps it out of programs started by exec.
    const int fd = ::fcntl(fileno(file_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return SourceFile();
    std::FILE* copy = ::fdopen(fd, "rb");
    // Until fdopen succeeds nothing owns the descriptor, so it is closed here; the result is then
    // a closed SourceFile.
    if (!copy) ::close(fd);
    return SourceFile(copy);
}

MeasurementSet CopySet(const MeasurementSet& set) {
    MeasurementSet copy;
    copy.records = set.records;
    copy.count = set.count;
    copy.marked = set.marked;
    copy.sourcePath = set.sourcePath;
    // SourceFile cannot be copied, hence the member-by-member copy. If the duplicate fails, the
    // copy still has its records and marks, but ReadSlot and ReadCurve return false on it.
    copy.sourceFile = set.sourceFile.duplicate();
    return copy;
}

void SourceFile::close() {
    if (file_) std::fclose(file_);
    // The null makes a second close harmless, such as the destructor's after release().
    file_ = nullptr;
}

// pread keeps no file position, so reads at any offset never disturb each other.
bool SourceFile::readAt(uint64_t offset, void* out, std::size_t length) const {
    if (!file_) return false;
    // Keeps offset + length within the signed 64-bit range; written as a subtraction so that the
    // test itself does not wrap.
    if (offset > static_cast<uint64_t>(LLONG_MAX) - length) return false;
    const int fd = fileno(file_);
    auto* dest = static_cast<uint8_t*>(out);
    std::size_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked, so the loop goes on from `done`. An interrupted
        // call is retried; end of file (0) or another error fails, with `out` possibly filled in
        // part.
        const ssize_t n = ::pread(fd, dest + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int MeasurementSet::markedCount() const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += isMarked(i) ? 1 : 0;
    return n;
}

void MeasurementSet::release() {
    records.clear();
    marked.clear();
    count = 0;
    sourcePath.clear();
    sourceFile.close();
}

int RateSet(MeasurementSet& set, const WorkingValues& wv) {
    int processed = 0;
    // `count` and `records` are separate fields, so both bound the loop. The rating replaces the
    // `good` value in memory only; the file is not written.
    for (int32_t i = 0; i < set.count && static_cast<std::size_t>(i) < set.records.size(); ++i) {
        MeasurementRecord& r = set.records[static_cast<std::size_t>(i)];
        r.good = RateRecord(r, wv) ? 1 : 0;
        ++processed;
    }
    return processed;
}

namespace {

// A path separator in the device name would put the file into another folder (or nowhere).
std::string fileNameBase(const std::string& deviceName) {
    std::string base = deviceName;
    for (char& c : base) {
        if (c == '/') c = '_';
    }
    return base;
}

bool matchesSetPattern(const std::string& name, const std::string& prefix) {
    static const std::string suffix = ".meas";
    // The length test keeps prefix and suffix from sharing characters and the subtraction below
    // from wrapping. Nothing between them is checked: for the prefix "Dev", "Dev2 (  1).meas"
    // matches too.
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string NextSetFileName(const std::string& deviceName, const std::string& dir) {
    const std::string base = fileNameBase(deviceName);
    namespace fs = std::filesystem;
    int n = 0;
    std::error_code ec;
    // The error_code forms do not throw: an unreadable folder just ends the count, and the lstat
    // below then decides. The count is only a starting point: with numbers 1 and 3 present it is
    // 2, so 3 is tried, found taken, and 4 is returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (matchesSetPattern(it->path().filename().string(), base)) ++n;
    }
    const std::string folder = dir.empty() ? std::string(".") : dir;
    while (n < kMaxSetFileNumber) {
        ++n;
        // The 32 spare characters hold the space, brackets, up to five digits, ".meas" and the
        // terminator; the resize cuts off the rest.
        std::string name(base.size() + 32, '\0');
        const int len = std::snprintf(name.data(), name.size(), "%s (%3d).meas", base.c_str(), n);
        name.resize(static_cast<std::size_t>(len));
        struct stat st;
        // lstat does not follow links, so even a dangling link counts as a taken name.
        if (::lstat((folder + "/" + name).c_str(), &st) == 0) continue;
        // Anything but "no such file" (not a folder, no access, a read error) holds for every
        // number alike: there is no point in trying the next one.
        return errno == ENOENT ? name : std::string();
    }
    return std::string();
}

std::optional<MeasurementSet> ReadSetFile(const std::string& path) {
    // A FIFO, device or folder in the set's place cannot be opened; the open never waits on it.
    std::FILE* file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    MeasurementSet set;
    // The set owns the file from here on, so each early return below closes it.
    set.sourceFile = SourceFile(file);
    struct stat st;
    if (::fstat(fileno(file), &st) != 0) return std::nullopt;

    if (static_cast<uint64_t>(st.st_size) > kMaxSetFileSize) return std::nullopt;
    // Division drops an incomplete last slot: 5000 bytes give 2 slots. A file without a whole slot
    // gives an empty set, not a failure.
    const uint64_t slots = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) / kSlotSize : 0;
    try {
        set.records.reserve(static_cast<std::size_t>(slots));
        // Whole slots are read in large chunks: one read per 256 slots, not one per record.
        constexpr std::size_t kChunkSlots = 256;
        std::vector<uint8_t> chunk(static_cast<std::size_t>(std::min<uint64_t>(kChunkSlots, slots)) * kSlotSize);
        for (uint64_t first = 0; first < slots; first += kChunkSlots) {
            // 600 slots are read as 256, 256 and 88.
            const std::size_t inChunk = static_cast<std::size_t>(std::min<uint64_t>(kChunkSlots, slots - first));
            if (!set.sourceFile.readAt(first * kSlotSize, chunk.data(), inChunk * kSlotSize)) {
                // The file shrank meanwhile: keep the slots that can still be read whole.
                for (std::size_t i = 0; i < inChunk; ++i) {
                    if (!set.sourceFile.readAt((first + i) * kSlotSize, chunk.data(), kSlotSize)) break;
                    set.records.push_back(UnpackRecord(chunk.data()));
                }
                break;
            }
            // Only the record at the start of each slot is kept; curves are read later, on demand,
            // by ReadCurve.
            for (std::size_t i = 0; i < inChunk; ++i) set.records.push_back(UnpackRecord(chunk.data() + i * kSlotSize));
        }
        // Counted from the records, not from `slots`, which is too high if the file shrank during
        // the read.
        set.count = static_cast<int32_t>(set.records.size());
        set.marked.assign(set.records.size(), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    set.sourcePath = path;
    return set;
}

SetFileVerdict CheckSetFile(const std::string& path) {
    SetFileVerdict verdict;
    // Cleared so that an old errno is not taken for the cause; if the open fails without setting
    // one, EIO stands in. The early returns keep the verdict's default, CannotOpen.
    errno = 0;
    std::FILE* file = OpenRegularFile(path);
    if (!file) {
        verdict.error = errno ? errno : EIO;
        verdict.problem = FileProblemOf(verdict.error);
        return verdict;
    }
    struct stat st;
    const bool known = ::fstat(fileno(file), &st) == 0;
    // Saved before fclose, which may change errno.
    verdict.error = known ? 0 : errno;
    std::fclose(file);
    if (!known) {
        verdict.problem = FileProblemOf(verdict.error);
        return verdict;
    }
    verdict.size = static_cast<uint64_t>(st.st_size);
    if (verdict.size > kMaxSetFileSize) {
        verdict.check = SetFileCheck::TooLarge;
        verdict.problem = FileProblem::TooLarge;
    } else if (verdict.size == 0)
        verdict.check = SetFileCheck::Empty;
    else if (verdict.size < kSlotSize)
        verdict.check = SetFileCheck::NoSlot;
    else if (verdict.size % kSlotSize != 0)
        verdict.check = SetFileCheck::PartialSlot;
    else
        verdict.check = SetFileCheck::WellFormed;
    return verdict;
}

std::string SetFileCheckText(const SetFileVerdict& verdict) {
    const std::string size = std::to_string(verdict.size);
    switch (verdict.check) {
        case SetFileCheck::WellFormed: return "a set of " + std::to_string(verdict.size / kSlotSize) + " results";
        case SetFileCheck::CannotOpen:
            // The cause in words: "it is a folder, not a file", "there is no such file".
            if (verdict.problem != FileProblem::None) return FileProblemText(verdict.problem, verdict.error);
            return std::string("it cannot be opened as a file") +
                   (verdict.error ? std::string(": ") + std::strerror(verdict.error) : std::string());
        case SetFileCheck::TooLarge:
            return "its " + size + " bytes are more than a set can hold (" + std::to_string(kMaxSetFileSize / kSlotSize) +
                   " results of 2048 bytes): it is not a set";
        case SetFileCheck::Empty: return "it is empty: a set holds at least one result of 2048 bytes";
        case SetFileCheck::NoSlot: return "its " + size + " bytes hold no result: a set holds results of 2048 bytes";
        case SetFileCheck::PartialSlot:
            return "its " + size + " bytes are not whole results of 2048 bytes (" +
                   std::to_string(verdict.size % kSlotSize) + " bytes over): it is not a set";
    }
    return {};
}

bool ReadSlot(const MeasurementSet& set, int index, RecordSlot& slot) {
    // A negative index would turn into a huge offset in the cast below.
    if (index < 0 || index >= set.count) return false;
    return set.sourceFile.readAt(static_cast<uint64_t>(index) * kSlotSize, slot.data(), kSlotSize);
}

bool ReadCurve(const MeasurementSet& set, int index, PulsationCurve& curve, uint16_t& number) {
    RecordSlot slot;
    // On failure `curve` and `number` keep their old values.
    if (!ReadSlot(set, index, slot)) return false;
    curve = SlotCurve(slot);
    // The number is the slot's first two bytes, low byte first: 0x2C, 0x01 is 300.
    number = static_cast<uint16_t>(slot[0] | (slot[1] << 8));
    return true;
}

MeasurementRecord SlotRecord(const RecordSlot& slot) { return UnpackRecord(slot.data()); }

PulsationCurve SlotCurve(const RecordSlot& slot) {
    PulsationCurve curve;
    for (std::size_t k = 0; k < kCurvePairs; ++k) {
        // The channels alternate, two bytes each, so pair k starts at 48 + 4 * k. The last pair, k
        // = 499, starts at 2044 and ends exactly with the slot; more pairs or a larger record
        // would read past it.
        const uint8_t* p = slot.data() + kCurveOffset + 4 * k;
        curve.channel1[k] = static_cast<uint16_t>(p[0] | (p[1] << 8));
        curve.channel2[k] = static_cast<uint16_t>(p[2] | (p[3] << 8));
    }
    return curve;
}

}  // namespace vq
