// The print choice file and the PDF name of a set.
#include "print/print_choices.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/regular_file.h"
#include "base/replace_file.h"

namespace vq {
namespace {

// A few short lines; anything larger is not this file.
constexpr std::size_t kPrintOptionsLimit = 512;

// Gives a view into the caller's bytes, so it lives no longer than they do. The carriage return is
// cut only at the back, where a line ending in CR LF leaves it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

PrintOptions ReadPrintOptions(const std::string& path) {
    PrintOptions options = kFirstPrintOptions;
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, kPrintOptionsLimit)) return options;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lands one past the
        // size and the loop ends.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        // Any other value skips the line and the switch keeps what it had: "charts = 2" changes
        // nothing. Unknown keys are passed over as well, and of a key given twice the last valid
        // line counts.
        if (value != "0" && value != "1") continue;
        const bool on = value == "1";
        if (key == "only marked") options.onlyMarked = on;
        else if (key == "charts") options.charts = on;
        else if (key == "results") options.results = on;
    }
    return options;
}

bool WritePrintOptions(const std::string& path, const PrintOptions& options) {
    const std::string text = std::string("only marked = ") + (options.onlyMarked ? "1" : "0") + "\ncharts = " +
                             (options.charts ? "1" : "0") + "\nresults = " + (options.results ? "1" : "0") + "\n";
    FileReplacement file(path);
    // The order matters: commit is reached only when the file is open and the write succeeded, so
    // a failed write never replaces the old choice.
    return file.isOpen() && file.write(text.data(), text.size()) && file.commit();
}

std::string PdfNameForSet(const std::string& setPath) {
    const std::size_t slash = setPath.find_last_of('/');
    std::string name = slash == std::string::npos ? setPath : setPath.substr(slash + 1);
    // Reached by an empty path and also by one that ends in a slash.
    if (name.empty()) return "VQ.pdf";
    static const std::string_view kSetExtension = ".meas";
    // Strictly longer, so a file named just ".meas" keeps its name and gives ".meas.pdf".
    if (name.size() > kSetExtension.size()) {
        std::string tail = name.substr(name.size() - kSetExtension.size());
        // Only the copy is lowered, and only A to Z, whatever the locale: "sets/Run1.MEAS" gives
        // "Run1.pdf" with its capital kept.
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == kSetExtension) name.resize(name.size() - kSetExtension.size());
    }
    return name + ".pdf";
}

}  // namespace vq
