// A PDF/A file written safely: drawn page by page into a temporary beside the target, given its
// document information at the end, then renamed over the target (the project's whole-file
// replacement). A failure at any step, or a drawing given up, leaves no file (and an older file
// of that name as it was).
#pragma once

#include <functional>
#include <string>

#include "print/pdf_info.h"

class QPdfWriter;

namespace vq {

enum class PdfAResult { Written, NotDrawn, CannotWrite };

// The writer `draw` gets is set up as printing wants it: A4 at 600 dpi, the whole sheet as the
// page, PDF/A-1b with `info` as its metadata. `draw` returns false when a painter could not begin
// or end; the time stamp of `info` is set here when empty.
PdfAResult WritePdfAFile(const std::string& path, PdfDocumentInfo info, const std::function<bool(QPdfWriter&)>& draw);

// The time now in UTC as PdfDocumentInfo::date wants it.
std::string PdfDateNow();

}  // namespace vq
