// Save-as: copies stored slots through a temporary file so no existing file is ever half-written.
#include "measure/save_as.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vq {

std::string SaveAsName(const std::string& chosen) {
    if (chosen.find(".meas") != std::string::npos) return chosen;
    return chosen + ".meas";
}

namespace {

bool writeAll(int fd, const uint8_t* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The permissions a plain fopen would give a new file.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SaveSlotsResult SaveSlots(const MeasurementSet& set, bool onlyMarked, const std::string& targetPath) {
    if (!set.sourceFile.isOpen()) return SaveSlotsResult::NoSourceFile;

    std::filesystem::path target(targetPath);
    std::filesystem::path folder = target.parent_path();
    std::string pattern = (folder.empty() ? std::string(".") : folder.string()) + "/." +
                          target.filename().string() + ".XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) return SaveSlotsResult::CannotCreate;
    ::fchmod(fd, newFileMode());

    auto fail = [&](SaveSlotsResult why) {
        ::close(fd);
        ::unlink(tempName.data());
        return why;
    };

    RecordSlot slot;
    for (int i = 0; i < set.count; ++i) {
        if (onlyMarked && !set.isMarked(i)) continue;
        if (!ReadSlot(set, i, slot)) return fail(SaveSlotsResult::ReadFailed);
        if (!writeAll(fd, slot.data(), slot.size())) return fail(SaveSlotsResult::WriteFailed);
    }
    if (::fsync(fd) != 0) return fail(SaveSlotsResult::WriteFailed);
    if (::close(fd) != 0) {
        ::unlink(tempName.data());
        return SaveSlotsResult::WriteFailed;
    }
    if (std::rename(tempName.data(), targetPath.c_str()) != 0) {
        ::unlink(tempName.data());
        return SaveSlotsResult::WriteFailed;
    }
    return SaveSlotsResult::Saved;
}

int64_t ReadBackSlotCount(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return -1;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    std::fclose(file);
    auto size = std::filesystem::file_size(path, error);
    if (error) return -1;
    return static_cast<int64_t>(size / kSlotSize);
}

}  // namespace vq
