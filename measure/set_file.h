// Measurement-set files: 2048-byte slots back to back, each a record and its pulsation curve.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/file_problem.h"
#include "measure/record.h"

namespace vq {

inline constexpr std::size_t kSlotSize = 2048;
inline constexpr std::size_t kCurvePairs = 500;
inline constexpr std::size_t kCurveOffset = kRecordSize;

using RecordSlot = std::array<uint8_t, kSlotSize>;

struct PulsationCurve {
    std::array<uint16_t, kCurvePairs> channel1{};
    std::array<uint16_t, kCurvePairs> channel2{};
};

// A file kept open for reading while its set is shown.
class SourceFile {
public:
    SourceFile() = default;
    explicit SourceFile(std::FILE* file) : file_(file) {}
    SourceFile(SourceFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { close(); }

    bool isOpen() const { return file_ != nullptr; }
    void close();
    // Reads exactly `length` bytes at `offset`; false on a short read or a closed file.
    bool readAt(uint64_t offset, void* out, std::size_t length) const;
    // A second handle on the same open file (closed when this one is).
    SourceFile duplicate() const;

private:
    std::FILE* file_ = nullptr;
};

struct MeasurementSet {
    std::vector<MeasurementRecord> records;
    int32_t count = 0;
    std::vector<uint8_t> marked;  // one flag a record
    std::string sourcePath;       // empty for a live result
    SourceFile sourceFile;

    // Record i carries a mark (an index without a flag is not marked).
    bool isMarked(int i) const { return i >= 0 && static_cast<std::size_t>(i) < marked.size() && marked[i] != 0; }
    int markedCount() const;
    // Frees the records and closes the file.
    void release();
};

// A copy of `set` that keeps its records, marks and curves whatever later happens to `set`
// (the print windows print it while the live preview replaces the shown set).
MeasurementSet CopySet(const MeasurementSet& set);

// Sets every record's `good` from RateRecord; returns the number of records processed.
int RateSet(MeasurementSet& set, const WorkingValues& wv);

// "%s (%3d).meas": the first free name after counting the files "<device>*.meas" in `dir`.
// The name returned is relative to `dir` (no folder part). An empty name means no free name
// could be found: `dir` is not a folder that can be looked into, or every number up to
// kMaxSetFileNumber is taken.
inline constexpr int kMaxSetFileNumber = 99999;
std::string NextSetFileName(const std::string& deviceName, const std::string& dir = ".");

// The largest file read as a set: 131072 results, some two thousand times the VQ's memory. A
// larger file is no set the program or the VQ wrote, and is refused before it is read.
inline constexpr uint64_t kMaxSetFileSize = uint64_t{131072} * 2048;

// Reads every whole slot's record; the file stays open as the set's sourceFile. Nothing for a
// file that cannot be opened as a regular file or is larger than kMaxSetFileSize (CheckSetFile
// says why).
std::optional<MeasurementSet> ReadSetFile(const std::string& path);

// Whether a file is a well-formed set: at least one slot, and whole slots only. The window reads
// any file as far as it has whole slots; the commands that take a set refuse anything else.
enum class SetFileCheck {
    WellFormed,
    CannotOpen,   // no regular file to read at the path
    Empty,        // no byte at all
    NoSlot,       // shorter than one slot
    PartialSlot,  // whole slots and a piece of one more
    TooLarge,     // more than kMaxSetFileSize bytes
};
struct SetFileVerdict {
    SetFileCheck check = SetFileCheck::CannotOpen;
    uint64_t size = 0;  // the file's length in bytes
    int error = 0;      // errno of a failed open
    // Why it cannot be opened or read (a folder, no such file, no access), or TooLarge; a window
    // shows FileProblemKey's text of it.
    FileProblem problem = FileProblem::None;
};
SetFileVerdict CheckSetFile(const std::string& path);
// The reason in words ("its 1234 bytes are not whole slots of 2048 bytes").
std::string SetFileCheckText(const SetFileVerdict& verdict);

// The curve and the stored record number of slot `index`; false when the set has no open
// file or the slot cannot be read whole.
bool ReadCurve(const MeasurementSet& set, int index, PulsationCurve& curve, uint16_t& number);

// The 2048 bytes of slot `index` of the open source file.
bool ReadSlot(const MeasurementSet& set, int index, RecordSlot& slot);

// Splits a slot into its record and curve.
MeasurementRecord SlotRecord(const RecordSlot& slot);
PulsationCurve SlotCurve(const RecordSlot& slot);

}  // namespace vq
