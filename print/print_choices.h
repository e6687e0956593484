// What the user last chose to print, kept between runs in a small file of the working folder
// ("print_options"), and the name offered for a PDF of a set.
#pragma once

#include <string>

#include "print/page_composition.h"

namespace vq {

// In the working folder: one user's last choice.
inline constexpr const char* kPrintOptionsFile = "print_options";
// The choice before the user made one: the charts and the results of every result.
inline constexpr PrintOptions kFirstPrintOptions{false, true, true};

// The choice kept in `path`: "only marked", "charts" and "results", each "= 0" or "= 1" on a line
// of its own. A switch the file does not name, and a missing, unreadable or foreign file (not a
// regular file, larger than a few hundred bytes), give kFirstPrintOptions' switch. The file is
// only ever replaced whole, so a reader sees the old choice or the new one, never a part.
PrintOptions ReadPrintOptions(const std::string& path);
// Replaces `path` whole with `options`; false when it could not be written.
bool WritePrintOptions(const std::string& path, const PrintOptions& options);

// The file name offered for a PDF of the set at `setPath`: its file name with ".meas" (any case)
// replaced by ".pdf", or ".pdf" appended; "VQ.pdf" for a set without a file (a live result).
std::string PdfNameForSet(const std::string& setPath);

}  // namespace vq
