// Choosing, making and filling the working folder.
#include "lang/work_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "lang/caption_table.h"
#include "lang/language_choice.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// The error_code form does not throw: a path that is missing or cannot be read counts as no
// directory.
bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// Goes up from the program's folder to its sibling: /usr/bin/program gives /usr/share/vq-service.
// Empty when that folder does not exist.
std::string InstalledDataFolderOf(const std::string& programPath) {
    const fs::path data = fs::path(programPath).parent_path().parent_path() / "share" / "vq-service";
    return isDirectory(data) ? data.lexically_normal().string() : std::string();
}

// The link leads to the running program's file, whatever the current folder or PATH.
std::string InstalledDataFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : InstalledDataFolderOf(program.string());
}

bool HoldsWorkingFiles(const std::string& folder) {
    const fs::path dir(folder);
    return isFile(dir / "resources" / "settings.container") && isDirectory(dir / "languages");
}

// A requested folder wins, then a current folder that already holds the working files, then the
// one under home. A relative request is taken from `current`; an absolute one replaces it. The
// flag is false just for the current folder used as it is.
WorkFolderChoice ChooseWorkFolder(const std::string& requested, const std::string& current, const std::string& home) {
    if (!requested.empty()) return {(fs::path(current) / requested).lexically_normal().string(), true};
    if (HoldsWorkingFiles(current)) return {current, false};
    return {(fs::path(home) / kUserWorkFolder).lexically_normal().string(), true};
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

// The first value that is set and not empty decides alone: "C" before "pl_PL.UTF-8" gives english.
std::string DefaultLanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value && *value) return std::string_view(value).starts_with("pl") ? "polski" : "english";
    }
    return "english";
}

bool FillWorkFolder(const std::string& folder, const std::string& data, const std::string& language,
                    std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !isDirectory(folder)) {
        error = ec ? ec.message() : "not a folder";
        return false;
    }
    if (!data.empty()) {
        // An error of the walk itself ends the loop; an error with one entry stays in `step`, and
        // the walk goes on.
        for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path target = fs::path(folder) / fs::relative(it->path(), data);
            std::error_code step;
            if (it->is_directory(step)) {
                fs::create_directories(target, step);
            } else if (it->is_regular_file(step) && !fs::exists(fs::symlink_status(target, step))) {
                fs::copy_file(it->path(), target, fs::copy_options::skip_existing, step);
            }
        }
    }
    const fs::path choice = fs::path(folder) / kLanguageChoiceFile;
    // A choice already recorded in the folder is kept; the language of the locale counts just for
    // a folder without one.
    if (!fs::exists(fs::symlink_status(choice, ec))) {
        const bool offered = isFile(fs::path(folder) / "languages" / (language + ".lang"));
        WriteLanguageChoice(offered ? language : "english", folder);
    }
    return true;
}

}  // namespace vq
