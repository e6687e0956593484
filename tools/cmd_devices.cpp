// vqtool devices: the known VQs of ./vq_devices with how each is reached and whether BlueZ has
// it paired; a Bluetooth search, pairing, and adding or removing entries without an editor.
#include <termios.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "link/bluez_adapter.h"
#include "link/bluez_replies.h"
#include "link/device_link.h"
#include "link/known_devices.h"
#include "link/known_devices_file.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/printable.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Manages the list of known VQs and the Bluetooth side of reaching them. Devices picks a
// subcommand by the first word and passes it the full arguments, so the subcommands start reading
// at index 1. List, Add, Remove and the end of Pair work on the vq_devices file, while Scan and
// Pair need a working adapter and pass ReadyOr69 before they use it. Pair lets BlueZ put its
// questions to a ToolAgent, then stores the device's name as a new entry. An entry with an empty
// endpoint means "reached by Bluetooth name" throughout.
const CommandHelp kDevicesHelp = {
    "devices",
    "devices [list]\n"
    "devices scan [--seconds N] [--power-on]\n"
    "devices pair ADDRESS [--pin PIN | --pin -] [--yes] [--power-on]\n"
    "devices add NAME [= ENDPOINT]\n"
    "devices remove NAME",
    "The known VQs are the entries of vq_devices in the working folder, tried in file order: the\n"
    "current folder when it is one (it holds vq_devices, kryteria or the working files), else the\n"
    "folder the window works in, ~/VQ-SERVICE (made and filled by add and pair when new).\n"
    "Changes keep the comments and blank lines of the file. The PIN is handed to BlueZ only; it is\n"
    "neither printed nor stored. --pin - keeps it off the command line, where other users of the\n"
    "computer could read it.",
    "list              every known VQ: name, how it is reached (bluetooth, /dev/..., tcp:HOST:PORT)\n"
    "                  and, for Bluetooth, whether BlueZ has it paired\n"
    "scan              searches for classic Bluetooth devices (15 s, or --seconds N, 1 to 120) and\n"
    "                  lists them, the ones named like a VQ first, with their signal strength\n"
    "pair ADDRESS      pairs the device AA:BB:CC:DD:EE:FF, marks it trusted and adds its name;\n"
    "                  a PIN BlueZ asks for comes from --pin, from standard input with --pin -,\n"
    "                  or is asked on the terminal; --yes confirms a passkey the VQ shows\n"
    "add NAME = ENDPOINT   adds a VQ reached by a serial port or a TCP bridge\n"
    "add NAME          adds a VQ reached by its Bluetooth name\n"
    "remove NAME       removes a VQ (its name in any letter case)\n"
    "--power-on        switches the Bluetooth adapter on first when it is off",
    {{kExitOk, "done"},
     {kExitFailed, "the pairing failed"},
     {kExitDeclined, "declined"},
     {kExitUsage, ""},
     {kExitBadData, "an entry that breaks the rules of vq_devices"},
     {kExitUnreachable, "Bluetooth cannot be used"},
     {kExitFileError, "vq_devices cannot be read or written"}},
    "devices add Stall 3 = tcp:127.0.0.1:7777",
};

namespace {

int BadDevicesArguments(const std::string& why) { return tool::BadArguments("devices", why); }

// Prints why Bluetooth cannot be used, and what to do; 69. 0 when it can.
int ReadyOr69(BluezAdapter& bluez, bool powerOn) {
    BluezState state = bluez.state();
    // Switching on is tried only when asked for and only for an adapter that is off. A success
    // returns at once; without the flag the switch below prints the advice to use it.
    if (state == BluezState::PoweredOff && powerOn) {
        if (bluez.powerOn()) return 0;
        std::fprintf(stderr, "vqtool devices: the Bluetooth adapter cannot be switched on: %s\n",
                     Printable(bluez.lastError()).c_str());
        return 69;
    }
    switch (state) {
        case BluezState::Ready: return 0;
        case BluezState::NoBus:
            std::fprintf(stderr, "vqtool devices: the system bus cannot be reached (%s)\n", Printable(bluez.lastError()).c_str());
            break;
        case BluezState::NoService:
            std::fprintf(stderr,
                         "vqtool devices: the Bluetooth service is not running: start it (systemctl start bluetooth)\n"
                         "(%s)\n", Printable(bluez.lastError()).c_str());
            break;
        case BluezState::NoAdapter:
            std::fprintf(stderr, "vqtool devices: this computer has no Bluetooth adapter: plug one in, or use\n"
                                 "a serial port or TCP bridge (vqtool devices add NAME = ENDPOINT)\n");
            break;
        case BluezState::PoweredOff:
            std::fprintf(stderr, "vqtool devices: Bluetooth is switched off: switch it on (--power-on)\n");
            break;
    }
    // Every case that printed a reason breaks to this point; only Ready returns 0.
    return 69;
}

// Turns the result of a file edit into an exit status: 0 for Ok, 74 when the file could not be
// read or written, 65 for an entry that was refused. Callers return any status other than 0 as it
// is.
int Edited(DevicesEdit result, const KnownDevicesFile& file) {
    if (result == DevicesEdit::Ok) return 0;
    std::fprintf(stderr, "vqtool devices: %s: %s", file.path().c_str(), DevicesEditText(result));
    // The file's error text is added only for read and write failures; a refused entry is
    // explained by DevicesEditText alone.
    if (result == DevicesEdit::CannotRead || result == DevicesEdit::CannotWrite)
        std::fprintf(stderr, " (%s)\n", file.lastErrorText().c_str());
    else
        std::fprintf(stderr, "\n");
    return result == DevicesEdit::CannotRead || result == DevicesEdit::CannotWrite ? 74 : 65;
}

int List() {
    KnownDeviceList list = ReadKnownDevices(InToolWorkFolder(kKnownDevicesFile));
    for (const std::string& line : list.logLines) std::fprintf(stderr, "%s\n", Printable(line).c_str());
    if (list.devices.empty()) {
        std::printf("%s\n", NoVqKnownYet().c_str());
        return 0;
    }
    // BlueZ is asked only if some entry has no endpoint, so a list of serial ports and TCP bridges
    // works on a computer without Bluetooth.
    bool anyBluetooth = false;
    for (const KnownDevice& d : list.devices) anyBluetooth = anyBluetooth || d.endpoint.empty();
    std::vector<BluezDevice> known;
    bool bluezAnswered = false;
    if (anyBluetooth) {
        BluezAdapter bluez;
        bluezAnswered = bluez.devices(known);
        if (!bluezAnswered) std::printf("BlueZ cannot be asked: %s\n", Printable(bluez.lastError()).c_str());
    }
    std::printf("%-23s  %-28s  %s\n", "NAME", "REACHED BY", "BLUEZ");
    for (const KnownDevice& d : list.devices) {
        // Three marks are kept apart: "-" for an entry with an endpoint, "?" when BlueZ did not
        // answer, and "unknown" when it answered but has no device of that name.
        std::string state = "-";
        if (d.endpoint.empty()) {
            state = bluezAnswered ? "unknown" : "?";
            for (const BluezDevice& k : known) {
                // The file holds names and no addresses, so the name is the only link to BlueZ's
                // devices; the first match is shown.
                if (SameDeviceName(k.name, d.name)) {
                    state = (k.paired ? "paired " : "not paired ") + k.address;
                    break;
                }
            }
        }
        std::printf("%-23s  %-28s  %s\n", Printable(d.name).c_str(),
                    d.endpoint.empty() ? "bluetooth" : Printable(d.endpoint).c_str(), state.c_str());
    }
    return 0;
}

int Scan(const Args& args) {
    int seconds = 15;
    bool powerOn = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            return BadDevicesArguments("scan: unknown argument '" + Printable(args[i]) + "'");
        } else if (args[i] == "--power-on") {
            powerOn = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            // The length is tested before std::stoi runs, so a long row of digits cannot overflow
            // and throw. "007" passes as 7, while "0", "121" and "-5" are refused.
            if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1 || std::stoi(value) > 120)
                return BadDevicesArguments("--seconds wants 1 to 120");
            seconds = std::stoi(value);
        } else {
            // A "--seconds" at the very end also lands here, because the branch above needs a word
            // after it.
            return BadDevicesArguments("scan: unknown argument '" + Printable(args[i]) + "'");
        }
    }
    BluezAdapter bluez;
    if (const int status = ReadyOr69(bluez, powerOn)) return status;
    if (!bluez.startDiscovery()) {
        std::fprintf(stderr, "vqtool devices: the search cannot start: %s\n", Printable(bluez.lastError()).c_str());
        return 69;
    }
    // The countdown rewrites its own line with \r, so it is left out when the output goes to a
    // file or a pipe.
    const bool terminal = ::isatty(1);
    // The adapter is looked at every second: one pulled out (or BlueZ stopped) ends the search.
    BluezState during = BluezState::Ready;
    for (int left = seconds; left > 0 && during == BluezState::Ready; --left) {
        if (terminal) std::printf("\rsearching ... %3d s ", left), std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        during = bluez.state();
    }
    std::vector<BluezDevice> found;
    // The devices are fetched while the search is still running, and only if the adapter lasted
    // through the countdown.
    const bool listed = during == BluezState::Ready && bluez.devices(found);
    // Asked once more because the adapter may go away during the listing; that is then reported as
    // the end of the search and not as an empty result.
    if (listed) during = bluez.state();
    // A search is stopped only on an adapter that still answers as ready.
    if (during == BluezState::Ready) bluez.stopDiscovery();
    // The countdown text is 20 characters wide (14 + 3 + 3), so 22 blanks wipe it before the next
    // output.
    if (terminal) std::printf("\r%22s\r", "");
    if (during != BluezState::Ready) {
        std::fprintf(stderr, "vqtool devices: the search ended: %s\n",
                     during == BluezState::NoAdapter    ? "the Bluetooth adapter was removed"
                     : during == BluezState::PoweredOff ? "Bluetooth was switched off"
                                                         : "the Bluetooth service stopped answering");
        return 69;
    }
    // Reached with the adapter ready but the listing failed, so the text comes from BlueZ's last
    // error.
    if (!listed) {
        std::fprintf(stderr, "vqtool devices: %s\n", Printable(bluez.lastError()).c_str());
        return 69;
    }
    SortFoundDevices(found);
    if (found.empty()) {
        std::printf("no Bluetooth device found: is the VQ switched on and near?\n");
        return 0;
    }
    std::printf("%-23s  %-17s  %-7s  %s\n", "NAME", "ADDRESS", "SIGNAL", "PAIRED");
    for (const BluezDevice& d : found) {
        // rssi is optional; a device without a reading shows "-", one with -60 shows "-60 dBm".
        const std::string signal = d.rssi ? std::to_string(*d.rssi) + " dBm" : "-";
        std::printf("%-23s  %-17s  %-7s  %s\n", Printable(d.name).c_str(), d.address.c_str(), signal.c_str(),
                    d.paired ? "yes" : "no");
    }
    std::printf("\npair one with: vqtool devices pair ADDRESS\n");
    return 0;
}

// A line from the terminal with its echo off (for a PIN), or as typed.
std::optional<std::string> AskTerminal(const std::string& prompt, bool secret) {
    // Without a terminal on standard input there is no answer at all, so piped text is not taken
    // for a PIN, a passkey or a yes.
    if (!::isatty(0)) return std::nullopt;
    std::fprintf(stderr, "%s", prompt.c_str());
    termios before {};
    // True only if the present settings were read, because they are what gets written back
    // afterwards.
    const bool hide = secret && ::tcgetattr(0, &before) == 0;
    if (hide) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(0, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // The echo is restored before the result of the read is looked at, so it also comes back after
    // end of input. The line break stands in for the Enter that was not shown.
    if (hide) {
        ::tcsetattr(0, TCSAFLUSH, &before);
        std::fprintf(stderr, "\n");
    }
    // An empty line counts as no answer, the same as end of input.
    if (!read || line.empty()) return std::nullopt;
    return line;
}

// Answers BlueZ's questions while BluezAdapter::pair runs. Pair fills in pin and yes beforehand;
// whatever they do not settle is asked on the terminal. An empty optional or false means that no
// answer or consent was given.
class ToolAgent : public PairingAgent {
public:
    std::optional<std::string> pin;  // from --pin
    // Settles only confirm; a PIN or a passkey still has to be supplied.
    bool yes = false;

    std::optional<std::string> pinCode(const std::string& device) override {
        if (pin) {
            // The PIN is registered with the diagnostic log as a secret before BlueZ gets it.
            // There may be no log, hence the test of the pointer.
            if (DiagnosticLog* log = ToolDiagnosticLog()) log->addSecret(*pin);
            return pin;
        }
        // Asked again (three times at most) while what is typed is no PIN BlueZ may be given.
        for (int tries = 0; tries < 3; ++tries) {
            std::optional<std::string> typed = AskTerminal("PIN for " + Printable(device) + " (1 to 16 characters): ", true);
            // No answer ends the questions at once and does not use up the remaining tries.
            if (!typed) return std::nullopt;
            if (!typed->empty() && typed->back() == '\r') typed->pop_back();
            if (IsValidPin(*typed)) {
                if (DiagnosticLog* log = ToolDiagnosticLog()) log->addSecret(*typed);
                return typed;
            }
            // The rejected text is overwritten with zeros before its string is released.
            std::fill(typed->begin(), typed->end(), '\0');
            std::fprintf(stderr, "vqtool devices: a PIN has 1 to 16 characters\n");
        }
        return std::nullopt;
    }
    std::optional<uint32_t> passkey(const std::string& device) override {
        std::optional<std::string> typed = AskTerminal("passkey for " + Printable(device) + ": ", true);
        // At most six digits pass, so the largest value is 999999: std::stoul cannot throw and the
        // cast loses nothing. Unlike the PIN, a bad passkey is not asked for again.
        if (!typed || typed->empty() || typed->size() > 6 || typed->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return static_cast<uint32_t>(std::stoul(*typed));
    }
    bool confirm(const std::string& device, std::optional<uint32_t> passkey) override {
        char question[160];
        // The passkey is padded to six digits, so 42 is shown as 000042.
        if (passkey)
            std::snprintf(question, sizeof question, "Does %s show the passkey %06u? [y/N] ", Printable(device).c_str(),
                          static_cast<unsigned>(*passkey));
        else
            std::snprintf(question, sizeof question, "Pair with %s? [y/N] ", Printable(device).c_str());
        // The question is printed even though nobody is asked, so the output shows what --yes
        // agreed to.
        if (yes) {
            std::fprintf(stderr, "%syes (--yes)\n", question);
            return true;
        }
        const std::optional<std::string> answer = AskTerminal(question, false);
        // Without a terminal the answer is empty and the result is false, so a pairing run from a
        // script needs --yes to be confirmed.
        return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
    }
    void display(const std::string& device, const std::string& code) override {
        std::fprintf(stderr, "type %s on %s\n", Printable(code).c_str(), Printable(device).c_str());
    }
};

int Pair(const Args& args) {
    if (args.size() < 2) return BadDevicesArguments("pair wants the device's address");
    const std::string address = args[1];
    BluetoothAddress parsed;
    // Checked before the options and before any use of Bluetooth, so a mistyped address costs
    // nothing.
    if (!ParseBluetoothAddress(address, parsed)) return BadDevicesArguments("pair: '" + Printable(address) + "' is no AA:BB:CC:DD:EE:FF");
    ToolAgent agent;
    bool powerOn = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            return BadDevicesArguments("pair: unknown argument '" + Printable(args[i]) + "'");
        } else if (args[i] == "--power-on") {
            powerOn = true;
        } else if (args[i] == "--yes") {
            agent.yes = true;
        } else if (args[i] == "--pin" && i + 1 < args.size()) {
            std::string pin = args[++i];
            // "-" is replaced by the first line of standard input. When that is a pipe, later
            // questions find no terminal, so a passkey has to be confirmed with --yes.
            if (pin == "-" && !std::getline(std::cin, pin)) return BadDevicesArguments("--pin -: no PIN on standard input");
            // Drops the carriage return left over from a line that ended in CR LF, which would
            // otherwise count as part of the PIN.
            if (!pin.empty() && pin.back() == '\r') pin.pop_back();
            if (!IsValidPin(pin)) return BadDevicesArguments("a PIN has 1 to 16 characters");
            agent.pin = pin;
        } else {
            return BadDevicesArguments("pair: unknown argument '" + Printable(args[i]) + "'");
        }
    }
    // Pairing waits for BlueZ in an event loop.
    static int argc = 1;
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static; the array ends with a null pointer as main's does.
    static char name[] = "vqtool";
    static char* argv[] = {name, nullptr};
    // Built before the adapter, and therefore destroyed after it.
    QCoreApplication app(argc, argv);

    BluezAdapter bluez;
    if (const int status = ReadyOr69(bluez, powerOn)) return status;
    const PairOutcome outcome = bluez.pair(address, agent);
    // Only the two paired outcomes go on to the steps below. The others return here: 1 for a
    // failure, 2 for a refusal, 69 when the adapter or the device is not there.
    switch (outcome) {
        case PairOutcome::Paired:
        case PairOutcome::AlreadyPaired: break;
        case PairOutcome::WrongPin:
            std::fprintf(stderr, "vqtool devices: %s refused the PIN or passkey: pair again with the VQ's PIN\n", address.c_str());
            return 1;
        case PairOutcome::Declined:
            std::fprintf(stderr, "vqtool devices: the pairing with %s was declined\n", address.c_str());
            return 2;
        case PairOutcome::NotReady:
            std::fprintf(stderr, "vqtool devices: Bluetooth is switched off: switch it on (--power-on)\n");
            return 69;
        case PairOutcome::NoSuchDevice:
            std::fprintf(stderr, "vqtool devices: BlueZ knows no device %s: vqtool devices scan first, with the VQ switched on\n",
                         address.c_str());
            return 69;
        case PairOutcome::NoEventLoop:
        case PairOutcome::Failed:
            std::fprintf(stderr, "vqtool devices: the pairing with %s failed: %s\n", address.c_str(),
                         Printable(bluez.lastError()).c_str());
            return 1;
    }
    // Only a warning: the pairing stands without the trusted mark, and the name is still added.
    if (!bluez.setTrusted(address))
        std::fprintf(stderr, "vqtool devices: %s could not be marked trusted: %s\n", address.c_str(),
                     Printable(bluez.lastError()).c_str());
    std::vector<BluezDevice> known;
    bluez.devices(known);
    std::string deviceName;
    // The command was given an address but the file stores names, so the name is looked up among
    // BlueZ's devices.
    for (const BluezDevice& d : known) {
        if (SameDeviceName(d.address, address)) deviceName = d.name;
    }
    std::printf("%s paired%s\n", address.c_str(), outcome == PairOutcome::AlreadyPaired ? " already" : "");
    // From here on a failure concerns the file alone; the device stays paired.
    if (!PrepareToolWorkFolder("devices")) return 74;
    KnownDevicesFile file(InToolWorkFolder(kKnownDevicesFile));
    for (const KnownDevice& d : file.devices()) {
        // Only a Bluetooth entry counts as already there. For an entry of the same name with an
        // endpoint, the decision is left to file.add.
        if (d.endpoint.empty() && SameDeviceName(d.name, deviceName)) {
            std::printf("%s is in %s already\n", Printable(deviceName).c_str(), file.path().c_str());
            return 0;
        }
    }
    if (const int status = Edited(file.add({deviceName, ""}), file)) return status;
    std::printf("%s added to %s\n", Printable(deviceName).c_str(), file.path().c_str());
    return 0;
}

// Cuts spaces and tabs at both ends and keeps those inside. For "  Stall 3 " first is 2 and the
// last kept index is 8, so 7 characters are taken: "Stall 3". Text with nothing but blanks gives
// an empty string, caught before the subtraction could use npos.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The words after the subcommand as one text: "--" ends the options (there are none), so
// "add -- -x = ..." names the VQ "-x".
int JoinOperands(const Args& args, std::string& text) {
    // Skips the subcommand itself. Devices calls this only after matching args[0], so there is a
    // first word to skip.
    Args operands(args.begin() + 1, args.end());
    if (const int status = TakeOperands("devices", operands)) return status;
    // Words are joined by one space, so a name such as Stall 3 needs no quotes. The text is
    // appended to, so callers pass an empty string.
    for (std::size_t i = 0; i < operands.size(); ++i) text += (i > 0 ? " " : "") + operands[i];
    return 0;
}

int Add(const Args& args) {
    std::string line;
    if (const int status = JoinOperands(args, line)) return status;
    if (Trim(line).empty()) return BadDevicesArguments("add wants NAME or NAME = ENDPOINT");
    // The first '=' divides name and endpoint: later ones belong to the endpoint, and a name given
    // here cannot contain one.
    const std::size_t equals = line.find('=');
    // "Stall 3 = /dev/ttyS0" has its '=' at index 8 and gives "Stall 3" and "/dev/ttyS0". Without
    // '=' the whole line is the name and the endpoint stays empty.
    KnownDevice device{Trim(line.substr(0, equals)), equals == std::string::npos ? "" : Trim(line.substr(equals + 1))};
    // "Stall 3 =" is refused, since an empty endpoint would turn it into a Bluetooth entry without
    // a word.
    if (equals != std::string::npos && device.endpoint.empty()) return BadDevicesArguments("add: no endpoint after '='");
    // The folder is prepared only after the arguments have passed, so a mistyped command does not
    // create it.
    if (!PrepareToolWorkFolder("devices")) return 74;
    KnownDevicesFile file(InToolWorkFolder(kKnownDevicesFile));
    if (const int status = Edited(file.add(device), file)) return status;
    std::printf("%s added to %s (%zu of 40)\n", Printable(device.name).c_str(), file.path().c_str(), file.devices().size());
    return 0;
}

int Remove(const Args& args) {
    std::string name;
    if (const int status = JoinOperands(args, name)) return status;
    if (name.empty()) return BadDevicesArguments("remove wants a NAME");
    KnownDevicesFile file(InToolWorkFolder(kKnownDevicesFile));
    std::optional<std::size_t> index;
    // The exact spelling is searched through the whole file first, and only then any letter case.
    // With "vq-1" listed before "VQ-1", asking for "VQ-1" finds the second entry.
    for (std::size_t i = 0; i < file.devices().size() && !index; ++i)
        if (file.devices()[i].name == name) index = i;
    for (std::size_t i = 0; i < file.devices().size() && !index; ++i)
        if (SameDeviceName(file.devices()[i].name, name)) index = i;
    // Removed by the name listed; the file is read again under its lock for the removal itself.
    const std::string removed = index ? file.devices()[*index].name : name;
    const DevicesEdit result = index ? file.remove(removed) : DevicesEdit::NoSuchEntry;
    // Covers a name not found above as well as one that file.remove no longer finds; both end with
    // 64 and not with the 65 that Edited would return.
    if (result == DevicesEdit::NoSuchEntry) {
        std::fprintf(stderr, "vqtool devices: no VQ named '%s' in %s (vqtool devices lists them)\n",
                     Printable(name).c_str(), file.path().c_str());
        return 64;
    }
    if (const int status = Edited(result, file)) return status;
    std::printf("%s removed from %s\n", Printable(removed).c_str(), file.path().c_str());
    return 0;
}

}  // namespace

int Devices(const Args& args) {
    // No arguments at all means "list", which is why List is also reached with an empty args.
    const std::string sub = args.empty() ? "list" : args[0];
    if (sub == "list") return args.size() <= 1 ? List() : BadDevicesArguments("list takes no arguments");
    if (sub == "scan") return Scan(args);
    if (sub == "pair") return Pair(args);
    if (sub == "add") return Add(args);
    if (sub == "remove") return Remove(args);
    return BadDevicesArguments("unknown subcommand '" + Printable(sub) + "'");
}

}  // namespace vq::tool
