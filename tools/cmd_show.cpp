// vqtool show: a set file's results as the results table shows them, as plain text.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/result_rows.h"
#include "measure/set_file.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

namespace vq::tool {

namespace {

const char kShowUsage[] =
    "usage: vqtool show SET [--language NAME] [--languages DIR]\n"
    "\n"
    "Prints the results of the set file SET as the results table shows them: the table head,\n"
    "the criteria row, then two lines for every result, each item at its own column (one\n"
    "character for 8 pixels of the table). The rating is on: results are rated against the\n"
    "working values in \"kryteria\" of the current folder (created with 50 / 65 / 60 when\n"
    "missing). Under a line that holds values outside their limits, or the word for a wrong\n"
    "result, a line of '^' marks those items (they are the ones the table shows in red).\n"
    "An item that would start inside a longer one before it follows that one after a blank.\n"
    "\n"
    "  --language NAME   language of the texts (default: english)\n"
    "  --languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                    else the folder languages beside vqtool)\n"
    "\n"
    "Exit status: 0 done, 1 the set or the language file cannot be read, 2 bad arguments.\n";

struct Options {
    std::string setPath;
    std::string language = "english";
    std::string languagesDir;  // empty: the default search
};

// Returns 0 when parsed, else the exit status (usage already printed).
int parseOptions(const Args& args, Options& options) {
    bool haveSet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kShowUsage, stdout);
            return -1;
        }
        if (a == "--language" || a == "--languages") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::fprintf(stderr, "vqtool show: %s needs a value\n\n%s", a.c_str(), kShowUsage);
                return 2;
            }
            (a == "--language" ? options.language : options.languagesDir) = args[++i];
            continue;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "vqtool show: unknown option '%s'\n\n%s", a.c_str(), kShowUsage);
            return 2;
        }
        if (haveSet) {
            std::fprintf(stderr, "vqtool show: only one SET may be given\n\n%s", kShowUsage);
            return 2;
        }
        options.setPath = a;
        haveSet = true;
    }
    if (!haveSet) {
        std::fprintf(stderr, "vqtool show: no SET given\n\n%s", kShowUsage);
        return 2;
    }
    return 0;
}

// One grid line as characters: every item starts at column x / 8. An item that would start inside
// a longer earlier one follows it after a blank, so no text is lost.
struct TextLine {
    std::u16string text;
    std::u16string marks;  // '^' under the visible characters of red items
};

TextLine composeLine(const std::vector<RowItem>& items, int line) {
    TextLine out;
    for (const RowItem& item : items) {
        if (item.line != line) continue;
        std::size_t column = static_cast<std::size_t>(item.x / 8);
        if (out.text.size() > column) column = out.text.size() + 1;
        out.text.resize(column, u' ');
        out.text += item.text;
        if (item.red) {
            out.marks.resize(column, u' ');
            for (char16_t c : item.text) out.marks.push_back(c == u' ' ? u' ' : u'^');
        }
    }
    while (!out.marks.empty() && out.marks.back() == u' ') out.marks.pop_back();
    return out;
}

void printLine(const std::u16string& text) { std::printf("%s\n", ToUtf8(text).c_str()); }

}  // namespace

int Show(const Args& args) {
    Options options;
    const int parsed = parseOptions(args, options);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    CaptionTable table;
    if (!LoadToolLanguage(options.language, options.languagesDir, table, "show")) return 1;

    std::optional<MeasurementSet> set = ReadSetFile(options.setPath);
    if (!set) {
        std::fprintf(stderr, "vqtool show: cannot open set file %s\n", options.setPath.c_str());
        return 1;
    }

    // The working values without writing "kryteria" when there is none.
    WorkingValues wv;
    ReadCriteria(wv);
    RateSet(*set, wv);

    const std::u16string goodWord = LookupCaption(table, "Form1_Good_Caption");
    const std::u16string wrongWord = LookupCaption(table, "Form1_Wrong_Caption");
    printLine(FormatWithoutArguments(LookupCaption(table, "Form1_Table_Head_Caption")));
    printLine(CriteriaRowText(LookupCaption(table, "Form1_Criteria_Caption"), wv));
    for (const MeasurementRecord& record : set->records) {
        const std::vector<RowItem> items = ResultRowItems(record, wv, true, goodWord, wrongWord);
        for (int line = 1; line <= 2; ++line) {
            const TextLine text = composeLine(items, line);
            printLine(text.text);
            if (!text.marks.empty()) printLine(text.marks);
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vq::tool
