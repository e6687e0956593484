// vqtool's exit codes and the printing of the commands' help.
#include "tools/exit_codes.h"

#include "base/regular_file.h"

namespace vq::tool {

// Holds the table of exit codes and prints the help built on it, while BadArguments and
// UnreadableOrBad turn two common failures into a code the command can return directly.
// PrintExitCodes lists the table as it stands; PrintCommandHelp takes a command's own wording and
// falls back on the table where that is empty. The table is built on the first call and lives
// until the program ends, so the returned reference and its strings stay valid.
const std::vector<ExitCodeMeaning>& ExitCodes() {
    static const std::vector<ExitCodeMeaning> codes = {
        {kExitOk, "success"},
        {kExitFailed, "the operation failed on the VQ, the update server or a file (its code is printed)"},
        {kExitDeclined, "the user declined"},
        {kExitUsage, "bad arguments"},
        {kExitBadData, "bad data: a file that does not parse"},
        {kExitUnreachable, "the VQ (or the update server) cannot be reached"},
        {kExitFileError, "a file that cannot be read or written"},
    };
    return codes;
}

namespace {

const char* MeaningOf(int code) {
    for (const ExitCodeMeaning& c : ExitCodes())
        if (c.code == code) return c.meaning;
    return "?";
}

// Writes `text` with every line indented by `indent`.
void Indented(std::FILE* out, const char* text, const char* indent) {
    std::string line;
    // The loop has no end condition because the terminating zero must also flush the last line,
    // which usually has no newline. With a two-space indent, "a\n\nb" prints "  a", an empty line
    // without trailing spaces, and "  b".
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            std::fprintf(out, "%s%s\n", line.empty() ? "" : indent, line.c_str());
            line.clear();
            if (*p == '\0') return;
        } else {
            line += *p;
        }
    }
}

}  // namespace

void PrintCommandHelp(std::FILE* out, const CommandHelp& help) {
    std::string synopsis = help.synopsis;
    std::fputs("usage: ", out);
    for (std::size_t from = 0, i = 0;; ++i) {
        const std::size_t end = synopsis.find('\n', from);
        // On the last line end is npos, and the oversized count makes substr take the rest. The
        // seven spaces are as wide as "usage: ", which aligns the further lines.
        std::fprintf(out, "%svqtool %s\n", i == 0 ? "" : "       ", synopsis.substr(from, end - from).c_str());
        if (end == std::string::npos) break;
        from = end + 1;
    }
    std::fputc('\n', out);
    Indented(out, help.summary, "");
    if (help.options && *help.options) {
        std::fputs("\nArguments and options:\n", out);
        Indented(out, help.options, "  ");
    }
    std::fputs("\nExit status:\n", out);
    // An empty or null wording takes the general meaning: verify's entry for 64 has "" and prints
    // "bad arguments".
    for (const ExitUse& use : help.exits)
        std::fprintf(out, "  %-3d %s\n", use.code, use.when && *use.when ? use.when : MeaningOf(use.code));
    std::fprintf(out, "\nExample:\n  vqtool %s\n", help.example);
}

void PrintExitCodes(std::FILE* out) {
    std::fputs("exit status (every command):\n", out);
    for (const ExitCodeMeaning& c : ExitCodes()) std::fprintf(out, "  %-3d %s\n", c.code, c.meaning);
}

int BadArguments(const char* command, const std::string& why) {
    std::fprintf(stderr, "vqtool %s: %s\n(vqtool help %s shows the arguments)\n", command, why.c_str(), command);
    return kExitUsage;
}

int UnreadableOrBad(const std::string& path) {
    // This only tells whether the file opens, not whether it parses, so call it after a failure: a
    // good file would also give kExitBadData.
    std::FILE* file = OpenRegularFile(path);
    if (!file) return kExitFileError;
    std::fclose(file);
    return kExitBadData;
}

}  // namespace vq::tool
