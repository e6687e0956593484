// vqtool report: the test report of a set as a PDF/A file, as the results panel's report makes it.
#include <QDate>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app_env/about.h"
#include "archive/report_visit.h"
#include "lang/caption_table.h"
#include "measure/set_file.h"
#include "print/qt/report_document.h"
#include "print/report_composition.h"
#include "print/report_info.h"
#include "print/report_output_target.h"
#include "print/report_texts.h"
#include "tools/commands.h"
#include "tools/exit_codes.h"
#include "tools/tool_options.h"

namespace vq::tool {

// The command gathers its input in layers: options, the set, the header fields, then the report
// number, and each layer may end it or only warn. Header fields come from one file, the blank
// workshop ones are filled from another, and the units of the command line are laid on top. The
// number is saved beside the set before the target is checked and the PDF is written. Archiving
// comes last, after a written report, and cannot change the exit status.
const CommandHelp kReportHelp = {
    "report",
    "report SET OUT.pdf [--charts] [--only I,J,...] [--unit N=LABEL]... [--info FILE] [--no-archive]\n"
    "       [--language NAME] [--languages DIR]",
    "Writes the test report of the set file SET as the PDF/A file OUT.pdf (A4): the report number,\n"
    "the header fields, one block a result with its verdict and the limits it fails (D is judged in\n"
    "% and in ms), the remarks, the summary by fault, recommendations, next test and signature\n"
    "lines. An existing OUT.pdf is replaced whole, only once the report is complete; a read-only\n"
    "OUT.pdf is refused, a symbolic link to a file of your own is written through to that file.\n"
    "Technician, company, place and calibration date missing from the fields come from\n"
    "technician.report in the current folder, as the program keeps them. Results are judged against\n"
    "\"kryteria\" of the current folder (the defaults 50 / 65 / 60 without it; no file is written).\n"
    "The report number (date and set) is kept in SET.report. A SET.report written for another set\n"
    "is set aside (renamed) and not used. A set without results gives no report.\n"
    "When the current folder holds the farms' archive (archive.sqlite), the written report's visit\n"
    "is added to it (or brought up to date) from SET and SET.report, as 'vqtool archive add SET'\n"
    "does, and a line says what came of it; no archive is made where there is none. A set whose\n"
    "file changed since it was archived is not archived again. A report whose fields come from\n"
    "--info or --unit is not archived (the archive reads SET.report). The exit status is the\n"
    "report's alone: a locked, damaged or full archive is said on stderr.",
    "SET               a set file (*.meas)\n"
    "OUT.pdf           the PDF/A file to write; it may not be SET itself\n"
    "--charts          add each result's pulsation chart, with its scales and phases\n"
    "--only I,J,...    only these results, numbered from 1 as the table numbers them\n"
    "--unit N=LABEL    the unit of result N (from 1), e.g. --unit 3=\"Stall 3\"; may be repeated;\n"
    "                  beside SET.report's unit.N lines, which it overrides\n"
    "--info FILE       the header fields and remarks from FILE (UTF-8, one \"key = value\" a line:\n"
    "                  customer, address, installation, instrument, remarks, method, conditions,\n"
    "                  recommendations, next_test, unit.N, technician, company, place, calibration;\n"
    "                  \"\\n\" is a line break); default: SET.report\n"
    "--no-archive      do not add the report's visit to archive.sqlite\n"
    "--language NAME   language of the texts (default: english)\n"
    "--languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                  else the folder languages beside vqtool)",
    {{kExitOk, "written"},
     {kExitUsage, "bad arguments, also OUT.pdf naming SET, a bad --only list or --unit"},
     {kExitBadData, "SET is not a set or holds no results, or the --info file is not UTF-8 text or too large"},
     {kExitFileError, "SET, the --info file or the language file cannot be read, or OUT.pdf cannot\n"
                      "      be written (the cause and the folder are said)"}},
    "report 'VQ-1 (  3).meas' obora.pdf --charts --unit 3=\"Stall 3\" --info obora.report",
};

namespace {

// Takes every --unit N=LABEL out of `args` into `units`; false (said) when one is not N=LABEL
// with N from 1.
bool TakeUnits(std::vector<std::string>& args, std::map<int, std::u16string>& units) {
    // Collects what is not a --unit option. It replaces args only at the end, so a failed call
    // leaves args as they were.
    std::vector<std::string> rest;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // From "--" on, arguments pass through even if they look like --unit. The "--" itself is
        // kept too, so the next parser still sees it.
        if (a == "--") options = false;
        std::string value;
        if (options && a == "--unit") {
            if (i + 1 >= args.size()) {
                BadArguments("report", "--unit needs N=LABEL");
                return false;
            }
            // Moves the index on as well, so the label is not taken for an argument of its own on
            // the next round.
            value = args[++i];
        } else if (options && a.rfind("--unit=", 0) == 0) {
            // 7 is the length of "--unit=".
            value = a.substr(7);
        } else {
            rest.push_back(a);
            continue;
        }
        // The first '=' divides number and label, so a label may contain more of them: "3=A=B"
        // gives result 3 the label "A=B".
        const std::size_t eq = value.find('=');
        int n = 0;
        // At least one and at most six characters may stand before the '=', which keeps n at
        // 999999 or less, so it cannot overflow an int.
        bool digits = eq != std::string::npos && eq > 0 && eq <= 6;
        // "12=" gives n = 1, then 1 * 10 + 2 = 12. A character that is no digit ends the loop and
        // has the argument refused, whatever n holds then.
        for (std::size_t k = 0; digits && k < eq; ++k) {
            digits = value[k] >= '0' && value[k] <= '9';
            n = n * 10 + (value[k] - '0');
        }
        std::u16string label;
        // The digits test comes first because the label can be cut out only when there is an '='.
        // Also refused are number 0, a label that is not UTF-8 and an empty label.
        if (!digits || n < 1 || !DecodeUtf8(value.substr(eq + 1), label) || label.empty()) {
            BadArguments("report", "--unit wants N=LABEL with N from 1 and a label, not '" + value + "'");
            return false;
        }
        // When a number is given twice, the later label wins.
        units[n] = label;
    }
    args = std::move(rest);
    return true;
}

// The written report's visit in the current folder's archive, when there is one: said on
// stdout when archived, on stderr when not; the report's exit status never depends on it.
void ArchiveVisit(const std::string& setPath, const WorkingValues& wv, bool fieldsGiven) {
    std::error_code error;
    // The error_code form does not throw. If the file cannot be examined, the result is false and
    // the step is skipped silently, as when there is no archive.
    if (!std::filesystem::is_regular_file(kArchiveFile, error)) return;  // never made as a side effect
    if (fieldsGiven) {
        std::fprintf(stderr,
                     "vqtool report: %s: not archived: the report's fields came from --info or --unit, not %s; "
                     "'vqtool archive add' archives what SET.report holds\n",
                     kArchiveFile, ReportInfoPath(setPath).c_str());
        return;
    }
    // stdout may be buffered while stderr is not; flushing brings the report's own line out before
    // any message of the archive step.
    std::fflush(stdout);
    const ImportResult result = ArchiveReportVisit(std::filesystem::current_path(error).string(), setPath, wv);
    switch (result.outcome) {
    case ImportOutcome::Added:
    case ImportOutcome::Updated:
    case ImportOutcome::Moved:
        std::printf("%s: %s: %s\n", kArchiveFile, setPath.c_str(), ImportOutcomeText(result.outcome));
        return;
    case ImportOutcome::Changed:
        std::fprintf(stderr, "vqtool report: %s: %s: %s; 'vqtool archive add SET --replace' archives it anew\n",
                     kArchiveFile, setPath.c_str(), ImportOutcomeText(result.outcome));
        return;
    case ImportOutcome::Failed:
        // The detail is put in brackets only when there is one. The joined string is a temporary
        // that lives until fprintf returns, so its c_str() may be used here but not kept.
        std::fprintf(stderr, "vqtool report: %s: not archived: %s%s%s\n", kArchiveFile, ArchiveStatusText(result.status),
                     result.detail.empty() ? "" : " (", result.detail.empty() ? "" : (result.detail + ")").c_str());
        return;
    // Every outcome not named above also means that nothing was archived, and its text gives the
    // reason.
    default:
        std::fprintf(stderr, "vqtool report: %s: %s: not archived: %s\n", kArchiveFile, setPath.c_str(),
                     ImportOutcomeText(result.outcome));
        return;
    }
}

}  // namespace

int Report(const Args& givenArgs) {
    Args args = givenArgs;
    std::map<int, std::u16string> units;
    // Must run before ParseSetOutputOptions, which is not told about --unit.
    if (!TakeUnits(args, units)) return kExitUsage;
    SetOutputOptions o;
    bool charts = false, noArchive = false;
    std::string infoFile;
    if (const int status = ParseSetOutputOptions("report", args, o, {{"--charts", &charts}, {"--no-archive", &noArchive}},
                                                 {{"--info", &infoFile}});
        status != 0)
        return status;
    CaptionTable captions;
    std::optional<MeasurementSet> set;
    WorkingValues wv;
    if (const int status = LoadSetForOutput("report", o, captions, set, wv); status != 0) return status;
    // A report of nothing would carry signature lines under no result.
    if (set->count <= 0) {
        std::fprintf(stderr, "vqtool report: the set file '%s' holds no results; no report is written\n", o.setPath.c_str());
        return kExitBadData;
    }
    // TakeUnits could check only the lower bound, because the set was not loaded yet. With 5
    // results, 5 passes and 6 is refused. The map is sorted, so the lowest number beyond the set
    // is the one named.
    for (const auto& [n, label] : units)
        if (n > set->count)
            return BadArguments("report", "--unit " + std::to_string(n) + ": the set holds " + std::to_string(set->count) +
                                              " results");

    // Read once and used for both the report number and the page content, so a run across midnight
    // cannot mix two days.
    const QDate today = QDate::currentDate();
    const ReportDate date{today.year(), today.month(), today.day()};
    // The fields: --info, else the set's own file (one of another set is set aside, a bad one is
    // reported; either way its fields stay blank).
    ReportInfo info;
    SetReportFile side;
    if (!infoFile.empty()) {
        const ReportInfoRead read = ReadReportInfo(infoFile, info);
        // A file named by the user must be readable, so any other result ends the command. Trouble
        // with the set's own file below only gives a warning.
        if (read != ReportInfoRead::Read) {
            const std::string why = read == ReportInfoRead::Missing ? std::string("no such file")
                                                                     : ToUtf8(ReportCaption(captions, ReportInfoMessageKey(read)));
            std::fprintf(stderr, "vqtool report: %s %s\n", why.c_str(), infoFile.c_str());
            // Unusable content counts as bad data, other failures as a file error.
            return read == ReportInfoRead::NotText || read == ReportInfoRead::TooLarge ? kExitBadData : kExitFileError;
        }
    } else {
        // side is filled in this branch only. With --info it keeps its initial state, and the
        // saving step further down is ruled out by its infoFile test.
        side = OpenSetReport(o.setPath);
        info = side.info;
        if (!side.setAsidePath.empty())
            std::fprintf(stderr, "vqtool report: %s %s\n", ToUtf8(ReportCaption(captions, kSetAsideMessageKey)).c_str(),
                         side.setAsidePath.c_str());
        else if (const char* key = ReportInfoMessageKey(side.read); *key)
            std::fprintf(stderr, "vqtool report: %s %s\n", ToUtf8(ReportCaption(captions, key)).c_str(), side.path.c_str());
    }
    ReportInfo kept;
    // A missing or unreadable file is passed over without a message; the fields then stay as they
    // are.
    if (ReadReportInfo(kTechnicianFile, kept, ReportFields::Workshop) == ReportInfoRead::Read) {
        // The pairs hold pointers, so the assignment reaches info itself. Only blank fields are
        // filled: a technician given in the report's own fields is kept.
        for (auto [field, from] : {std::pair{&info.technician, &kept.technician}, std::pair{&info.company, &kept.company},
                                   std::pair{&info.place, &kept.place}, std::pair{&info.calibration, &kept.calibration}})
            if (field->empty()) *field = *from;
    }
    // Applied after the files are read, so a label from the command line replaces one from a file
    // for the same result.
    for (const auto& [n, label] : units) info.units[n] = label;
    // The report number of this set and day, kept beside the set (a file that could not be read
    // is never written over).
    if (EnsureReportNumber(info, *set, date) && infoFile.empty() && side.replaceable) {
        // Starts from the fields as read, not from info. Otherwise the workshop fields filled in
        // above and the --unit labels of this one run would be saved into the set's file.
        ReportInfo number = side.info;
        number.reportNumber = info.reportNumber;
        // A failed save is reported, but the report is still made with the number.
        const ReportInfoWrite saved = SaveReportInfo(side.path, number, ReportFields::Report);
        if (const char* key = ReportInfoWriteMessageKey(saved); *key)
            std::fprintf(stderr, "vqtool report: %s %s\n", ToUtf8(ReportCaption(captions, key)).c_str(), side.path.c_str());
    }

    const OutputTarget target = CheckOutputTarget(o.outPath);
    if (target.check != TargetCheck::Writable) {
        std::fprintf(stderr, "vqtool report: cannot write '%s': %s\n", o.outPath.c_str(), TargetCheckText(target).c_str());
        return kExitFileError;
    }
    if (target.throughLink)
        std::printf("%s is a symbolic link: written through to %s\n", o.outPath.c_str(), target.path.c_str());

    StartOffscreenGui();
    // info has to be complete by this point: fields, units and report number are all set above.
    const ReportContent content{*set, o.onlyMarked, charts, wv, captions, info, date};
    const ReportChartStyle style{LookupCaption(captions, "Form1_No_Caption"), ChartLabelFont()};
    int pages = 0;
    // Clears old error numbers, so that the one read after a failure belongs to this write.
    errno = 0;
    const PdfAResult result =
        WriteReportPdf(target.path, content, style, u"VQ-SERVICE " + ToU16(kProgramVersion), &pages);
    if (result != PdfAResult::Written) {
        // Copied before any other call, since printing or building the message could overwrite
        // errno.
        const int error = errno;
        std::fprintf(stderr, "vqtool report: cannot write '%s': %s\n", o.outPath.c_str(),
                     WriteFailureText(target, error).c_str());
        return kExitFileError;
    }
    std::printf("%s: %d pages, report %s\n", o.outPath.c_str(), pages, ToUtf8(info.reportNumber).c_str());
    // Reached only when the PDF was written. A single --unit is enough to count as fields given by
    // hand, because the label is not in the set's file.
    if (!noArchive) ArchiveVisit(o.setPath, wv, !infoFile.empty() || !units.empty());
    return kExitOk;
}

}  // namespace vq::tool
