// vqtool csv: exports a set file to SET.csv exactly as the export window does.
#include <cstdio>
#include <optional>
#include <string>

#include "measure/csv_export.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Turns a set file into a CSV file beside it. Csv works on one MeasurementSet in a fixed order:
// parseOptions fills CsvOptions, the set is read, the results named by --only are marked, the set
// is rated, and ExportCsv writes it. Marking and rating act on the same set object that is
// exported, so both have to come before the export. A step that fails ends the run with its exit
// status.
const CommandHelp kCsvHelp = {
    "csv",
    "csv SET [--dot] [--rate] [--language NAME] [--only I,J,...]",
    "Writes SET.csv beside the set file SET (an existing file is replaced): the header line and\n"
    "one line per result, as the export window writes them.",
    "SET               a set file (*.meas)\n"
    "--dot             decimal point instead of the default decimal comma\n"
    "--rate            write the rating word of every result; results are rated against the\n"
    "                  working values in \"kryteria\" of the current folder (created with\n"
    "                  50 / 65 / 60 when missing); those values are written in every case\n"
    "--language NAME   language name deciding the rating words (default: english;\n"
    "                  a name containing \"polski\" gives the Polish words)\n"
    "--only I,J,...    export only these results, numbered from 1 as the table numbers them",
    {{kExitOk, "written"},
     {kExitUsage, "bad arguments, also an --only number the set does not have"},
     {kExitFileError, "SET cannot be read, or SET.csv cannot be written"}},
    "csv 'VQ-1234 (  1).meas' --rate --only 1,2,5",
};

namespace {

struct CsvOptions {
    std::string setPath;
    bool dot = false;
    bool rate = false;
    std::string language = "english";
    // Set together with only; it switches on the marking and also tells ExportCsv to leave
    // unmarked results out.
    bool onlyMarked = false;
    std::string only;
};

int usageError(const std::string& why) { return BadArguments("csv", why); }

// Returns 0 when parsed, else the exit status.
int parseOptions(const Args& args, CsvOptions& options) {
    bool haveSet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dot") {
            options.dot = true;
        } else if (a == "--rate") {
            options.rate = true;
        } else if (a == "--language" || a == "--only") {
            // The next argument is taken as the value whatever it looks like, so "--only --dot"
            // makes "--dot" the list; a missing or empty value is refused. A repeated option keeps
            // its last value.
            if (i + 1 >= args.size() || args[i + 1].empty()) return usageError(a + " needs a value");
            if (a == "--language") {
                options.language = args[++i];
            } else {
                options.onlyMarked = true;
                options.only = args[++i];
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1, misses this branch and is taken as the SET name.
            return usageError("unknown option '" + a + "'");
        } else if (haveSet) {
            return usageError("only one SET may be given");
        } else {
            options.setPath = a;
            haveSet = true;
        }
    }
    if (!haveSet) return usageError("no SET given");
    return 0;
}

}  // namespace

int Csv(const Args& args) {
    CsvOptions options;
    if (int status = parseOptions(args, options); status != 0) return status;

    std::optional<MeasurementSet> set = ReadSetFile(options.setPath);
    if (!set) {
        std::fprintf(stderr, "vqtool csv: cannot read the set file '%s'\n", options.setPath.c_str());
        return kExitFileError;
    }
    // A number the set does not have is refused here, before SET.csv is touched.
    if (options.onlyMarked && !MarkListed(options.only, *set, "csv")) return kExitUsage;

    // The working values without writing "kryteria" when there is none.
    WorkingValues wv;
    ReadCriteria(wv);
    // Runs with or without --rate; that flag goes to ExportCsv, which also gets wv to write out.
    RateSet(*set, wv);

    // The last argument asks for the decimal comma, hence the negated --dot.
    const CsvExportResult result =
        ExportCsv(*set, options.onlyMarked, options.rate, options.language, wv, !options.dot);
    switch (result.status) {
    case CsvExportStatus::Created:
        // result.lines leaves out the header: 3 results print as "4 lines (header and 3 results)".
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
    return kExitFileError;
}

}  // namespace vq::tool
