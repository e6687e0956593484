// Save-as of a set: the file name rule and the byte-for-byte copy of its slots into a new set file.
#pragma once

#include <cstdint>
#include <string>

#include "measure/set_file.h"

namespace vq {

// Appends ".meas" unless the name already contains ".meas" anywhere (case-sensitive).
std::string SaveAsName(const std::string& chosen);

enum class SaveSlotsResult {
    Saved = 0,
    NoSourceFile = 1,  // a set without an open file (a live result): nothing is written
    CannotCreate = 2,  // the temporary file beside the target could not be made
    ReadFailed = 3,    // a slot of the source could not be read whole
    WriteFailed = 4,   // writing, flushing or renaming onto the target failed
};

// Copies every slot (or only the marked ones) from the set's open file, in set order, into
// `targetPath`. The copy is written to a temporary file in the target's folder and renamed over
// the target only when complete, so a failure leaves an older target (or the set's own file,
// when it is the target) untouched.
SaveSlotsResult SaveSlots(const MeasurementSet& set, bool onlyMarked, const std::string& targetPath);

// The read-back: the number of whole slots in the file, or -1 when it cannot be opened.
int64_t ReadBackSlotCount(const std::string& path);

}  // namespace vq
