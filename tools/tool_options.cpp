// The language file and result lists of the vqtool commands.
#include "tools/tool_options.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "container/container.h"
#include "lang/work_folder.h"

namespace vq::tool {

namespace {

std::string programFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

bool LoadToolLanguage(const std::string& language, const std::string& languagesDir, CaptionTable& table,
                      const char* command) {
    const std::string file = language + ".lang";
    std::vector<std::string> candidates;
    if (!languagesDir.empty()) {
        candidates = {languagesDir + "/" + file};
    } else {
        candidates = {"languages/" + file};
        const std::string installed = InstalledDataFolder();
        if (!installed.empty()) candidates.push_back(installed + "/languages/" + file);
        const std::string beside = programFolder();
        if (!beside.empty()) candidates.push_back(beside + "/languages/" + file);
    }
    for (const std::string& path : candidates) {
        if (LoadLanguageFile(path, table)) {
            table.languageName = language;
            return true;
        }
    }
    std::fprintf(stderr, "vqtool %s: language file not found:", command);
    for (const std::string& path : candidates) std::fprintf(stderr, " %s", path.c_str());
    std::fprintf(stderr, "\n(use --languages DIR and --language NAME)\n");
    return false;
}

std::string ResourceFolder() {
    std::error_code ec;
    if (std::filesystem::is_regular_file(kSettingsContainer, ec)) return ".";
    const std::string installed = InstalledDataFolder();
    return installed.empty() ? "." : installed;
}

std::string ResourcePath(const std::string& relative) {
    const std::string folder = ResourceFolder();
    return folder == "." ? relative : folder + "/" + relative;
}

bool EnterToolWorkFolder(const std::string& requested) {
    std::error_code ec;
    const WorkFolderChoice choice = ChooseWorkFolder(requested, std::filesystem::current_path(ec).string(), HomeFolder());
    std::string error;
    if (!HoldsWorkingFiles(choice.folder) &&
        !FillWorkFolder(choice.folder, InstalledDataFolder(),
                        DefaultLanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")),
                        error)) {
        std::fprintf(stderr, "vqtool: cannot work in %s: %s\n", choice.folder.c_str(), error.c_str());
        return false;
    }
    std::filesystem::current_path(choice.folder, ec);
    if (ec) {
        std::fprintf(stderr, "vqtool: cannot work in %s: %s\n", choice.folder.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool TakeFlag(std::vector<std::string>& args, const char* flag) {
    const auto at = std::find(args.begin(), args.end(), flag);
    if (at == args.end()) return false;
    args.erase(at);
    return true;
}

bool MarkListed(const std::string& list, MeasurementSet& set, const char* command) {
    std::size_t from = 0;
    while (true) {
        std::size_t comma = list.find(',', from);
        std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        bool digits = !item.empty() && item.size() <= 9 && item.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) {
            std::fprintf(stderr,
                         "vqtool %s: --only wants result numbers counted from 1 as the table counts them, "
                         "separated by commas: '%s'\n",
                         command, list.c_str());
            return false;
        }
        const long number = std::stol(item);
        if (number < 1 || number > set.count) {
            std::fprintf(stderr, "vqtool %s: --only %s: the set has results 1 to %d\n", command, item.c_str(), set.count);
            return false;
        }
        set.marked[static_cast<std::size_t>(number - 1)] = 1;
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

WorkingValues WorkingValuesOfFolder() {
    WorkingValues wv;
    std::error_code ec;
    if (std::filesystem::is_regular_file(kCriteriaFile, ec)) LoadCriteria(wv);
    return wv;
}

void StartOffscreenGui() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vqtool";
    static char* argv[] = {name, nullptr};
    // Kept for the rest of the run: ending it in a static destructor would outlive Qt's own.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

QFont ChartLabelFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

}  // namespace vq::tool
