// What the about box says: the program's version and word size, its makers, the working folder.
#pragma once

#include <string>
#include <vector>

namespace vq {

inline constexpr const char* kProgramVersion = "7.72";
inline constexpr const char* kMakerNotice = "(c) 2022 the VQ-SERVICE developers";
inline constexpr const char* kContactAddress = "support@example.org";

// "VQ-SERVICE version 7.72 64-bit": the word size of this build.
std::string VersionLine();

// The about box's four texts, each ending with CR LF but the last: the version line, the makers'
// notice, the e-mail line and "Program directory:" with `workFolder` on a line of its own.
std::vector<std::string> AboutTexts(const std::string& workFolder);

}  // namespace vq
