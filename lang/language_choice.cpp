// The offered language files and the recorded choice.
#include "lang/language_choice.h"

#include <filesystem>
#include <system_error>

#include "base/replace_file.h"
#include "lang/caption_table.h"

namespace vq {
namespace {

constexpr std::string_view kLanguageExtension = ".lang";

std::string inDir(const std::string& dir, const std::string& name) {
    // The current directory adds no prefix, so the names stay plain relative ones.
    return dir.empty() || dir == "." ? name : dir + "/" + name;
}

}  // namespace

std::vector<std::string> ListLanguageFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(inDir(dir, "languages"), ec), end;
    // A missing or unreadable folder sets `ec` and gives an empty list; an error on the way ends
    // the list with the names found so far.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the extension, so a file called just ".lang" is not
        // offered.
        if (name.size() <= kLanguageExtension.size() || !name.ends_with(kLanguageExtension)) continue;
        // A separate error code, so that one entry that cannot be examined is skipped without
        // ending the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        names.push_back(name);
    }
    return names;
}

std::string LanguageNameOfFile(const std::string& fileName) {
    // Without ".lang" the search gives npos and the whole name is kept.
    std::string name = fileName.substr(0, fileName.find(kLanguageExtension));
    if (name.size() > kMaxLanguageName) name.resize(kMaxLanguageName);
    return name;
}

bool WriteLanguageChoice(const std::string& name, const std::string& dir) {
    // Whole or not at all: a full disk must not leave an empty choice behind.
    FileReplacement out(inDir(dir, kLanguageChoiceFile));
    const std::string line = name + "\r\n";
    // The commit runs only after a full write.
    return out.write(line.data(), line.size()) && out.commit();
}

}  // namespace vq
