// vqtool firmware: the update server and the programming from the command line.
//
//   firmware list [--trace] [--timeout SECONDS]
//                                      the versions on the update server, newest first
//   firmware get VERSION [--trace] [--timeout SECONDS]
//                                      downloads VERSION.efeed into the current folder
//   firmware program NAME FILE [--boot-loader] [--key FILE]
//                                      programs the VQ NAME with the firmware file FILE
//
// The update server's settings come from resources/settings.container with resources/container.key.
// --trace prints the FTP dialogue on stderr, the password masked. --timeout bounds the whole
// listing or download (default 120 s). A downloaded file replaces VERSION.efeed only when it is a
// whole container of the installation's key.
//
// Exit codes of list and get: 0 done, 1 the server cannot be reached, refused the login or its
// certificate, 2 no update directory, 3 no such firmware file, 4 the listing or the transfer
// failed or ran out of time (its code is printed), 65 the listing is too large or the file
// downloaded is damaged, 10 no usable settings. program exits with the programming result without its sign (99, 98,
// 1 to 10) and prints it; 69: the VQ could not be opened. 64: bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "admin/firmware_programming.h"
#include "admin/update_engine.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/tool_options.h"
#include "tools/printable.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vqtool firmware list [--trace] [--timeout SECONDS]\n"
                 "       vqtool firmware get VERSION [--trace] [--timeout SECONDS]\n"
                 "       vqtool firmware program NAME FILE [--boot-loader] [--key FILE]\n");
    return 64;
}

const char* ResultText(int result) {
    switch (result) {
        case kProgramOk: return "programmed";
        case kProgramBadFile: return "the file does not open, is not a valid container or not hexadecimal text";
        case kProgramTooLarge: return "the file is larger than 64256 bytes";
        case kProgramNoPgReply: return "\"#PG\" got no reply";
        case kProgramPgNotOk: return "the reply to \"#PG\" is not \"#OK\"";
        case kProgramNoPrompt: return "the boot loader's \"?\" did not come within 5 s";
        case kProgramHandshakeSend: return "\"u\" or \"w\" not sent";
        case kProgramNoAt: return "no \"@\" after \"w\"";
        case kProgramMarkerSend: return "a block marker not sent";
        case kProgramBlockFailed: return "a block not sent or not acknowledged";
        case kProgramEndSend: return "the end marker not sent";
        default: return "unknown";
    }
}

int UpdateExit(const UpdateResult& result) {
    switch (result.status) {
        case UpdateStatus::Ok: return 0;
        case UpdateStatus::Cancelled:
        case UpdateStatus::InternetWrong:
            std::fprintf(stderr, "vqtool firmware: the update server cannot be reached or refused the login\n");
            return 1;
        case UpdateStatus::CertificateRefused:
            std::fprintf(stderr, "vqtool firmware: the update server's certificate was refused, code %d.\n", result.code);
            return 1;
        case UpdateStatus::ListingTooLarge:
            std::fprintf(stderr, "vqtool firmware: the server's listing is too large\n");
            return 65;
        case UpdateStatus::Damaged:
            std::fprintf(stderr, "vqtool firmware: the downloaded file is damaged (no container of this installation); "
                                 "it was not kept\n");
            return 65;
        case UpdateStatus::NoDirectory:
            std::fprintf(stderr, "vqtool firmware: the update directory was not found\n");
            return 2;
        case UpdateStatus::NoNewVersion:
            std::fprintf(stderr, "vqtool firmware: no firmware file\n");
            return 3;
        case UpdateStatus::DownloadFailed:
            std::fprintf(stderr, "vqtool firmware: the transfer failed, code %d.\n", result.code);
            return 4;
    }
    return 4;
}

bool Login(UpdateLogin& login, bool trace) {
    ServerSettings settings;
    StderrMessages messages("vqtool firmware: ");
    if (LoadServerSettings(settings, messages, ResourceFolder()) != LoadSettingsResult::Loaded) {
        std::fprintf(stderr, "vqtool firmware: no usable update-server settings in resources/\n");
        return false;
    }
    login = LoginFromSettings(settings);
    std::fill(settings.UpdatePassword.begin(), settings.UpdatePassword.end(), u'\0');
    if (trace) login.trace = [](const std::string& line) { std::fputs(Printable(line).append("\n").c_str(), stderr); };
    return true;
}

int Program(const Args& args) {
    std::vector<std::string> plain;
    bool bootLoader = false;
    std::string keyFile = ResourcePath(kContainerKeyFile);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--boot-loader") bootLoader = true;
        else if (args[i] == "--key" && i + 1 < args.size()) keyFile = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else plain.push_back(args[i]);
    }
    if (plain.size() != 2) return Usage();
    const std::optional<ContainerKey> key = ReadContainerKey(keyFile);
    if (!key) {
        std::fprintf(stderr, "vqtool firmware: '%s' is not a key file of 32 hexadecimal digits\n", keyFile.c_str());
        return 10;
    }
    DeviceLink link;
    if (!OpenNamedDevice(plain[0], link)) return 69;
    long total = 0, done = 0;
    ProgrammingHooks hooks;
    hooks.progressMaximum = [&](int, long blocks) { total = blocks; };
    hooks.progressStep = [&] { std::fprintf(stderr, "\rblock %ld/%ld", ++done, total); };
    // A VQ left in its boot loader prompts with "?" until it is answered with "u".
    const int result = ProgramFirmware(link, plain[1], *key,
                                       bootLoader ? BootLoaderState::Prompting : BootLoaderState::NotEntered, hooks);
    if (done > 0) std::fputc('\n', stderr);
    std::printf("result %d (%s)\n", result, ResultText(result));
    return result < 0 ? -result : result;
}

}  // namespace

int Firmware(const Args& args) {
    if (args.empty()) return Usage();
    const std::string& what = args[0];
    if (what == "program") return Program(Args(args.begin() + 1, args.end()));
    bool trace = false;
    TransferControl control;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--trace") {
            trace = true;
        } else if (args[i] == "--timeout" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            char* end = nullptr;
            const long seconds = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || seconds < 1 || seconds > 86400) return Usage();
            control.timeLimitS = seconds;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage();
        } else {
            plain.push_back(args[i]);
        }
    }
    UpdateLogin login;
    if (what == "list" && plain.empty()) {
        if (!Login(login, trace)) return 10;
        std::vector<std::string> versions;
        const UpdateResult result = ListUpdates(login, versions, control);
        for (const std::string& version : versions) std::printf("%s\n", Printable(version).c_str());
        return UpdateExit(result);
    }
    if (what == "get" && plain.size() == 1) {
        if (!Login(login, trace)) return 10;
        const std::optional<ContainerKey> key = ReadContainerKey(kContainerKeyFile);
        if (!key) {
            std::fprintf(stderr, "vqtool firmware: no key file %s\n", kContainerKeyFile);
            return 10;
        }
        std::string local;
        const UpdateResult result = DownloadUpdate(login, plain[0] + kFirmwareExtension, ".", local, *key, control);
        if (result.status == UpdateStatus::Ok) std::printf("%s\n", Printable(local).c_str());
        return UpdateExit(result);
    }
    return Usage();
}

}  // namespace vq::tool
