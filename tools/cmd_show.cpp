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
#include "tools/json_output.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Reads one set file, rates its results and prints them as a grid of characters or as one JSON
// object. Show parses the arguments, then loads the set, the language and the working values, and
// calls RateSet before either output, because setJson prints the rating. For the grid,
// ResultRowItems gives the placed items of a result, and composeLine turns those of one line into
// text and a line of marks. A failing step returns its own exit status before the first line goes
// to standard output.
const CommandHelp kShowHelp = {
    "show",
    "show SET [--language NAME] [--languages DIR] [--json]",
    "Prints the results of the set file SET as the results table shows them: the table head,\n"
    "the criteria row, then two lines for every result, each item at its own column (one\n"
    "character for 8 pixels of the table). The rating is on: results are rated against the\n"
    "working values in \"kryteria\" of the current folder (the defaults 50 / 65 / 60 without\n"
    "it; no file is written). Under a line that holds values outside their limits, or the word\n"
    "for a wrong result, a line of '^' marks those items (the table shows them in red). An item\n"
    "that would start inside a longer one before it follows that one after a blank.",
    "SET               a set file (*.meas)\n"
    "--language NAME   language of the texts (default: english)\n"
    "--languages DIR   folder of the language files NAME.lang (default: ./languages,\n"
    "                  else the folder languages beside vqtool)\n"
    "--json            the working values and every result (number, time, rating, values) as\n"
    "                  one JSON object",
    {{kExitOk, "printed"},
     {kExitUsage, ""},
     {kExitBadData, "SET is not a set: empty, shorter than one result, or not whole results of\n"
                    "      2048 bytes"},
     {kExitFileError, "SET or the language file cannot be read, or the output cannot be written"}},
    "show 'VQ-1234 (  1).meas' --language polski",
};

namespace {

struct ShowOptions {
    std::string setPath;
    std::string language = "english";
    std::string languagesDir;  // empty: the default search
    bool json = false;
};

// Returns 0 when parsed, else the exit status (the reason printed).
int parseOptions(const Args& args, ShowOptions& options) {
    // Kept apart from setPath because an empty argument counts as an operand too: a test on
    // setPath alone would let a second SET through after it.
    bool haveSet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The first "--" is skipped here, and IsOption is false for what follows it, so a set
        // named "-1.meas" can be given after it. A second "--" would be taken as an operand.
        if (IsEndOfOptions(args, i)) continue;
        if (!IsOption(args, i)) {
            if (haveSet) return BadArguments("show", "only one SET may be given");
            options.setPath = a;
            haveSet = true;
            continue;
        }
        if (a == "--language" || a == "--languages") {
            // The value is the next word even if it begins with "-". This test keeps the ++i below
            // inside args and refuses an empty name.
            if (i + 1 >= args.size() || args[i + 1].empty()) return BadArguments("show", a + " needs a value");
            (a == "--language" ? options.language : options.languagesDir) = args[++i];
            continue;
        }
        if (a == "--json") {
            options.json = true;
            continue;
        }
        return BadArguments("show", "unknown option '" + a + "'");
    }
    if (!haveSet) return BadArguments("show", "no SET given");
    return 0;
}

// One grid line as characters: every item starts at column x / 8. An item that would start inside
// a longer earlier one follows it after a blank, so no text is lost.
struct TextLine {
    // Holds UTF-16 units, one to a column, so its size is also the next free column.
    std::u16string text;
    std::u16string marks;  // '^' under the visible characters of red items
};

// Items are placed in the order given. With x = 80 the column is 10; if the text already holds 12
// characters, the item goes to column 13 after one blank. If it holds exactly 10, the item follows
// directly, without a blank. Blanks at the end of the marks are cut off, so a line without visible
// red text has empty marks.
TextLine composeLine(const std::vector<RowItem>& items, int line) {
    TextLine out;
    for (const RowItem& item : items) {
        if (item.line != line) continue;
        std::size_t column = static_cast<std::size_t>(item.x / 8);
        if (out.text.size() > column) column = out.text.size() + 1;
        out.text.resize(column, u' ');
        out.text += item.text;
        // Marks are padded only when a red item comes, to the same column as its text. They are
        // never longer than the text, so the resize adds blanks and cuts nothing.
        if (item.red) {
            out.marks.resize(column, u' ');
            for (char16_t c : item.text) out.marks.push_back(c == u' ' ? u' ' : u'^');
        }
    }
    while (!out.marks.empty() && out.marks.back() == u' ') out.marks.pop_back();
    return out;
}

// The conversion comes last, after the columns are counted: a letter that takes two bytes in UTF-8
// would otherwise shift the items after it.
void printLine(const std::u16string& text) { std::printf("%s\n", ToUtf8(text).c_str()); }

JsonObject channelJson(const ChannelValues& c) {
    JsonObject out;
    out.tenths("V", c.vacuum).tenths("A", c.phaseA).tenths("B", c.phaseB).tenths("C", c.phaseC);
    out.tenths("D", c.phaseD).tenths("A+B", c.phaseAB).tenths("C+D", c.phaseCD);
    return out;
}

// The set as JSON: the working values and every result with its rating, values in their units.
std::string setJson(const MeasurementSet& set, const WorkingValues& wv) {
    // The criteria are held in tenths like the measured values, so 500 is written as 50.0.
    JsonObject criteria;
    criteria.tenths("V_work", wv.V_work).tenths("AB_work", wv.AB_work).tenths("R_work", wv.R_work);
    std::vector<JsonObject> results;
    for (const MeasurementRecord& r : set.records) {
        char time[32];
        // The year is counted from 2000: year 24, month 3, day 7 starts the text with 2024-03-07.
        // snprintf cuts a longer text at the buffer's end.
        std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d", 2000 + r.year, r.month, r.day, r.hour, r.minute,
                      r.second);
        JsonObject result;
        result.number("number", r.number).text("time", time).boolean("good", r.good != 0);
        result.tenths("R", r.rate).tenths("L", r.limping);
        result.object("channel1", channelJson(r.channel1)).object("channel2", channelJson(r.channel2));
        results.push_back(result);
    }
    return JsonObject().object("criteria", criteria).array("results", results).str();
}

}  // namespace

int Show(const Args& args) {
    ShowOptions options;
    if (const int parsed = parseOptions(args, options); parsed != 0) return parsed;

    std::optional<MeasurementSet> set;
    // Status 0 means that `set` holds a value, which the uses of *set below rely on.
    if (const int status = ReadSetForCommand("show", options.setPath, set)) return status;

    CaptionTable table;
    // This runs before the choice of output, so --json needs a readable language file as well.
    if (!LoadToolLanguage(options.language, options.languagesDir, table, "show")) return kExitFileError;

    // The working values without writing "kryteria" when there is none.
    WorkingValues wv;
    ReadCriteria(wv);
    // The criteria must be read by now, since the rating compares against them.
    RateSet(*set, wv);

    if (options.json) {
        std::printf("%s\n", setJson(*set, wv).c_str());
        return kExitOk;
    }
    const std::u16string goodWord = LookupCaption(table, "Form1_Good_Caption");
    const std::u16string wrongWord = LookupCaption(table, "Form1_Wrong_Caption");
    printLine(FormatWithoutArguments(LookupCaption(table, "Form1_Table_Head_Caption")));
    printLine(CriteriaRowText(LookupCaption(table, "Form1_Criteria_Caption"), wv));
    for (const MeasurementRecord& record : set->records) {
        const std::vector<RowItem> items = ResultRowItems(record, wv, true, goodWord, wrongWord);
        // Items number their lines from 1, and composeLine picks those whose number equals `line`.
        for (int line = 1; line <= 2; ++line) {
            const TextLine text = composeLine(items, line);
            printLine(text.text);
            if (!text.marks.empty()) printLine(text.marks);
        }
    }
    return kExitOk;  // vqtool checks that the output was written
}

}  // namespace vq::tool
