// vqtool firmware: the update server and the programming from the command line.
//
//   firmware list [--trace] [--timeout SECONDS] [--json]
//                                      the versions on the update server, newest first
//   firmware get VERSION [--trace] [--timeout SECONDS]
//                                      downloads VERSION.efeed into the current folder
//   firmware program NAME FILE [--boot-loader] [--key FILE] [--yes]
//   firmware server                    the update server, user and folder of the settings
//   firmware server HOST[:PORT] USER FOLDER
//                                      writes new settings; the password is read from the
//                                      terminal without echo, or from standard input
//                                      programs the VQ NAME with the firmware file FILE,
//                                      after a question unless --yes
//
// The update server's settings come from resources/settings.container with resources/container.key.
// --trace prints the FTP dialogue on stderr, the password masked. --timeout bounds the whole
// listing or download (default 120 s). A downloaded file replaces VERSION.efeed only when it is a
// whole container of the installation's key.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "admin/firmware_programming.h"
#include "admin/update_engine.h"
#include "container/container_writer.h"
#include "app_env/work_folder.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/json_output.h"
#include "tools/tool_options.h"
#include "tools/printable.h"

namespace vq::tool {

const CommandHelp kFirmwareHelp = {
    "firmware",
    "firmware list [--trace] [--timeout SECONDS] [--json]\n"
    "firmware get VERSION [--trace] [--timeout SECONDS]\n"
    "firmware program NAME FILE [--boot-loader] [--key FILE] [--yes]\n"
    "firmware server [HOST[:PORT] USER FOLDER]",
    "list: the firmware versions on the update server, newest first.\n"
    "get: downloads VERSION.efeed from the update server into the current folder; it replaces\n"
    "a file of that name only when it is a whole container of the installation's key.\n"
    "program: writes the firmware file FILE into the VQ NAME through its boot loader, after a\n"
    "question on the terminal (y or yes programs); the VQ restarts afterwards.\n"
    "server: shows the update server, its user and folder (never the password); with HOST[:PORT]\n"
    "USER FOLDER it writes new settings for a site's own server, the password read from the\n"
    "terminal without echo or as the first line of standard input (never from the command line),\n"
    "and keeps the settings before as resources/settings.container.bak.\n"
    "The update server's settings come from resources/settings.container with\n"
    "resources/container.key of the working folder (see vqtool --help), else of the installed data;\n"
    "new settings go to the working folder, never to the installed data.",
    "VERSION           a version the list shows, e.g. 4.80\n"
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n"
    "                  Bluetooth name BlueZ knows\n"
    "FILE              a firmware file (*.efeed), at most 64256 bytes\n"
    "--trace           the FTP dialogue on stderr, the password masked\n"
    "--timeout SECONDS bounds the whole listing or download, 1 to 86400 (default 120)\n"
    "--json            list: the versions as one JSON object {\"versions\": [...]}\n"
    "--boot-loader     the VQ already waits in its boot loader: \"#PG\" is not sent\n"
    "--key FILE        the key of FILE (default: resources/container.key)\n"
    "--yes             program without asking\n"
    "HOST[:PORT]       server: the update server's name or address, the port 21 unless given\n"
    "USER FOLDER       server: the FTP login's user and the folder of the firmware files",
    {{kExitOk, "listed, downloaded or programmed"},
     {kExitFailed, "no update directory, no such firmware file, a failed or timed-out transfer\n"
                   "      (its code printed), a refused certificate, a server that refused TLS (the\n"
                   "      password is then not sent), or the programming failed (its result\n"
                   "      printed, -1 to -12)"},
     {kExitDeclined, "not programmed"},
     {kExitUsage, ""},
     {kExitBadData, "FILE is not a firmware container for the key, or is too large; a downloaded\n"
                    "      file that is damaged (not kept); a listing too large; a malformed key file\n"
                    "      or settings container"},
     {kExitUnreachable, "the update server cannot be reached or refused the login, or NAME could\n"
                        "      not be opened"},
     {kExitFileError, "FILE, the key file or the settings container cannot be read"}},
    "firmware program VQ-1234 4.80.efeed",
};

namespace {

int Usage(const std::string& why) { return BadArguments("firmware", why); }

int UpdateExit(const UpdateResult& result, const std::string& server) {
    if (result.status != UpdateStatus::Ok)
        std::fprintf(stderr, "vqtool firmware: %s\n", Printable(UpdateResultText(result, server)).c_str());
    switch (result.status) {
        case UpdateStatus::Ok: return kExitOk;
        case UpdateStatus::Cancelled:
        case UpdateStatus::InternetWrong: return kExitUnreachable;
        case UpdateStatus::ListingTooLarge:
        case UpdateStatus::Damaged: return kExitBadData;
        case UpdateStatus::CertificateRefused:
        case UpdateStatus::TlsRefused:
        case UpdateStatus::NoDirectory:
        case UpdateStatus::NoNewVersion:
        case UpdateStatus::DownloadFailed: return kExitFailed;
    }
    return kExitFailed;
}

// 0 when the settings are read, else the exit code.
int Login(UpdateLogin& login, bool trace) {
    ServerSettings settings;
    StderrMessages messages("vqtool firmware: ");
    if (const LoadSettingsResult read = LoadServerSettings(settings, messages, ResourceFolder());
        read != LoadSettingsResult::Loaded) {
        std::fprintf(stderr, "vqtool firmware: no usable update-server settings in resources/\n");
        return read == LoadSettingsResult::MissingContainer ? kExitFileError : kExitBadData;
    }
    login = LoginFromSettings(settings);
    std::fill(settings.UpdatePassword.begin(), settings.UpdatePassword.end(), u'\0');
    DiagnosticLog* log = ToolDiagnosticLog();
    if (log) log->addSecret(login.password);
    if (trace || log) {
        login.trace = [trace, log](const std::string& line) {
            if (log) log->recordLine("ftp " + Printable(line));
            if (trace) std::fputs(Printable(line).append("\n").c_str(), stderr);
        };
    }
    return 0;
}

// A line from the terminal with its echo off, else the first line of standard input.
std::optional<std::string> ReadPassword(const std::string& prompt) {
    const bool terminal = ::isatty(0);
    termios before {};
    const bool hide = terminal && ::tcgetattr(0, &before) == 0;
    if (terminal) std::fprintf(stderr, "%s", prompt.c_str());
    if (hide) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(0, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (hide) {
        ::tcsetattr(0, TCSAFLUSH, &before);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!read || line.empty()) {
        WipeText(line);
        return std::nullopt;
    }
    return line;
}

// HOST or HOST:PORT with a port of 1 to 65535; no spaces, no URL.
bool IsServerSetting(const std::string& server) {
    if (server.empty() || server.find_first_of(" \t/@") != std::string::npos) return false;
    const std::size_t colon = server.rfind(':');
    if (colon == std::string::npos) return true;
    const std::string port = server.substr(colon + 1);
    if (colon == 0 || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

const char* ProblemText(ServerSettingProblem problem) {
    switch (problem) {
        case ServerSettingProblem::None: break;
        case ServerSettingProblem::Empty: return "is empty";
        case ServerSettingProblem::TooLong: return "is longer than 63 bytes";
        case ServerSettingProblem::LineBreak: return "holds a line break";
    }
    return "is fine";
}

void WipeSettings(ServerSettings& settings) {
    std::fill(settings.UpdatePassword.begin(), settings.UpdatePassword.end(), u'\0');
    settings = ServerSettings();
}

int ShowServer() {
    ServerSettings settings;
    StderrMessages messages("vqtool firmware: ");
    const std::string folder = ResourceFolder();
    if (const LoadSettingsResult read = LoadServerSettings(settings, messages, folder); read != LoadSettingsResult::Loaded) {
        std::fprintf(stderr, "vqtool firmware: no usable update-server settings in %s/resources/\n", folder.c_str());
        return read == LoadSettingsResult::MissingContainer ? kExitFileError : kExitBadData;
    }
    std::printf("server:   %s\nuser:     %s\nfolder:   %s\nsettings: %s\n", Printable(ToUtf8(settings.UpdateServer)).c_str(),
                Printable(ToUtf8(settings.UpdateUserName)).c_str(), Printable(ToUtf8(settings.UpdateDirectory)).c_str(),
                Printable(folder + "/" + kSettingsContainer).c_str());
    WipeSettings(settings);
    return kExitOk;
}

int SetServer(const std::vector<std::string>& plain) {
    if (!IsServerSetting(plain[0])) return Usage("server wants HOST or HOST:PORT (port 1 to 65535), not '" + Printable(plain[0]) + "'");
    ServerSettings settings;
    settings.UpdateServer = ToU16(plain[0]);
    settings.UpdateUserName = ToU16(plain[1]);
    settings.UpdateDirectory = ToU16(plain[2]);
    settings.UpdatePassword = u"-";  // checked below, once read
    int which = 0;
    const char* names[] = {"USER", "password", "HOST[:PORT]", "FOLDER"};
    if (const ServerSettingProblem problem = CheckServerSettings(settings, which); problem != ServerSettingProblem::None)
        return Usage(std::string(names[which]) + " " + ProblemText(problem));

    // Into the working folder, made and filled when new; never into the installed data.
    const std::string folder = ToolWorkFolder();
    std::string error;
    if (!HoldsWorkingFiles(folder) &&
        !FillWorkFolder(folder, InstalledDataFolder(),
                        DefaultLanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")),
                        error)) {
        std::fprintf(stderr, "vqtool firmware: cannot work in %s: %s\n", folder.c_str(), error.c_str());
        return kExitFileError;
    }
    std::optional<std::string> password = ReadPassword("password of " + Printable(plain[1]) + " at " + Printable(plain[0]) + ": ");
    if (!password) return Usage("server: no password on the terminal or standard input");
    settings.UpdatePassword = ToU16(*password);
    WipeText(*password);
    if (const ServerSettingProblem problem = CheckServerSetting(settings.UpdatePassword); problem != ServerSettingProblem::None) {
        WipeSettings(settings);
        return Usage(std::string("the password ") + ProblemText(problem));
    }
    const WriteSettingsResult written = WriteServerSettings(settings, folder, error);
    WipeSettings(settings);
    switch (written) {
        case WriteSettingsResult::Written: break;
        case WriteSettingsResult::BadSetting: return Usage(error);
        case WriteSettingsResult::NoKey:
            std::fprintf(stderr, "vqtool firmware: %s\n", error.c_str());
            return kExitBadData;
        case WriteSettingsResult::CannotWrite:
            std::fprintf(stderr, "vqtool firmware: the settings cannot be written: %s\n", error.c_str());
            return kExitFileError;
    }
    const std::string path = folder + "/" + kSettingsContainer;
    std::error_code ec;
    const bool backup = std::filesystem::exists(folder + "/" + kSettingsContainerBackup, ec);
    std::printf("update server %s, user %s, folder %s written to %s%s\n", Printable(plain[0]).c_str(),
                Printable(plain[1]).c_str(), Printable(plain[2]).c_str(), Printable(path).c_str(),
                backup ? " (the settings before kept as settings.container.bak)" : "");
    return kExitOk;
}

int Program(const Args& args) {
    std::vector<std::string> plain;
    bool bootLoader = false;
    bool yes = false;
    std::string keyFile = ResourcePath(kContainerKeyFile);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) plain.push_back(args[i]);
        else if (args[i] == "--boot-loader") bootLoader = true;
        else if (args[i] == "--yes") yes = true;
        else if (args[i] == "--key" && i + 1 < args.size()) keyFile = args[++i];
        else return Usage("unknown option '" + args[i] + "'");
    }
    if (plain.size() != 2 || plain[0].empty()) return Usage("program wants NAME and FILE");
    const std::optional<ContainerKey> key = ReadContainerKey(keyFile);
    if (!key) {
        std::fprintf(stderr, "vqtool firmware: '%s' is not a key file of 32 hexadecimal digits\n", keyFile.c_str());
        return UnreadableOrBad(keyFile);
    }
    if (const int file = UnreadableOrBad(plain[1]); file == kExitFileError) {
        std::fprintf(stderr, "vqtool firmware: cannot read '%s'\n", Printable(plain[1]).c_str());
        return file;
    }
    auto exitOf = [&](ProgramResult result) -> int {
        if (result == ProgramResult::Ok) return kExitOk;
        if (result == ProgramResult::BadFile) return UnreadableOrBad(plain[1]);
        if (result == ProgramResult::TooLarge) return kExitBadData;
        return kExitFailed;
    };
    // The file's checks first: one that cannot be programmed is neither asked about nor opens the
    // link.
    long size = 0;
    if (const ProgramResult checked = CheckFirmwareFile(plain[1], size); checked != ProgramResult::Ok) {
        std::printf("result %d (%s)\n", CodeNumber(checked), ProgramResultText(checked));
        return exitOf(checked);
    }
    if (!yes && !AskYesNo("Program the VQ '" + Printable(plain[0]) + "' with '" + Printable(plain[1]) +
                          "'? It restarts afterwards.")) {
        std::fprintf(stderr, "vqtool firmware: not programmed\n");
        return kExitDeclined;
    }
    DeviceLink link;
    if (const int failed = OpenDevice(plain[0], link)) return failed;
    long total = 0, done = 0;
    ProgrammingHooks hooks;
    hooks.progressMaximum = [&](int, long blocks) { total = blocks; };
    hooks.progressStep = [&] { std::fprintf(stderr, "\rblock %ld/%ld", ++done, total); };
    // A VQ left in its boot loader prompts with "?" until it is answered with "u".
    const ProgramResult result = ProgramFirmware(link, plain[1], *key,
                                                 bootLoader ? BootLoaderState::Prompting : BootLoaderState::NotEntered, hooks);
    if (done > 0) std::fputc('\n', stderr);
    std::printf("result %d (%s)\n", CodeNumber(result), ProgramResultText(result));
    return exitOf(result);
}

}  // namespace

int Firmware(const Args& args) {
    if (args.empty()) return Usage("list, get, program or server expected");
    const std::string& what = args[0];
    if (what == "program") return Program(Args(args.begin() + 1, args.end()));
    if (what == "server") {
        std::vector<std::string> plain(args.begin() + 1, args.end());
        for (const std::string& a : plain)
            if (!a.empty() && a[0] == '-') return Usage("unknown option '" + Printable(a) + "'");
        if (plain.empty()) return ShowServer();
        if (plain.size() == 3) return SetServer(plain);
        return Usage("server, or server HOST[:PORT] USER FOLDER (the password is asked, never given here)");
    }
    bool trace = false, json = false;
    TransferControl control;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            plain.push_back(args[i]);
        } else if (args[i] == "--trace") {
            trace = true;
        } else if (args[i] == "--json" && what == "list") {
            json = true;
        } else if (args[i] == "--timeout" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            char* end = nullptr;
            const long seconds = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || seconds < 1 || seconds > 86400)
                return Usage("--timeout wants 1 to 86400 seconds");
            control.timeLimitS = seconds;
        } else {
            return Usage("unknown option '" + args[i] + "'");
        }
    }
    UpdateLogin login;
    if (what == "list" && plain.empty()) {
        if (const int failed = Login(login, trace); failed != 0) return failed;
        std::vector<std::string> versions;
        const UpdateResult result = ListUpdates(login, versions, control);
        if (json && result.status == UpdateStatus::Ok) {
            std::printf("%s\n", JsonObject().texts("versions", versions).str().c_str());
        } else if (!json) {
            for (const std::string& version : versions) std::printf("%s\n", Printable(version).c_str());
        }
        return UpdateExit(result, login.server);
    }
    if (what == "get" && plain.size() == 1) {
        if (const int failed = Login(login, trace); failed != 0) return failed;
        const std::string keyFile = ResourcePath(kContainerKeyFile);
        const std::optional<ContainerKey> key = ReadContainerKey(keyFile);
        if (!key) {
            std::fprintf(stderr, "vqtool firmware: no key file %s\n", keyFile.c_str());
            return UnreadableOrBad(keyFile);
        }
        std::string local;
        const UpdateResult result = DownloadUpdate(login, plain[0] + kFirmwareExtension, ".", local, *key, control);
        if (result.status == UpdateStatus::Ok) std::printf("%s\n", Printable(local).c_str());
        return UpdateExit(result, login.server);
    }
    return Usage("list, get VERSION, program NAME FILE or server expected");
}

}  // namespace vq::tool
