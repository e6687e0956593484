// The help of the current language: which file, and where it lies.
#pragma once

#include <string>
#include <vector>

namespace vq {

inline constexpr const char* kHelpFilePolish = "VQ-SERVICE HELP-PL.html";
inline constexpr const char* kHelpFileEnglish = "VQ-SERVICE HELP-EN.html";

// The Polish help when the language name contains "polski" (lower case only), else the English.
std::string HelpFileName(const std::string& languageName);

// The absolute path of `fileName` in the first of `folders` that holds it; empty when none does.
std::string FindHelpFile(const std::string& fileName, const std::vector<std::string>& folders);

}  // namespace vq
