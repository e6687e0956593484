// A PDF file written whole: the writer's bytes go to a temporary file beside the target, which
// replaces the target only when the document was drawn, every byte was written and the file is
// on disk. A full disk, a folder that cannot take files, or a target that is no regular file (a
// device such as /dev/full, a FIFO, a folder) leaves no file and the old one as it was.
#pragma once

#include <functional>
#include <cstddef>
#include <string>
#include <string_view>

class QPdfWriter;

namespace vq {

enum class PdfFileResult {
    Written,
    NotDrawn,     // `draw` gave up (a refusal of its own); nothing was written
    CannotWrite,  // the file could not be made, written or put in place
};

// `draw` sets the writer up, paints every page (its painter begun and ended on the writer) and
// returns true when the document is complete.
// What is appended once the writer has finished: `end` holds the file's last bytes (at least
// 64 KiB of them, or all), `size` is the file's length so far. False: the file is not kept.
using PdfFileEnd = std::function<bool(std::string_view end, std::size_t size, std::string& append)>;

// The bytes go to the file as the writer makes them (page by page), never into memory first.
PdfFileResult WritePdfFile(const std::string& path, const std::function<bool(QPdfWriter&)>& draw,
                           const PdfFileEnd& finish = {});

}  // namespace vq
