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

namespace {

const char kCsvUsage[] =
    "usage: vqtool csv SET [--dot] [--rate] [--language NAME] [--only I,J,...]\n"
    "\n"
    "Writes SET.csv beside the set file SET (an existing file is replaced): the header line and\n"
    "one line per result, as the export window writes them.\n"
    "\n"
    "  --dot             decimal point instead of the default decimal comma\n"
    "  --rate            write the rating word of every result; results are rated against the\n"
    "                    working values in \"kryteria\" of the current folder (created with\n"
    "                    50 / 65 / 60 when missing); those values are written in every case\n"
    "  --language NAME   language name deciding the rating words (default: english;\n"
    "                    a name containing \"polski\" gives the Polish words)\n"
    "  --only I,J,...    export only these results, counted from 0 in set order\n"
    "\n"
    "Exit status: 0 written, 1 the set cannot be read or the file cannot be written,\n"
    "2 bad arguments.\n";

struct Options {
    std::string setPath;
    bool dot = false;
    bool rate = false;
    std::string language = "english";
    bool onlyMarked = false;
    std::string only;
};

int usageError(const std::string& why) {
    std::fprintf(stderr, "vqtool csv: %s\n\n%s", why.c_str(), kCsvUsage);
    return 2;
}

// Returns 0 when parsed, -1 after --help, else the exit status.
int parseOptions(const Args& args, Options& options) {
    bool haveSet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kCsvUsage, stdout);
            return -1;
        }
        if (a == "--dot") {
            options.dot = true;
        } else if (a == "--rate") {
            options.rate = true;
        } else if (a == "--language" || a == "--only") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return usageError(a + " needs a value");
            if (a == "--language") {
                options.language = args[++i];
            } else {
                options.onlyMarked = true;
                options.only = args[++i];
            }
        } else if (a.size() > 1 && a[0] == '-') {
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
    Options options;
    if (int status = parseOptions(args, options); status != 0) return status < 0 ? 0 : status;

    std::optional<MeasurementSet> set = ReadSetFile(options.setPath);
    if (!set) {
        std::fprintf(stderr, "vqtool csv: cannot read the set file '%s'\n", options.setPath.c_str());
        return 1;
    }
    if (options.onlyMarked && !MarkListed(options.only, *set, "csv")) return 2;

    // The working values without writing "kryteria" when there is none.
    WorkingValues wv;
    ReadCriteria(wv);
    RateSet(*set, wv);

    const CsvExportResult result =
        ExportCsv(*set, options.onlyMarked, options.rate, options.language, wv, !options.dot);
    switch (result.status) {
    case CsvExportStatus::Created:
        std::printf("%s: %d lines (header and %d results)\n", result.path.c_str(), result.lines + 1, result.lines);
        return 0;
    case CsvExportStatus::NothingMarked:
        std::fprintf(stderr, "vqtool csv: no result chosen\n");
        return 2;
    case CsvExportStatus::CannotCreate:
        std::fprintf(stderr, "vqtool csv: cannot create '%s'\n", result.path.c_str());
        return 1;
    case CsvExportStatus::NotCreated:
        std::fprintf(stderr, "vqtool csv: writing '%s' failed\n", result.path.c_str());
        return 1;
    }
    return 1;
}

}  // namespace vq::tool
