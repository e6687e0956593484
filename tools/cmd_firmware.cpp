// vqtool firmware: the update server and the programming from the command line.
//
//   firmware list [--trace] [--timeout SECONDS] [--json]
//                                      the versions on the update server, newest first
//   firmware get VERSION [--trace] [--timeout SECONDS]
//                                      downloads VERSION.efeed into the current folder
//   firmware program NAME FILE [--boot-loader] [--key FILE] [--yes]
//                                      programs the VQ NAME with the firmware file FILE,
//                                      after a question unless --yes
//
// The update server's settings come from resources/settings.container with resources/container.key.
// --trace prints the FTP dialogue on stderr, the password masked. --timeout bounds the whole
// listing or download (default 120 s). A downloaded file replaces VERSION.efeed only when it is a
// whole container of the installation's key.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "admin/firmware_programming.h"
#include "admin/update_engine.h"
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
    "firmware program NAME FILE [--boot-loader] [--key FILE] [--yes]",
    "list: the firmware versions on the update server, newest first.\n"
    "get: downloads VERSION.efeed from the update server into the current folder; it replaces\n"
    "a file of that name only when it is a whole container of the installation's key.\n"
    "program: writes the firmware file FILE into the VQ NAME through its boot loader, after a\n"
    "question on the terminal (y or yes programs); the VQ restarts afterwards.\n"
    "The update server's settings come from resources/settings.container with\n"
    "resources/container.key of the current folder.",
    "VERSION           a version the list shows, e.g. 4.80\n"
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n"
    "                  Bluetooth name BlueZ knows\n"
    "FILE              a firmware file (*.efeed), at most 64256 bytes\n"
    "--trace           the FTP dialogue on stderr, the password masked\n"
    "--timeout SECONDS bounds the whole listing or download, 1 to 86400 (default 120)\n"
    "--json            list: the versions as one JSON object {\"versions\": [...]}\n"
    "--boot-loader     the VQ already waits in its boot loader: \"#PG\" is not sent\n"
    "--key FILE        the key of FILE (default: resources/container.key)\n"
    "--yes             program without asking",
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

int UpdateExit(const UpdateResult& result) {
    if (result.status != UpdateStatus::Ok)
        std::fprintf(stderr, "vqtool firmware: %s\n", UpdateResultText(result).c_str());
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

int Program(const Args& args) {
    std::vector<std::string> plain;
    bool bootLoader = false;
    bool yes = false;
    std::string keyFile = ResourcePath(kContainerKeyFile);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--boot-loader") bootLoader = true;
        else if (args[i] == "--yes") yes = true;
        else if (args[i] == "--key" && i + 1 < args.size()) keyFile = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage("unknown option '" + args[i] + "'");
        else plain.push_back(args[i]);
    }
    if (plain.size() != 2 || !IsDeviceName(plain[0])) return Usage("program wants NAME and FILE");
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
    if (args.empty()) return Usage("list, get or program expected");
    const std::string& what = args[0];
    if (what == "program") return Program(Args(args.begin() + 1, args.end()));
    bool trace = false, json = false;
    TransferControl control;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--trace") {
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
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage("unknown option '" + args[i] + "'");
        } else {
            plain.push_back(args[i]);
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
        return UpdateExit(result);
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
        return UpdateExit(result);
    }
    return Usage("list, get VERSION or program NAME FILE expected");
}

}  // namespace vq::tool
