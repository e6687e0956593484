// Save-as: copies stored slots through a temporary file so no existing file is ever half-written.
#include "measure/save_as.h"

#include <cstdio>
#include <filesystem>

#include "base/regular_file.h"
#include "base/replace_file.h"

namespace vq {

// "a.meas.old" stays as it is, while "a.MEAS" becomes "a.MEAS.meas".
std::string SaveAsName(const std::string& chosen) {
    if (chosen.find(".meas") != std::string::npos) return chosen;
    return chosen + ".meas";
}

SaveSlotsResult SaveSlots(const MeasurementSet& set, bool onlyMarked, const std::string& targetPath) {
    // Checked first, so a live result does not even create a temporary file.
    if (!set.sourceFile.isOpen()) return SaveSlotsResult::NoSourceFile;

    FileReplacement copy(targetPath);
    if (!copy.isOpen()) return SaveSlotsResult::CannotCreate;
    RecordSlot slot;
    for (int i = 0; i < set.count; ++i) {
        if (onlyMarked && !set.isMarked(i)) continue;
        // Slots are read again from the file, not packed from `records`, so the curves go along
        // and ratings changed only in memory do not.
        if (!ReadSlot(set, i, slot)) return SaveSlotsResult::ReadFailed;
        if (!copy.write(slot.data(), slot.size())) return SaveSlotsResult::WriteFailed;
    }
    return copy.commit() ? SaveSlotsResult::Saved : SaveSlotsResult::WriteFailed;
}

// Opening the file only proves that it can be read; the size is then taken by path.
int64_t ReadBackSlotCount(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return -1;
    std::FILE* file = OpenRegularFile(path);
    if (!file) return -1;
    std::fclose(file);
    auto size = std::filesystem::file_size(path, error);
    if (error) return -1;
    // A partial slot at the end is not counted, and an empty file gives 0, not -1.
    return static_cast<int64_t>(size / kSlotSize);
}

}  // namespace vq
