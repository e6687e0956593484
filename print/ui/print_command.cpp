// The print command shared by the print options window and the preview.
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPdfWriter>
#include <QPrinterInfo>

#include "print/print_choices.h"
#include "print/qt/pdf_file.h"
#include "print/qt/print_document.h"
#include "print/ui/page_progress_window.h"
#include "print/ui/print_state.h"

namespace vq {

PrintState::PrintState() = default;
PrintState::~PrintState() = default;

QPrinter& PrintPrinter(PrintState& state) {
    if (!state.printer) state.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *state.printer;
    // A print dialog may have changed the sheet; the page is always the whole sheet at 600 dpi.
    printer.setResolution(kPrintDpi);
    printer.setFullPage(true);
    UseWholeSheet(printer);
    return printer;
}

bool RunPrintCommand(PrintSources& s, QWidget* parent) {
    const std::u16string title = LookupCaption(s.captions, "Form1_Attention_Caption").substr(0, 512);
    QPrinter& printer = PrintPrinter(s.state);
    PrintCharts charts(s.set, LookupCaption(s.captions, "Form1_No_Caption"), s.chartFont, s.chartImage);
    const PageContent content{s.set, s.state.options, s.ratingSwitch, s.wv, s.captions,
                              [&charts](int i) { return charts.draw(i); }};

    const PrintCheck check = CheckPrint(printer.width(), printer.height(), content);
    if (check != PrintCheck::Print) {
        s.prompts.show(LookupCaption(s.captions, std::string_view(PrintCheckMessageKey(check))), title,
                       MessageIcon::Error);
        return false;
    }

    // No printer installed (or the PDF printer without a file): the user picks the PDF file.
    const bool pickFile = printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
    if (pickFile) {
        // Offered under the set's name in the working folder.
        const QString offered = QDir::current().filePath(QString::fromStdString(PdfNameForSet(s.set.sourcePath)));
        QString file = s.prompts.saveFileName(parent, QStringLiteral("PDF (*.pdf)"), offered);
        if (file.isEmpty()) return false;
        if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QLatin1String(".pdf");
        printer.setOutputFileName(file);
    }
    // The pages are drawn on a worker thread; the window shows the page and offers Cancel.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    PageProgressWindow progressWindow(s.captions,
                                      LookupCaption(s.captions, toFile ? "Print_Progress_Pdf_Caption" : "Form6_Caption"),
                                      parent);
    PrintResult result = PrintResult::CannotBegin;
    progressWindow.run([&](const PageProgress& progress) {
        if (toFile) {
            // The PDF is written whole or not at all: a full disk or a Cancel leaves no file.
            const std::string path = printer.outputFileName().toStdString();
            const PdfFileResult written = WritePdfFile(path, [&](QPdfWriter& writer) {
                writer.setResolution(kPrintDpi);
                writer.setPageLayout(printer.pageLayout());
                result = PrintDocument(writer, content, nullptr, progress);
                return result == PrintResult::Printed;
            });
            if (written == PdfFileResult::CannotWrite) result = PrintResult::CannotFinish;
        } else {
            // A print run cancelled part way is withdrawn from the printer.
            result = PrintDocument(printer, content, nullptr, [&](int page, int count) {
                if (progress(page, count)) return true;
                printer.abort();
                return false;
            });
        }
    });
    const QString written = toFile ? printer.outputFileName() : QString();
    if (pickFile) printer.setOutputFileName(QString());
    if (result == PrintResult::CannotBegin || result == PrintResult::CannotFinish)
        s.prompts.show(LookupCaption(s.captions, "Form7_File_Not_Be_Created_Caption"), title, MessageIcon::Error);
    if (result == PrintResult::Printed && !written.isEmpty()) {
        // Where the pages went: the whole path.
        std::u16string said = LookupCaption(s.captions, "Form6_Pdf_Written_Caption");
        if (said.empty()) said = u"The pages have been written to the PDF file:";
        const std::u16string path = QFileInfo(written).absoluteFilePath().toStdU16String();
        s.prompts.show(said + u"\r\n" + path, LookupCaption(s.captions, "Form5_Info_Caption"), MessageIcon::Information);
    }
    return result == PrintResult::Printed;
}

}  // namespace vq
