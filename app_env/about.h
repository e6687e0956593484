// What the about box says: the program's version and word size, its makers, the working folder.
#pragma once

#include <string>
#include <vector>

#include "lang/caption_table.h"

namespace vq {

inline constexpr const char* kProgramVersion = "7.72";
// The English texts, also for a language file without the about box's keys.
inline constexpr const char* kAboutTitle = "About VQ-SERVICE";
inline constexpr const char* kMakerNotice = "(c) 2022 the VQ-SERVICE developers";
inline constexpr const char* kContactAddress = "support@example.org";

// "VQ-SERVICE version 7.72 64-bit": the word size of this build; "version" in the language of
// `captions`.
std::string VersionLine(const CaptionTable& captions);

// The about box's title in the language of `captions`.
std::u16string AboutTitle(const CaptionTable& captions);

// The about box's four texts in the language of `captions`, each ending with CR LF but the last:
// the version line, the makers' notice, the e-mail line and "Program directory:" with
// `workFolder` on a line of its own.
std::vector<std::string> AboutTexts(const CaptionTable& captions, const std::string& workFolder);

}  // namespace vq
