// vqtool report: the test report of a set as a PDF/A file, as the results panel's report makes it.
#include <QDate>

#include <cstdio>
#include <optional>
#include <string>

#include "app_env/about.h"
#include "lang/caption_table.h"
#include "measure/set_file.h"
#include "print/qt/report_document.h"
#include "print/report_composition.h"
#include "print/report_info.h"
#include "print/report_texts.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

const CommandHelp kReportHelp = {
    "report",
    "report SET OUT.pdf [--charts] [--only I,J,...] [--info FILE] [--language NAME] [--languages DIR]",
    "Writes the test report of the set file SET as the PDF/A file OUT.pdf (A4): the header fields,\n"
    "one block a result with its rating and the limits it fails, the summary, remarks and signature\n"
    "lines. An existing OUT.pdf is replaced whole, only once the report is complete.\n"
    "Technician, company and place missing from the fields come from technician.report in the\n"
    "current folder, as the program keeps them. Results are rated against \"kryteria\" of the\n"
    "current folder (the defaults 50 / 65 / 60 without it; no file is written).",
    "SET               a set file (*.meas)\n"
    "OUT.pdf           the PDF/A file to write; it may not be SET itself\n"
    "--charts          add each result's pulsation chart, with a legend of the channels\n"
    "--only I,J,...    only these results, numbered from 1 as the table numbers them\n"
    "--info FILE       the header fields and remarks from FILE (UTF-8, one \"key = value\" a line:\n"
    "                  customer, address, installation, instrument, remarks, technician,\n"
    "                  company, place; \"\\n\" is a line break); default: SET.report\n"
    "--language NAME   language of the texts (default: english)\n"
    "--languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                  else the folder languages beside vqtool)",
    {{kExitOk, "written"},
     {kExitUsage, "bad arguments, also OUT.pdf naming SET, a bad --only list"},
     {kExitBadData, "SET is not a set, or the --info file is not UTF-8 text or too large"},
     {kExitFileError, "SET, the --info file or the language file cannot be read, or OUT.pdf cannot\n"
                      "      be written"}},
    "report 'VQ-1 (  3).meas' obora.pdf --charts --info obora.report",
};

int Report(const Args& args) {
    SetOutputOptions o;
    bool charts = false;
    std::string infoFile;
    if (const int status = ParseSetOutputOptions("report", args, o, {{"--charts", &charts}}, {{"--info", &infoFile}});
        status != 0)
        return status;
    CaptionTable captions;
    std::optional<MeasurementSet> set;
    WorkingValues wv;
    if (const int status = LoadSetForOutput("report", o, captions, set, wv); status != 0) return status;

    // The fields: --info, else the set's own file (a bad one is reported and left blank).
    ReportInfo info;
    const std::string infoPath = infoFile.empty() ? ReportInfoPath(o.setPath) : infoFile;
    const ReportInfoRead read = ReadReportInfo(infoPath, info);
    if (read != ReportInfoRead::Read && !(read == ReportInfoRead::Missing && infoFile.empty())) {
        const std::string why = read == ReportInfoRead::Missing ? std::string("no such file")
                                                                 : ToUtf8(ReportCaption(captions, ReportInfoMessageKey(read)));
        std::fprintf(stderr, "vqtool report: %s %s\n", why.c_str(), infoPath.c_str());
        if (!infoFile.empty()) return read == ReportInfoRead::NotText || read == ReportInfoRead::TooLarge ? kExitBadData : kExitFileError;
    }
    ReportInfo kept;
    if (ReadReportInfo(kTechnicianFile, kept, ReportFields::Technician) == ReportInfoRead::Read) {
        for (auto [field, from] : {std::pair{&info.technician, &kept.technician}, std::pair{&info.company, &kept.company},
                                   std::pair{&info.place, &kept.place}})
            if (field->empty()) *field = *from;
    }

    StartOffscreenGui();
    const QDate today = QDate::currentDate();
    const ReportContent content{*set, o.onlyMarked, charts, wv, captions, info, {today.year(), today.month(), today.day()}};
    const ReportChartStyle style{LookupCaption(captions, "Form1_No_Caption"), ChartLabelFont()};
    int pages = 0;
    const PdfAResult result =
        WriteReportPdf(o.outPath, content, style, u"VQ-SERVICE " + ToU16(kProgramVersion), &pages);
    if (result != PdfAResult::Written) {
        std::fprintf(stderr, "vqtool report: cannot write '%s'\n", o.outPath.c_str());
        return kExitFileError;
    }
    std::printf("%s: %d pages\n", o.outPath.c_str(), pages);
    return kExitOk;
}

}  // namespace vq::tool
