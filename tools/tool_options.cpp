// The language file and result lists of the vqtool commands.
#include "tools/tool_options.h"

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "container/container.h"
#include "link/known_devices.h"
#include "measure/record.h"
#include "app_env/work_folder.h"
#include "tools/exit_codes.h"

namespace vq::tool {

namespace {

// Settles what the commands share: the folder of the working files, the places of language and
// resource files, the split of arguments into options and operands, and the reading and rating of
// a set. gToolWorkFolder keeps the chosen folder for the run; EnterToolWorkFolder sets it,
// otherwise the first call of ToolWorkFolder decides. The option parsers look for a value in the
// next word, so SplitOptionValues has to run before them where "--name=value" is to be accepted.
// LoadSetForOutput takes the options that ParseSetOutputOptions filled.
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
    // A folder given by the user is the one place searched, so a wrong --languages fails instead
    // of finding a file elsewhere. Without it the order is the current folder, the installed data,
    // then the program's folder, and the first file that loads wins.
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
            // The name is set after a successful load, so a failed search leaves it as it was.
            table.languageName = language;
            return true;
        }
    }
    std::fprintf(stderr, "vqtool %s: language file not found:", command);
    for (const std::string& path : candidates) std::fprintf(stderr, " %s", path.c_str());
    std::fprintf(stderr, "\n(use --languages DIR and --language NAME)\n");
    return false;
}

namespace {

// Set once: by --workdir, or at the first question.
std::optional<std::string> gToolWorkFolder;

// The error_code form does not throw: a missing or unreachable path is simply false.
bool IsRegular(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

const std::string& ToolWorkFolder() {
    if (!gToolWorkFolder) {
        std::error_code ec;
        const std::string current = std::filesystem::current_path(ec).string();
        // An unknown current folder also gives ".", because relative names are all that is left to
        // work with then.
        if (ec || HoldsWorkingFiles(current) || IsRegular(kKnownDevicesFile) || IsRegular(kCriteriaFile)) {
            gToolWorkFolder = ".";
        } else {
            // The same rule as the window's: the per-user folder when the current one holds no
            // working files.
            gToolWorkFolder = ChooseWorkFolder("", current, HomeFolder()).folder;
            // The current folder is always stored as ".", the value that the functions below
            // compare with to keep relative names unchanged.
            if (gToolWorkFolder->empty() || *gToolWorkFolder == current) gToolWorkFolder = ".";
        }
    }
    return *gToolWorkFolder;
}

std::string InToolWorkFolder(const std::string& relative) {
    const std::string& folder = ToolWorkFolder();
    // With the folder "/data/vq", "kryteria" becomes "/data/vq/kryteria". An absolute `relative`
    // would replace the folder, as path's "/" operator does.
    return folder == "." ? relative : (std::filesystem::path(folder) / relative).string();
}

std::string ToolWorkFolderText() {
    const std::string& folder = ToolWorkFolder();
    return folder == "." ? "the current folder" : folder;
}

bool PrepareToolWorkFolder(const char* command) {
    const std::string& folder = ToolWorkFolder();
    // The current folder is used as it is and never filled; another folder is filled only while it
    // holds no working files.
    if (folder == "." || HoldsWorkingFiles(folder)) return true;
    std::string error;
    // The variables are passed in the order in which the system's locale rules rank them. getenv
    // gives null for an unset one, so DefaultLanguageForLocale has to accept null.
    if (FillWorkFolder(folder, InstalledDataFolder(),
                       DefaultLanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")),
                       error))
        return true;
    std::fprintf(stderr, "vqtool %s: cannot work in %s: %s\n", command, folder.c_str(), error.c_str());
    return false;
}

std::string ResourceFolder() {
    // The settings container decides for all resources: the folder that holds it also supplies the
    // key file, so files of two folders are not mixed.
    if (IsRegular(kSettingsContainer)) return ".";
    if (ToolWorkFolder() != "." && IsRegular(InToolWorkFolder(kSettingsContainer))) return ToolWorkFolder();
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
    // Filled before the change of folder below, while a relative choice.folder still counts from
    // the old one.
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
    // The process now stands in the chosen folder, so "." is right from here on. Relative paths
    // resolved later, those in the arguments included, count from this folder too.
    gToolWorkFolder = ".";
    return true;
}

int SplitOptionValues(const char* command, const char* synopsis, const char* options, std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size() && args[i] != kEndOfOptions; ++i) {
        const std::string& a = args[i];
        const std::size_t equals = a.find('=');
        // Left alone are words without "--" in front, without "=", or with no name before it, such
        // as "--=x".
        if (a.size() < 3 || a.compare(0, 2, "--") != 0 || equals == std::string::npos || equals == 2) continue;
        // The first "=" splits, so "--key=a=b" gives "--key" and "a=b". Both parts are copies
        // because the insert below may move the strings that `a` refers to.
        const std::string name = a.substr(0, equals), value = a.substr(equals + 1);
        // A switch that the help mentions takes no value, so "--json=yes" is refused. A name the
        // help does not mention is split all the same, and the command's own parser then has to
        // refuse it.
        if (synopsis && !OptionTakesValue(synopsis, options, name) &&
            (std::strstr(synopsis, name.c_str()) || (options && std::strstr(options, name.c_str()))))
            return BadArguments(command, name + " takes no value");
        args[i] = name;
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, value);
        // Steps over the inserted value, so that a value such as "--a=b" is not split in its turn.
        ++i;
    }
    return 0;
}

// Reads the answer from the help text, so the wording there matters. In the help of show,
// "[--language NAME" has a capital after one blank and takes a value. "--json" is followed by "]"
// in the synopsis and by several blanks in the options, so it takes none.
bool OptionTakesValue(const char* synopsis, const char* options, const std::string& option) {
    // "--NAME VALUE" with VALUE in capitals ("--key FILE", "--only I,J,...", "--pin -").
    for (const char* text : {synopsis, options}) {
        if (!text) continue;
        const std::string help = text;
        for (std::size_t at = help.find(option); at != std::string::npos; at = help.find(option, at + 1)) {
            const std::size_t after = at + option.size();
            // The name must stand alone: a search for "--language" also hits "--languages", where
            // an "s" follows instead of a blank. The tests of `at` and `after` keep the reads
            // inside the text.
            const bool wholeName = (at == 0 || help[at - 1] == ' ' || help[at - 1] == '[' || help[at - 1] == '\n' ||
                                    help[at - 1] == '|') &&
                                   after + 1 < help.size() && help[after] == ' ';
            if (wholeName && (std::isupper(static_cast<unsigned char>(help[after + 1])) || help[after + 1] == '-'))
                return true;
        }
    }
    return false;
}

std::size_t OptionsEnd(const std::vector<std::string>& args) {
    // Without "--" this is args.size(), so the whole list is open to options.
    return static_cast<std::size_t>(std::find(args.begin(), args.end(), kEndOfOptions) - args.begin());
}

bool IsOption(const std::vector<std::string>& args, std::size_t i) {
    // A lone "-" is an operand because of the size test, and so is an empty word.
    return i < OptionsEnd(args) && args[i].size() > 1 && args[i][0] == '-';
}

// The test against the size is needed because OptionsEnd equals it when there is no "--".
bool IsEndOfOptions(const std::vector<std::string>& args, std::size_t i) { return i < args.size() && i == OptionsEnd(args); }

int TakeOperands(const char* command, std::vector<std::string>& args) {
    // Checked before "--" is removed, since afterwards nothing marks the words behind it as
    // operands. {"--", "-vq"} passes and leaves {"-vq"}, which a second call would refuse as an
    // unknown option.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (IsOption(args, i)) return BadArguments(command, "unknown option '" + args[i] + "'");
    const std::size_t end = OptionsEnd(args);
    if (end < args.size()) args.erase(args.begin() + static_cast<std::ptrdiff_t>(end));
    return 0;
}

bool TakeFlag(std::vector<std::string>& args, const char* flag) {
    // The search stops at "--", so the same word behind it stays an operand. One occurrence is
    // taken out; a repeated flag stays in args.
    const auto end = args.begin() + static_cast<std::ptrdiff_t>(OptionsEnd(args));
    const auto at = std::find(args.begin(), end, flag);
    if (at == end) return false;
    args.erase(at);
    return true;
}

bool MarkListed(const std::string& list, MeasurementSet& set, const char* command) {
    std::size_t from = 0;
    while (true) {
        std::size_t comma = list.find(',', from);
        std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Nine digits at most fit a long on all usual platforms, so stol below cannot throw. Signs
        // and blanks are refused as well.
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
        // Results are counted from 1 and the marks from 0: "1,3" sets marks 0 and 2. A number
        // given twice sets the same mark again. Marks set before a bad item stay set when the
        // function returns false.
        set.marked[static_cast<std::size_t>(number - 1)] = 1;
        if (comma == std::string::npos) return true;
        // After a comma at the end, `from` equals the list's length. substr then gives an empty
        // item, which the digit test refuses, so "1," is an error.
        from = comma + 1;
    }
}

int ParseSetOutputOptions(const char* command, const std::vector<std::string>& args, SetOutputOptions& options,
                          std::initializer_list<SwitchOption> switches, std::initializer_list<ValuedOption> valued) {
    int positional = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsEndOfOptions(args, i)) continue;
        const bool option = IsOption(args, i);
        // `option` is part of both searches, so an operand behind "--" is not taken for a switch
        // that has the same name.
        const auto isSwitch = std::find_if(switches.begin(), switches.end(), [&](const SwitchOption& s) { return option && a == s.name; });
        const auto isValued = std::find_if(valued.begin(), valued.end(), [&](const ValuedOption& v) { return option && a == v.name; });
        if (!option) {
            // The first operand is SET and the second OUT.pdf, wherever the options stand between
            // them.
            if (positional >= 2) return BadArguments(command, "only SET and OUT.pdf may be given");
            (positional++ == 0 ? options.setPath : options.outPath) = a;
        } else if (isSwitch != switches.end()) {
            *isSwitch->given = true;
        } else if (isValued != valued.end() || a == "--only" || a == "--language" || a == "--languages") {
            // The value is the next word, whatever it looks like ("--info -" is a file named "-").
            if (i + 1 >= args.size() || args[i + 1].empty()) return BadArguments(command, a + " needs a value");
            const std::string& value = args[++i];
            // The caller's own options are tested first, so one named like a shared option would
            // take the value in its place.
            if (isValued != valued.end()) {
                *isValued->value = value;
            } else if (a == "--only") {
                options.onlyMarked = true;
                options.only = value;
            } else {
                (a == "--language" ? options.language : options.languagesDir) = value;
            }
        } else {
            return BadArguments(command, "unknown option '" + a + "'");
        }
    }
    if (positional < 2) return BadArguments(command, positional == 0 ? "no SET given" : "no OUT.pdf given");
    return 0;
}

int LoadSetForOutput(const char* command, const SetOutputOptions& options, CaptionTable& captions,
                     std::optional<MeasurementSet>& set, WorkingValues& wv) {
    std::error_code ec;
    // Compares the files themselves, not the spelling, so "a.meas" and "./a.meas" are the same. An
    // OUT.pdf that does not exist yet gives false and the work goes on.
    if (std::filesystem::equivalent(options.setPath, options.outPath, ec))
        return BadArguments(command, "OUT.pdf would replace the set file itself");
    if (const int status = ReadSetForCommand(command, options.setPath, set)) return status;
    if (!LoadToolLanguage(options.language, options.languagesDir, captions, command)) return kExitFileError;
    // Needs the set already read, because the numbers are checked against its count.
    if (options.onlyMarked && !MarkListed(options.only, *set, command)) return kExitUsage;
    wv = WorkingValuesOfFolder();
    // Rates after the working values are final, so that the output gets ratings that match `wv`.
    RateSet(*set, wv);
    return 0;
}

int ReadSetForCommand(const char* command, const std::string& path, std::optional<MeasurementSet>& set) {
    const SetFileVerdict verdict = CheckSetFile(path);
    // `set` must come in empty: a value left from before would be returned as success below, even
    // if the check failed.
    if (verdict.check == SetFileCheck::WellFormed) set = ReadSetFile(path);
    if (set) return 0;
    // WellFormed here means that the check passed but the read after it failed, for instance
    // because the file went away in between. That counts as a file error, not as bad data.
    if (verdict.check == SetFileCheck::CannotOpen || verdict.check == SetFileCheck::WellFormed) {
        std::fprintf(stderr, "vqtool %s: cannot read the set file '%s': %s\n", command, path.c_str(),
                     verdict.check == SetFileCheck::WellFormed ? "reading it failed" : SetFileCheckText(verdict).c_str());
        return kExitFileError;
    }
    std::fprintf(stderr, "vqtool %s: '%s' is not a set file: %s\n", command, path.c_str(), SetFileCheckText(verdict).c_str());
    return kExitBadData;
}

WorkingValues WorkingValuesOfFolder() {
    WorkingValues wv;
    std::error_code ec;
    // Without the file the values stay as WorkingValues sets them up, and nothing is written.
    if (const std::string path = InToolWorkFolder(kCriteriaFile); std::filesystem::is_regular_file(path, ec))
        LoadCriteria(wv, path);
    return wv;
}

void StartOffscreenGui() {
    // Qt allows one application object in a process, so a second call, or one in a program that
    // already has it, does nothing.
    if (QGuiApplication::instance()) return;
    // Has to be set before the constructor, which picks the platform plugin. It replaces a value
    // from the user's environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv later, so both have to live as long
    // as it does; hence the statics.
    static int argc = 1;
    static char name[] = "vqtool";
    static char* argv[] = {name, nullptr};
    // Kept for the rest of the run: ending it in a static destructor would outlive Qt's own.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// A QFont needs the application object, so StartOffscreenGui comes first. Where Tahoma is not
// installed, the style hint asks for another sans serif font, so label widths can differ between
// machines.
QFont ChartLabelFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

}  // namespace vq::tool
