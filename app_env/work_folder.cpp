// Choosing, making and filling the working folder.
#include "app_env/work_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/regular_file.h"
#include "base/replace_file.h"
#include "lang/caption_table.h"
#include "lang/language_choice.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Files the user makes or changes in the working folder (the working values, the language
// choice, the known VQs, the sets); the fill never replaces them.
bool UsersOwnFile(const fs::path& relative) {
    if (relative.has_parent_path()) return false;
    const std::string name = relative.string();
    return name == "kryteria" || name == kLanguageChoiceFile || name == "vq_devices" || relative.extension() == ".meas";
}

// True when `copy` is shorter than `installed` and holds its first bytes: a copy cut short.
bool IsCutShortCopy(const std::string& installed, const std::string& copy) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> a(OpenRegularFile(installed), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> b(OpenRegularFile(copy), std::fclose);
    if (!a || !b) return false;
    std::vector<char> x(8192), y(8192);
    for (;;) {
        const std::size_t got = std::fread(y.data(), 1, y.size(), b.get());
        if (got == 0) return std::ferror(b.get()) == 0 && std::fgetc(a.get()) != EOF;
        if (std::fread(x.data(), 1, got, a.get()) != got || std::memcmp(x.data(), y.data(), got) != 0) return false;
    }
}

// A file of the installed data is copied when the folder lacks it, or holds a copy cut short
// (what a full disk left); a link, a folder or a file the user changed stays.
bool NeedsInstalledCopy(const std::string& installed, const std::string& target, const fs::path& relative) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (!fs::exists(status)) return true;
    if (!fs::is_regular_file(status) || UsersOwnFile(relative)) return false;
    return IsCutShortCopy(installed, target);
}

// The whole file through a temporary beside the target, renamed into place when complete.
bool CopyWhole(const std::string& from, const std::string& to) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenRegularFile(from), std::fclose);
    if (!in) return false;
    FileReplacement out(to);
    char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        if (!out.write(chunk, got)) return false;
    }
    return std::ferror(in.get()) == 0 && out.commit();
}

}  // namespace

std::string InstalledDataFolderOf(const std::string& programPath) {
    const fs::path data = fs::path(programPath).parent_path().parent_path() / "share" / "vq-service";
    return isDirectory(data) ? data.lexically_normal().string() : std::string();
}

std::string InstalledDataFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : InstalledDataFolderOf(program.string());
}

bool HoldsWorkingFiles(const std::string& folder) {
    const fs::path dir(folder);
    return isFile(dir / "resources" / "settings.container") && isDirectory(dir / "languages");
}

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
        for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path relative = fs::relative(it->path(), data);
            const fs::path target = fs::path(folder) / relative;
            std::error_code step;
            if (it->is_directory(step)) {
                fs::create_directories(target, step);
            } else if (it->is_regular_file(step) && NeedsInstalledCopy(it->path().string(), target.string(), relative)) {
                CopyWhole(it->path().string(), target.string());
            }
        }
    }
    // An empty choice file names no language: it is what a full disk left, not a choice.
    const fs::path choice = fs::path(folder) / kLanguageChoiceFile;
    const fs::file_status status = fs::symlink_status(choice, ec);
    if (!fs::exists(status) || (fs::is_regular_file(status) && fs::file_size(choice, ec) == 0 && !ec)) {
        const bool offered = isFile(fs::path(folder) / "languages" / (language + ".lang"));
        WriteLanguageChoice(offered ? language : "english", folder);
    }
    return true;
}

}  // namespace vq
