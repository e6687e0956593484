// Choosing and finding the help file.
#include "app_env/help_file.h"

#include <filesystem>
#include <system_error>

namespace vq {

// Picks the help page by language, then looks for it folder by folder, the list's order being the
// preference.
std::string HelpFileName(const std::string& languageName) {
    return languageName.find("polski") != std::string::npos ? kHelpFilePolish : kHelpFileEnglish;
}

std::string FindHelpFile(const std::string& fileName, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // An empty entry would otherwise mean the process's current directory.
        if (folder.empty()) continue;
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder) / fileName, ec);
        // A folder that cannot be read counts as one without the file.
        if (!ec && std::filesystem::is_regular_file(path, ec)) return path.lexically_normal().string();
    }
    return {};
}

}  // namespace vq
