// The vqtool commands; each takes the arguments after its own name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lang/messages.h"
#include "tools/exit_codes.h"

namespace vq::tool {

using Args = std::vector<std::string>;

// What to do when vq_devices names no VQ, naming the folder whose vq_devices was read.
std::string NoVqKnownYet();

int Show(const Args& args);
int Verify(const Args& args);
int Csv(const Args& args);
int Devices(const Args& args);
int Info(const Args& args);
int Download(const Args& args);
int Delete(const Args& args);
int Firmware(const Args& args);
int Pdf(const Args& args);
int Report(const Args& args);
int Settings(const Args& args);
int Clock(const Args& args);
int AutoOff(const Args& args);
int Printer(const Args& args);
int ArchiveCommand(const Args& args);

// Their help (each beside its command).
extern const CommandHelp kShowHelp, kVerifyHelp, kCsvHelp, kDevicesHelp, kInfoHelp, kDownloadHelp, kDeleteHelp,
    kFirmwareHelp, kPdfHelp, kReportHelp, kSettingsHelp, kClockHelp, kAutoOffHelp, kPrinterHelp, kArchiveHelp;

// Asks QUESTION [y/N] on stderr and reads the answer from stdin: yes only for "y" or "yes".
bool AskYesNo(const std::string& question);

// The boxes an engine shows, written to standard error as lines after `prefix`; questions are
// answered No.
class StderrMessages : public Messages {
public:
    explicit StderrMessages(std::string prefix = {}) : prefix_(std::move(prefix)) {}
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    bool askYesNo(std::u16string_view, std::u16string_view, MessageIcon) override { return false; }

private:
    std::string prefix_;
};

}  // namespace vq::tool
