// Options that several vqtool commands share: the language file and a list of results.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"

namespace vq::tool {

// Loads NAME.lang from `languagesDir` when given, else from ./languages, else from the installed
// data (share/vq-service/languages), else from the folder languages beside vqtool. False, with a message naming `command` and the places tried.
bool LoadToolLanguage(const std::string& language, const std::string& languagesDir, CaptionTable& table,
                      const char* command);

// The folder of vqtool's own files (vq_devices, kryteria, resources/): the current folder when it
// is a working folder (it holds the working files, vq_devices or kryteria, or --workdir entered
// it), else the folder the window works in started from here (~/VQ-SERVICE), which need not
// exist yet. "." for the current folder, else an absolute path. Files named on the command line
// (sets, firmware files, outputs) stay relative to the current folder.
const std::string& ToolWorkFolder();
// `relative` (such as "vq_devices") inside ToolWorkFolder(): unchanged for the current folder.
std::string InToolWorkFolder(const std::string& relative);
// "the current folder" or the folder's path, for messages and --help.
std::string ToolWorkFolderText();
// Before a command writes into ToolWorkFolder(): makes and fills it from the installed data when
// it is not a working folder yet, as the window does. False, with a message naming `command`.
bool PrepareToolWorkFolder(const char* command);

// Where resources/ (the settings container and its key) is: the current folder when it has
// them, else ToolWorkFolder() when it has them, else the installed data.
std::string ResourceFolder();
// `relative` (such as "resources/container.key") inside ResourceFolder().
std::string ResourcePath(const std::string& relative);

// --workdir DIR: enters DIR, made and filled from the installed data as the window does when it
// does not hold the working files yet. False, with a message, when that fails.
bool EnterToolWorkFolder(const std::string& requested);

// The words of every command line, one convention for all commands:
// - "--NAME=VALUE" is the same as "--NAME VALUE" (SplitOptionValues does it before a command runs);
// - "--" ends the options: every word after it is an operand, even one that begins with "-";
// - an operand may not begin with "-" otherwise (one "-" alone is an operand: standard input).
inline constexpr const char* kEndOfOptions = "--";

// "--NAME=VALUE" split into "--NAME" and "VALUE" up to the first "--". 0, or kExitUsage (said
// with BadArguments) for "--NAME=VALUE" where `help` gives --NAME no value.
int SplitOptionValues(const char* command, const char* synopsis, const char* options, std::vector<std::string>& args);
// Whether the help (its synopsis and options) gives `option` a value ("--timeout SECONDS").
bool OptionTakesValue(const char* synopsis, const char* options, const std::string& option);

// The index of the first "--" (args.size() without one).
std::size_t OptionsEnd(const std::vector<std::string>& args);
// Whether args[i] stands before "--" and begins with "-" (and is not "-" alone).
bool IsOption(const std::vector<std::string>& args, std::size_t i);
// Whether args[i] is the "--" that ends the options (the first one).
bool IsEndOfOptions(const std::vector<std::string>& args, std::size_t i);
// For a command whose options were taken out of `args`: an option still there is named
// (kExitUsage, said with BadArguments); else "--" is dropped, and 0.
int TakeOperands(const char* command, std::vector<std::string>& args);

// Whether `flag` stands among the options (before "--"); it is taken out of them.
bool TakeFlag(std::vector<std::string>& args, const char* flag);

// Marks the results listed in "I,J,..." (numbered from 1, as the results table numbers them);
// false, with a message, on a bad list.
bool MarkListed(const std::string& list, MeasurementSet& set, const char* command);

// The arguments of the commands that write a set's pages (pdf, report): SET and OUT.pdf, --only,
// --language and --languages, besides each command's own switches and valued options.
struct SetOutputOptions {
    std::string setPath, outPath;
    bool onlyMarked = false;
    std::string only;  // "I,J,..." of --only
    std::string language = "english", languagesDir;
};
struct SwitchOption {
    const char* name;  // "--charts"
    bool* given;
};
struct ValuedOption {
    const char* name;  // "--info"
    std::string* value;
};
// 0 when parsed, else the exit status (kExitUsage, said with BadArguments).
int ParseSetOutputOptions(const char* command, const std::vector<std::string>& args, SetOutputOptions& options,
                          std::initializer_list<SwitchOption> switches, std::initializer_list<ValuedOption> valued = {});

// What both then do: OUT.pdf must not name SET; the language file loaded, the set read, the
// results of --only marked, and the set rated against the folder's working values. 0 when done,
// else the exit status, said.
int LoadSetForOutput(const char* command, const SetOutputOptions& options, CaptionTable& captions,
                     std::optional<MeasurementSet>& set, WorkingValues& wv);

// The set file of a command: refused unless it is a well-formed set (kExitBadData, or
// kExitFileError when it cannot be read), the reason said. 0 with `set` read.
int ReadSetForCommand(const char* command, const std::string& path, std::optional<MeasurementSet>& set);

// The working values of "kryteria" in ToolWorkFolder() when there is one; the defaults
// otherwise, without writing the file.
WorkingValues WorkingValuesOfFolder();

// The GUI layer that fonts and images need, without a screen (made once, kept to the end).
void StartOffscreenGui();

// The chart label's font, as the main window's chart strip has it.
QFont ChartLabelFont();

}  // namespace vq::tool
