// vqtool pdf: the pages the print command would print, written as a PDF at 600 dpi.
#include <QPageSize>
#include <QPdfWriter>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "print/page_composition.h"
#include "print/qt/pdf_file.h"
#include "print/qt/print_document.h"
#include "print/qt/record_chart_image.h"
#include "print/report_output_target.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

// The set, captions and working values are loaded first, then the target is checked, and only then
// are the pages drawn. Drawing happens inside a callback that WritePdfFile calls with the writer;
// it leaves the page count, the print result and the refusal reason in local variables. After the
// call those variables decide between success, a usage error and a file error. Failures before the
// drawing return early with their own exit status.
const CommandHelp kPdfHelp = {
    "pdf",
    "pdf SET OUT.pdf [--charts] [--results] [--only I,J,...] [--rate] [--language NAME] [--languages DIR]",
    "Writes the pages that printing the set file SET with these options gives, as the PDF file\n"
    "OUT.pdf: A4 at 600 dpi, the whole sheet as the page (an existing file is replaced when the\n"
    "new one is complete). A read-only OUT.pdf is refused; a symbolic link to a file of your own\n"
    "is written through to that file, any other link is refused.\n"
    "Results are rated against the working values in \"kryteria\" of the current folder; without\n"
    "that file the defaults 50 / 65 / 60 are used and no file is written.",
    "SET               a set file (*.meas)\n"
    "OUT.pdf           the PDF to write; it may not be SET itself\n"
    "--charts          each result's pulsation chart, drawn as the results table's chart strip\n"
    "--results         each result's two table lines (at least one of --charts and --results)\n"
    "--only I,J,...    only these results, numbered from 1 as the table numbers them\n"
    "--rate            the rating switch on: rating words, out-of-limit values in red\n"
    "--language NAME   language of the texts (default: english)\n"
    "--languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                  else the folder languages beside vqtool)",
    {{kExitOk, "written"},
     {kExitUsage, "bad arguments, also nothing chosen, or OUT.pdf naming SET"},
     {kExitBadData, "SET is not a set: empty, shorter than one result, or not whole results"},
     {kExitFileError, "SET or the language file cannot be read, or the PDF cannot be written: the\n"
                       "message names the cause and the folder (no file is left at OUT.pdf then, an\n"
                       "old one stays as it was)"}},
    "pdf 'VQ-1234 (  1).meas' report.pdf --charts --results --rate",
};

int Pdf(const Args& args) {
    SetOutputOptions options;
    PrintOptions print;
    bool rate = false;
    // The parser sets the three switches through these pointers, so print and rate hold the user's
    // choice once the status is 0.
    if (const int status = ParseSetOutputOptions(
            "pdf", args, options, {{"--charts", &print.charts}, {"--results", &print.results}, {"--rate", &rate}});
        status != 0)
        return status;
    print.onlyMarked = options.onlyMarked;
    CaptionTable captions;
    std::optional<MeasurementSet> set;
    WorkingValues wv;
    // The set may be dereferenced only after this returns 0; until then the optional can be empty.
    if (const int status = LoadSetForOutput("pdf", options, captions, set, wv); status != 0) return status;

    // The target is checked before anything is drawn: a read-only file is not replaced, a link
    // is written through to its owner's file or refused.
    const OutputTarget target = CheckOutputTarget(options.outPath);
    if (target.check != TargetCheck::Writable) {
        std::fprintf(stderr, "vqtool pdf: cannot write '%s': %s\n", options.outPath.c_str(), TargetCheckText(target).c_str());
        return kExitFileError;
    }
    if (target.throughLink)
        std::printf("%s is a symbolic link: written through to %s\n", options.outPath.c_str(), target.path.c_str());

    // This has to come before ChartLabelFont and the drawing, because Qt needs a GUI application
    // object for fonts.
    StartOffscreenGui();

    PrintCharts charts(*set, LookupCaption(captions, "Form1_No_Caption"), ChartLabelFont(), QSize(kChartWidth, kChartHeight));
    // The chart function holds a reference to charts, so charts must outlive content. Both are
    // locals of this function, which ensures it.
    const PageContent content{*set, print, rate, wv, captions,
                              [&charts](int i) { return charts.draw(i); }};

    int pages = 0;
    // The start value matters when WritePdfFile fails before it calls the callback: printed then
    // stays CannotBegin, and the failure is reported as a file error, not as a usage error.
    PrintResult printed = PrintResult::CannotBegin;
    PrintCheck refusal = PrintCheck::Print;
    // Cleared so that an error number left by an earlier call is not reported as the cause of a
    // failed write.
    errno = 0;
    const PdfFileResult written = WritePdfFile(target.path, [&](QPdfWriter& writer) {
        // Resolution, page size and sheet area are set before width() and height() are read, since
        // both are in pixels and depend on them. A4 is 210 x 297 mm, so at 600 dpi the whole sheet
        // is about 4960 x 7016.
        writer.setResolution(kPrintDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        UseWholeSheet(writer);
        // PrintDocument reports only that it refused; this value keeps the reason, from which the
        // message is looked up after the call.
        refusal = CheckPrint(writer.width(), writer.height(), content);
        printed = PrintDocument(writer, content, &pages);
        return printed == PrintResult::Printed;
    });
    if (written == PdfFileResult::Written) {
        std::printf("%s: %d pages\n", options.outPath.c_str(), pages);
        return kExitOk;
    }
    // These two results come from the chosen options or the page, not from the disk, so errno is
    // not consulted.
    if (printed == PrintResult::PageTooSmall || printed == PrintResult::NothingChosen) {
        const std::u16string text = LookupCaption(captions, std::string_view(PrintCheckMessageKey(refusal)));
        std::fprintf(stderr, "vqtool pdf: %s\n", ToUtf8(text).c_str());
        return kExitUsage;
    }
    // A full disk, a folder gone or made read-only meanwhile: no file is left.
    const int error = errno;
    std::fprintf(stderr, "vqtool pdf: cannot write '%s': %s\n", options.outPath.c_str(),
                 WriteFailureText(target, error).c_str());
    return kExitFileError;
}

}  // namespace vq::tool
