// vqtool pdf: the pages the print command would print, written as a PDF at 600 dpi.
#include <QPageSize>
#include <QPdfWriter>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "print/page_composition.h"
#include "print/qt/print_document.h"
#include "print/qt/record_chart_image.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

namespace {

const char kPdfUsage[] =
    "usage: vqtool pdf SET OUT.pdf [--charts] [--results] [--only I,J,...] [--rate]\n"
    "                  [--language NAME] [--languages DIR]\n"
    "\n"
    "Writes the pages that printing the set file SET with these options gives, as the PDF file\n"
    "OUT.pdf: A4 at 600 dpi, the whole sheet as the page (an existing file is replaced).\n"
    "\n"
    "  --charts          each result's pulsation chart, drawn as the results table's chart strip\n"
    "  --results         each result's two table lines\n"
    "  --only I,J,...    only these results, counted from 0 in set order (as only marked)\n"
    "  --rate            the rating switch on: rating words, out-of-limit values in red\n"
    "  --language NAME   language of the texts (default: english)\n"
    "  --languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                    else the folder languages beside vqtool)\n"
    "\n"
    "Results are rated against the working values in \"kryteria\" of the current folder; without\n"
    "that file the defaults 50 / 65 / 60 are used and no file is written.\n"
    "\n"
    "Exit status: 0 written, 1 the set or language cannot be read or the PDF cannot be written,\n"
    "2 bad arguments (OUT.pdf naming SET itself among them) or nothing chosen (neither --charts\n"
    "nor --results).\n";

struct Options {
    std::string setPath;
    std::string outPath;
    PrintOptions print;
    bool rate = false;
    std::string only;
    std::string language = "english";
    std::string languagesDir;
};

int usageError(const std::string& why) {
    std::fprintf(stderr, "vqtool pdf: %s\n\n%s", why.c_str(), kPdfUsage);
    return 2;
}

// Returns 0 when parsed, -1 after --help, else the exit status.
int parseOptions(const Args& args, Options& options) {
    int positional = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kPdfUsage, stdout);
            return -1;
        }
        if (a == "--charts") {
            options.print.charts = true;
        } else if (a == "--results") {
            options.print.results = true;
        } else if (a == "--rate") {
            options.rate = true;
        } else if (a == "--only" || a == "--language" || a == "--languages") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return usageError(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--only") {
                options.print.onlyMarked = true;
                options.only = value;
            } else {
                (a == "--language" ? options.language : options.languagesDir) = value;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else if (positional == 0) {
            options.setPath = a;
            ++positional;
        } else if (positional == 1) {
            options.outPath = a;
            ++positional;
        } else {
            return usageError("only SET and OUT.pdf may be given");
        }
    }
    if (positional < 2) return usageError(positional == 0 ? "no SET given" : "no OUT.pdf given");
    return 0;
}

}  // namespace

int Pdf(const Args& args) {
    Options options;
    if (int status = parseOptions(args, options); status != 0) return status < 0 ? 0 : status;

    std::error_code ec;
    if (std::filesystem::equivalent(options.setPath, options.outPath, ec)) {
        std::fprintf(stderr, "vqtool pdf: OUT.pdf would replace the set file itself\n");
        return 2;
    }
    CaptionTable captions;
    if (!LoadToolLanguage(options.language, options.languagesDir, captions, "pdf")) return 1;
    std::optional<MeasurementSet> set = ReadSetFile(options.setPath);
    if (!set) {
        std::fprintf(stderr, "vqtool pdf: cannot read the set file '%s'\n", options.setPath.c_str());
        return 1;
    }
    if (options.print.onlyMarked && !MarkListed(options.only, *set, "pdf")) return 2;
    const WorkingValues wv = WorkingValuesOfFolder();
    RateSet(*set, wv);

    StartOffscreenGui();

    PrintCharts charts(*set, LookupCaption(captions, "Form1_No_Caption"), ChartLabelFont(), QSize(kChartWidth, kChartHeight));
    const PageContent content{*set, options.print, options.rate, wv, captions,
                              [&charts](int i) { return charts.draw(i); }};

    QPdfWriter writer(QString::fromStdString(options.outPath));
    writer.setResolution(kPrintDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    UseWholeSheet(writer);

    int pages = 0;
    switch (PrintDocument(writer, content, &pages)) {
    case PrintResult::Printed:
        std::printf("%s: %d pages\n", options.outPath.c_str(), pages);
        return 0;
    case PrintResult::PageTooSmall:
    case PrintResult::NothingChosen: {
        const std::u16string text = LookupCaption(
            captions, std::string_view(PrintCheckMessageKey(CheckPrint(writer.width(), writer.height(), content))));
        std::fprintf(stderr, "vqtool pdf: %s\n", ToUtf8(text).c_str());
        return 2;
    }
    case PrintResult::CannotBegin: break;
    }
    std::fprintf(stderr, "vqtool pdf: cannot write '%s'\n", options.outPath.c_str());
    return 1;
}

}  // namespace vq::tool
