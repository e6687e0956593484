// Writing a PDF/A file through memory and a whole-file replacement.
#include "print/qt/pdfa_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>

#include <sys/stat.h>

#include "base/replace_file.h"
#include "print/qt/print_document.h"

namespace vq {

std::string PdfDateNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

PdfAResult WritePdfAFile(const std::string& path, PdfDocumentInfo info, const std::function<bool(QPdfWriter&)>& draw) {
    // Only a file (or a link) is replaced: a device or a pipe of that name stays as it is.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return PdfAResult::CannotWrite;
    if (info.date.empty()) info.date = PdfDateNow();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setResolution(kPrintDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        UseWholeSheet(writer);
        writer.setTitle(QString::fromStdU16String(info.title));
        writer.setCreator(QString::fromStdU16String(info.creator));
        writer.setDocumentXmpMetadata(QByteArray::fromStdString(PdfXmpMetadata(info)));
        if (!draw(writer)) return PdfAResult::NotDrawn;
    }
    std::string pdf = buffer.data().toStdString();
    if (pdf.empty() || !AppendPdfInfo(pdf, info)) return PdfAResult::NotDrawn;
    FileReplacement file(path);
    if (!file.isOpen() || !file.write(pdf.data(), pdf.size()) || !file.commit()) return PdfAResult::CannotWrite;
    return PdfAResult::Written;
}

}  // namespace vq
