// The main window's size and place between runs: the file window_place in the working folder,
// one line of base64 holding the geometry record the window system's toolkit saves (a magic
// number, a version, the frame and normal rectangles, the screen, the maximized and full-screen
// flags). Reading checks the line and the record's head before the toolkit sees it; writing goes
// through the file's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_problem.h"

namespace vq {

inline constexpr const char* kWindowPlaceFile = "window_place";
// The saved geometry is a line of base64, a few dozen bytes; anything longer is not ours.
inline constexpr std::size_t kWindowPlaceFileLimit = 4096;

struct WindowPlace {
    int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    int32_t normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;
    int32_t screen = 0;
    bool maximized = false, fullScreen = false;
};

// Strict base64 (padding optional, blanks only around it); nullopt for anything else.
std::optional<std::vector<uint8_t>> DecodeBase64Line(std::string_view text);
std::string EncodeBase64(const std::vector<uint8_t>& bytes);

// The head of a geometry record (big-endian; magic 0x01D9D0CB, major version 1 to 3), nullopt
// when it is none or its rectangles are empty or inverted.
std::optional<WindowPlace> ParseWindowPlaceRecord(const std::vector<uint8_t>& record);

// The file's record when the file holds a valid one, else nullopt (the window keeps its default
// size and place).
std::optional<std::vector<uint8_t>> ReadWindowPlace(const std::string& path = kWindowPlaceFile);
// Writes the record as the file's one line, under its lock; the problem when that failed.
FileProblem SaveWindowPlace(const std::vector<uint8_t>& record, const std::string& path = kWindowPlaceFile);

}  // namespace vq
