// The language chooser's side of the language files: the offered files, the name a file stands
// for, and recording the choice in lang_choosed.
#pragma once

#include <string>
#include <vector>

namespace vq {

// The names of the regular files "*.lang" in `dir`/languages, in the order the folder lists them.
std::vector<std::string> ListLanguageFiles(const std::string& dir = ".");

// The language a file name stands for: the name cut at its first ".lang", at most 79 characters.
std::string LanguageNameOfFile(const std::string& fileName);

// Writes "NAME\r\n" to `dir`/lang_choosed; false when the file cannot be created or written.
bool WriteLanguageChoice(const std::string& name, const std::string& dir = ".");

}  // namespace vq
