// Writing a PDF/A file through a whole-file replacement, page by page.
#include "print/qt/pdfa_file.h"

#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>

#include "print/qt/pdf_file.h"
#include "print/qt/print_document.h"

namespace vq {

// Writes a PDF/A file by giving WritePdfFile two callbacks: one sets up the writer and draws, the
// other supplies the Info dictionary once the writer has finished. Both read the same info, whose
// date is settled before either runs.
std::string PdfDateNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

PdfAResult WritePdfAFile(const std::string& path, PdfDocumentInfo info, const std::function<bool(QPdfWriter&)>& draw) {
    // Stamped once, up front: a time taken separately in each callback could differ between the
    // XMP packet and the Info dictionary.
    if (info.date.empty()) info.date = PdfDateNow();
    const PdfFileResult result = WritePdfFile(
        path,
        [&](QPdfWriter& writer) {
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            writer.setResolution(kPrintDpi);
            writer.setPageSize(QPageSize(QPageSize::A4));
            UseWholeSheet(writer);
            writer.setTitle(QString::fromStdU16String(info.title));
            writer.setCreator(QString::fromStdU16String(info.creator));
            writer.setDocumentXmpMetadata(QByteArray::fromStdString(PdfXmpMetadata(info)));
            return draw(writer);
        },
        [&info](std::string_view end, std::size_t size, std::string& append) {
            // An empty update means the trailer could not be read; the false result then makes the
            // run end as NotDrawn.
            append = PdfInfoUpdate(end, size, info);
            return !append.empty();
        });
    switch (result) {
    case PdfFileResult::Written: return PdfAResult::Written;
    case PdfFileResult::NotDrawn: return PdfAResult::NotDrawn;
    case PdfFileResult::CannotWrite: break;
    }
    return PdfAResult::CannotWrite;
}

}  // namespace vq
