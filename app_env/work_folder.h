// The working folder: the folder the program was started in when it holds the working files,
// otherwise a per-user folder (~/VQ-SERVICE) or the one asked for with --workdir, made and filled
// from the installed data on the first start. Plain C++, no Qt.
#pragma once

#include <string>

namespace vq {

inline constexpr const char* kUserWorkFolder = "VQ-SERVICE";

// share/vq-service beside the bin/ folder of `programPath`; empty when there is none.
std::string InstalledDataFolderOf(const std::string& programPath);
// The same for the running program.
std::string InstalledDataFolder();

// A folder holds the working files when it has the settings container and a languages folder.
bool HoldsWorkingFiles(const std::string& folder);

struct WorkFolderChoice {
    std::string folder;  // absolute
    bool fill = false;   // made and filled from the installed data
};

// `requested` (from --workdir, may be relative to `current`) wins; else `current` when it holds
// the working files; else `home`/VQ-SERVICE.
WorkFolderChoice ChooseWorkFolder(const std::string& requested, const std::string& current, const std::string& home);

// The user's home folder: $HOME, else the password database's entry.
std::string HomeFolder();

// "polski" for a Polish locale (the first set of LC_ALL, LC_MESSAGES, LANG starts with "pl"),
// else "english".
std::string DefaultLanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang);

// Makes `folder` and copies into it every file of `data` (languages/, resources/, the help
// files) that it lacks or holds cut short (shorter than the installed file and its beginning:
// what a full disk left), each through a temporary renamed into place when complete, and writes
// lang_choosed naming `language` when there is none or it is empty. Any other file the folder
// holds is never touched, nor ever the user's own (kryteria, lang_choosed, vq_devices, sets).
// False, with `error`, when the folder cannot be made.
bool FillWorkFolder(const std::string& folder, const std::string& data, const std::string& language,
                    std::string& error);

}  // namespace vq
