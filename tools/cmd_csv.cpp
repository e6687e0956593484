// vqtool csv: exports a set file to SET.csv exactly as the export window does.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "measure/csv_export.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Turns a set file into a CSV file, with the checks placed before the export so that a refused
// request writes no CSV. Csv parses the arguments into CsvOptions, makes sure the output is not
// the set itself, reads the set, marks the chosen results, rates them and hands all of it to
// ExportCsvTo. Marking and rating work on the set in memory, so both must come before the export.
// The status of the export becomes the exit status.
const CommandHelp kCsvHelp = {
    "csv",
    "csv SET [-o FILE] [--dot] [--rate] [--language NAME] [--only I,J,...]",
    "Writes SET.csv beside the set file SET, or FILE with -o (an existing file is replaced): the\n"
    "header line and one line per result, as the export window writes them. A file that is not a\n"
    "set (empty, shorter than one result, or not whole results of 2048 bytes) is refused, and\n"
    "nothing is written.",
    "SET               a set file (*.meas)\n"
    "-o FILE           write FILE instead of SET.csv; it may not be SET itself\n"
    "--dot             decimal point instead of the default decimal comma\n"
    "--rate            write the rating word of every result; results are rated against the\n"
    "                  working values in \"kryteria\" of the current folder (created with\n"
    "                  50 / 65 / 60 when missing); those values are written in every case\n"
    "--language NAME   language name deciding the rating words (default: english;\n"
    "                  a name containing \"polski\" gives the Polish words)\n"
    "--only I,J,...    export only these results, numbered from 1 as the table numbers them",
    {{kExitOk, "written"},
     {kExitUsage, "bad arguments, also an --only number the set does not have, or FILE naming SET"},
     {kExitBadData, "SET is not a set: nothing is written"},
     {kExitFileError, "SET cannot be read, or SET.csv (FILE) cannot be written"}},
    "csv 'VQ-1234 (  1).meas' --rate --only 1,2,5 -o stall.csv",
};

namespace {

struct CsvOptions {
    std::string setPath;
    std::string outPath;  // empty: SET.csv
    bool dot = false;
    bool rate = false;
    std::string language = "english";
    // Set together with only; it makes Csv call MarkListed and tells the export to keep to the
    // marked results.
    bool onlyMarked = false;
    std::string only;
};

int usageError(const std::string& why) { return BadArguments("csv", why); }

// Returns 0 when parsed, else the exit status.
int parseOptions(const Args& args, CsvOptions& options) {
    bool haveSet = false;
    // An option given twice keeps its last value, while a second SET is an error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            if (haveSet) return usageError("only one SET may be given");
            options.setPath = a;
            haveSet = true;
        } else if (a == "--dot") {
            options.dot = true;
        } else if (a == "--rate") {
            options.rate = true;
        } else if (a == "--language" || a == "--only" || a == "-o") {
            // The next word is the value whatever it looks like: "-o --dot" names a file "--dot"
            // and does not switch the decimal point on.
            if (i + 1 >= args.size() || args[i + 1].empty()) return usageError(a + " needs a value");
            if (a == "-o") {
                // The increment steps over the value; otherwise the loop would read it as SET on
                // its next turn.
                options.outPath = args[++i];
            } else if (a == "--language") {
                options.language = args[++i];
            } else {
                options.onlyMarked = true;
                options.only = args[++i];
            }
        } else {
            return usageError("unknown option '" + a + "'");
        }
    }
    if (!haveSet) return usageError("no SET given");
    return 0;
}

}  // namespace

int Csv(const Args& args) {
    CsvOptions options;
    if (int status = parseOptions(args, options); status != 0) return status;

    std::error_code ec;
    // Compares the files and not their spelling, so "a.meas" and "./a.meas" count as one. The form
    // with ec returns false instead of throwing, which lets an output file that does not exist yet
    // pass.
    if (!options.outPath.empty() && std::filesystem::equivalent(options.setPath, options.outPath, ec))
        return usageError("FILE would replace the set file itself");
    // Nothing is written beside a file that is not a set.
    std::optional<MeasurementSet> set;
    if (const int status = ReadSetForCommand("csv", options.setPath, set)) return status;
    // Has to wait until the set is read, because the numbers are checked against the results it
    // holds.
    if (options.onlyMarked && !MarkListed(options.only, *set, "csv")) return kExitUsage;

    // The working values without writing "kryteria" when there is none.
    WorkingValues wv;
    ReadCriteria(wv);
    // Runs with or without --rate; options.rate is passed on separately to the export.
    RateSet(*set, wv);

    const CsvExportResult result =
        ExportCsvTo(options.outPath.empty() ? CsvFileName(*set) : options.outPath, *set, options.onlyMarked,
                    options.rate, options.language, wv, !options.dot);
    switch (result.status) {
    case CsvExportStatus::Created:
        // result.lines counts the results alone, hence the + 1: 3 results print "4 lines (header
        // and 3 results)".
        std::printf("%s: %d lines (header and %d results)\n", result.path.c_str(), result.lines + 1, result.lines);
        return kExitOk;
    case CsvExportStatus::NothingMarked:
        std::fprintf(stderr, "vqtool csv: no result chosen\n");
        return kExitUsage;
    case CsvExportStatus::CannotCreate:
        std::fprintf(stderr, "vqtool csv: cannot create '%s'\n", result.path.c_str());
        return kExitFileError;
    case CsvExportStatus::NotCreated:
        std::fprintf(stderr, "vqtool csv: writing '%s' failed\n", result.path.c_str());
        return kExitFileError;
    }
    // Reached only when status holds none of the values handled above.
    return kExitFileError;
}

}  // namespace vq::tool
