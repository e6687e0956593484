// A PDF's document information as PDF/A wants it twice: in the XMP metadata packet and in the
// Info dictionary, with the same values. The Info dictionary is added to a finished PDF as an
// incremental update (a new object, a cross-reference section and a trailer appended), so the
// bytes the PDF writer made stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq {

struct PdfDocumentInfo {
    std::u16string title, author, subject, creator, producer;
    std::string date;  // UTC, "YYYYMMDDHHMMSS"
};

// The XMP packet (PDF/A-1b identification included); empty author and subject are left out.
std::string PdfXmpMetadata(const PdfDocumentInfo& info);

// Appends an Info dictionary with `info` to the PDF in `pdf`. False, with `pdf` unchanged,
// when its last trailer cannot be read (a PDF this function does not understand).
bool AppendPdfInfo(std::string& pdf, const PdfDocumentInfo& info);

// The bytes AppendPdfInfo appends, for a PDF of `pdfSize` bytes that ends with `end` (its last
// trailer and startxref in it, so a file written piece by piece needs to keep only its end);
// empty when that trailer cannot be read.
std::string PdfInfoUpdate(std::string_view end, std::size_t pdfSize, const PdfDocumentInfo& info);

}  // namespace vq
