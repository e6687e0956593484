// vqtool archive: the farms' archive (archive.sqlite in the working folder) from the command
// line: adding a set as a visit, rebuilding it from the folder's sets, and its lists and tables.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "tools/commands.h"
#include "tools/json_output.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Turns one command line into one operation on the archive and one printed answer. Parse sorts the
// arguments into Options and refuses combinations the subcommand does not take, so the handlers
// read options.words without checking its size again, except for the optional SEARCH.
// ArchiveCommand then either rebuilds the archive or opens it and hands it to one handler. The
// handlers query it, print text, JSON or CSV to stdout and end in Finish; archive errors go to
// stderr through ArchiveFailure, which also picks the exit status. The help text below repeats the
// options, figures and exit codes by hand, so it has to change together with Parse and
// ExitOfStatus.
const CommandHelp kArchiveHelp = {
    "archive",
    "archive add SET [--customer NAME] [--replace]\n"
    "archive rebuild\n"
    "archive customers [SEARCH] [--json|--csv]\n"
    "archive visits CUSTOMER [--json|--csv]\n"
    "archive history CUSTOMER [--unit LABEL] [--figure B|D|AB|R|L|V] [--json|--csv]",
    "The farms' archive, archive.sqlite in the working folder: every visit of a customer, its\n"
    "units and their results, taken from the set files and their report files (SET.report:\n"
    "customer, address, unit.N = LABEL, report number, next test). The set files stay where\n"
    "they are; the archive keeps their SHA-256 and results.\n"
    "add: archives SET as a visit (a set archived before is brought up to date; a set whose\n"
    "file changed since is refused unless --replace). rebuild: makes the archive anew from the\n"
    "sets of the working folder that have a report file (a damaged archive is kept beside it).\n"
    "customers: name, number, visits, the last visit and the next test (\"overdue\" when past).\n"
    "visits: a customer's visits, oldest first (\"set file missing\" when it is gone).\n"
    "history: the units x visits table of one figure, failing values marked with '*';\n"
    "with --unit, that unit's figure per visit and its limit.",
    "SET               a set file (*.meas); its report file is SET.report\n"
    "--customer NAME   the customer when the report file names none\n"
    "--replace         archive a set whose file changed since it was archived\n"
    "SEARCH            part of a name, address or customer number, any case\n"
    "CUSTOMER          a customer's name or customer number, exactly\n"
    "--unit LABEL      one unit (\"Stall 3\")\n"
    "--figure F        B (B %), D (D ms), AB (A+B %), R (rate), L (limping), V (vacuum);\n"
    "                  default B\n"
    "--json            one JSON object\n"
    "--csv             comma-separated lines with a head line",
    {{kExitOk, "done"},
     {kExitFailed, "the archive is in use by another program, the set changed since it was archived, or there\n"
                   "      is no such customer or unit"},
     {kExitUsage, ""},
     {kExitBadData, "the archive is damaged or newer than this program, or SET holds no whole result"},
     {kExitFileError, "SET cannot be read, or the archive cannot be opened or written (disk full)"}},
    "archive history 'Farm A' --unit 'Stall 3' --json",
};

namespace {

// Text is what Options starts with. Parse lets the other two through only for customers, visits
// and history.
enum class Format { Text, Json, Csv };

// Groups the archive's states by what the caller of the tool can do about them: try again or look
// at the request (Locked, Failed), deal with the archive's content (Damaged, TooNew), or deal with
// the file system (WriteFailed, CannotOpen).
int ExitOfStatus(ArchiveStatus status) {
    switch (status) {
    case ArchiveStatus::Ok: return kExitOk;
    case ArchiveStatus::Locked:
    case ArchiveStatus::Failed: return kExitFailed;
    case ArchiveStatus::Damaged:
    case ArchiveStatus::TooNew: return kExitBadData;
    case ArchiveStatus::WriteFailed:
    case ArchiveStatus::CannotOpen: return kExitFileError;
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can point out a new status that was not given an exit code.
    return kExitFailed;
}

// Says the failure on stderr and returns the exit status for it, so a handler can end with a
// single return. The detail is put in brackets, and the brackets are dropped when it is empty.
// Call it only with a status other than Ok, since Ok would come back as kExitOk after an error
// message.
int ArchiveFailure(ArchiveStatus status, const std::string& detail) {
    std::fprintf(stderr, "vqtool archive: %s: %s%s%s\n", kArchiveFile, ArchiveStatusText(status),
                 detail.empty() ? "" : " (", detail.empty() ? "" : (detail + ")").c_str());
    // The same status picks both the message and the code, which keeps the two in step.
    return ExitOfStatus(status);
}

// The local calendar date, as the user's clock shows it, which Customers hands to the archive for
// its query. Year, month, day order with leading zeros, such as 2031-04-09, makes comparing the
// texts the same as comparing the dates.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the caller's own structure instead of a buffer shared by the whole
    // process.
    localtime_r(&now, &parts);
    // A date with a four-digit year takes 10 characters and the closing zero, so 16 is enough.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// A field is quoted only when it holds a comma, a quote or a line feed, and quotes inside it are
// doubled. So Stall 3 stays as it is, while Stall "3", left becomes "Stall ""3"", left".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // Adds the extra quote first; the next line then adds the character itself, giving two.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Joins the fields with commas, so every field has to arrive unquoted: quoting it before would
// double its quotes. An empty field still gets its comma, which keeps the columns in place.
void CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    std::printf("%s\n", line.c_str());
}

// A figure's value as text: tenths with one decimal, D in whole milliseconds.
std::string ValueText(Figure figure, std::optional<int> value) {
    // A result without this figure shows as a dash, which sets it apart from a measured 0.
    if (!value) return "-";
    char text[32];
    if (FigureInTenths(figure)) {
        const int v = *value;
        // The sign is written on its own because integer division drops it for small values: -5 /
        // 10 is 0, which would print as 0.5. With the sign apart, -5 gives "-0.5", -123 gives
        // "-12.3" and 420 gives "42.0".
        std::snprintf(text, sizeof text, "%s%d.%d", v < 0 ? "-" : "", (v < 0 ? -v : v) / 10, (v < 0 ? -v : v) % 10);
    } else {
        std::snprintf(text, sizeof text, "%d", *value);
    }
    return text;
}

// Picks the JSON form by the same FigureInTenths test as ValueText, so both outputs agree on the
// scale. The value is passed on undivided; tenths() gets it in tenths. It takes a plain int, so
// callers check first that there is a value.
JsonObject& FigureNumber(JsonObject& object, std::string_view key, Figure figure, int value) {
    return FigureInTenths(figure) ? object.tenths(key, value) : object.number(key, value);
}

// Words the limit by which of its ends are set. In tenths, low 420 and high 500 give "42.0 to
// 50.0" and the unit, low alone gives "at least 42.0", high alone "at most 50.0". With neither end
// set the text is empty.
std::string LimitText(Figure figure, const FigureLimit& limit) {
    const std::string unit = FigureUnit(figure);
    // Both ends have to be tested first, or a range would be reported as its lower end alone.
    if (limit.low && limit.high)
        return ValueText(figure, limit.low) + " to " + ValueText(figure, limit.high) + " " + unit;
    if (limit.low) return "at least " + ValueText(figure, limit.low) + " " + unit;
    if (limit.high) return "at most " + ValueText(figure, limit.high) + " " + unit;
    return "";
}

// The last step of each successful answer. stdout is buffered, so a printf can succeed while the
// text has yet to reach a full disk; flushing here brings that failure out while the exit status
// can still report it.
int Finish() { return std::fflush(stdout) == 0 ? kExitOk : kExitFileError; }

// What Parse makes of the arguments. Once Parse has returned 0, words[0] is a known subcommand,
// and words[1] exists for add, visits and history; for customers it may be absent.
struct Options {
    std::vector<std::string> words;  // the subcommand and its plain arguments
    Format format = Format::Text;
    // Empty means not given. That works because Parse refuses an option with an empty value.
    std::string customer, unit;
    // Kept unset rather than set to B, so that Parse can tell a given --figure from none and
    // refuse it outside history. History puts in the default.
    std::optional<Figure> figure;
    bool replace = false;
};

// Returns 0 when the command line can be carried out, otherwise the status from BadArguments. It
// works in two passes: first every argument is sorted whatever its place, so options may stand
// before or after the subcommand, then the options are checked against the subcommand found.
int Parse(const Args& args, Options& options) {
    bool json = false, csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") json = true;
        else if (a == "--csv") csv = true;
        else if (a == "--replace") options.replace = true;
        else if (a == "--customer" || a == "--unit" || a == "--figure") {
            // The next argument is the value whatever it looks like, even if it starts with a
            // dash. A missing or empty one is refused here.
            if (i + 1 >= args.size() || args[i + 1].empty()) return BadArguments("archive", a + " needs a value");
            // Moves the index past the value, so the loop does not read it again as a plain word.
            // When an option is repeated, the last value stays.
            const std::string& value = args[++i];
            // The figure is stored inside the condition: an unknown one leaves the optional empty,
            // and that is what leads to the error.
            if (a == "--customer") options.customer = value;
            else if (a == "--unit") options.unit = value;
            else if (!(options.figure = ParseFigure(value)))
                return BadArguments("archive", "--figure takes B, D, AB, R, L or V, not '" + value + "'");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here, since it has just one character; it counts as a plain
            // word.
            return BadArguments("archive", "unknown option '" + a + "'");
        } else {
            options.words.push_back(a);
        }
    }
    // Checked after the loop, so the order of the two options makes no difference.
    if (json && csv) return BadArguments("archive", "--json and --csv exclude each other");
    options.format = json ? Format::Json : csv ? Format::Csv : Format::Text;
    if (options.words.empty()) return BadArguments("archive", "no subcommand (add, rebuild, customers, visits, history)");
    const std::string& what = options.words[0];
    // The number of plain arguments after the subcommand. The empty case has returned above, so
    // the subtraction cannot wrap round.
    const std::size_t plain = options.words.size() - 1;
    // Gives 0 when the option is absent or permitted, else reports it. The checks below are
    // chained with ||, so the first one that fails stops the chain: one error is reported, and its
    // status stays in bad.
    auto only = [&](bool allowed, const char* option) {
        return allowed ? 0 : BadArguments("archive", "archive " + what + " takes no " + option);
    };
    int bad = 0;
    if (what == "add") {
        if (plain != 1) return BadArguments("archive", "archive add takes one SET");
        // --customer and --replace are not tested here because add is the subcommand that uses
        // them.
        if ((bad = only(options.format == Format::Text, "--json or --csv")) || (bad = only(options.unit.empty(), "--unit")) ||
            (bad = only(!options.figure, "--figure")))
            return bad;
    } else if (what == "rebuild") {
        if (plain != 0) return BadArguments("archive", "archive rebuild takes no arguments");
        if ((bad = only(options.format == Format::Text, "--json or --csv")) || (bad = only(options.customer.empty(), "--customer")) ||
            (bad = only(!options.replace, "--replace")) || (bad = only(options.unit.empty(), "--unit")) ||
            (bad = only(!options.figure, "--figure")))
            return bad;
    } else if (what == "customers" || what == "visits" || what == "history") {
        // customers may go without its SEARCH, while visits and history need exactly one CUSTOMER.
        if (what == "customers" ? plain > 1 : plain != 1)
            return BadArguments("archive", what == "customers" ? "archive customers takes at most one SEARCH"
                                                               : "archive " + what + " takes one CUSTOMER");
        if ((bad = only(options.customer.empty(), "--customer")) || (bad = only(!options.replace, "--replace")))
            return bad;
        // Only history has units and figures to choose from.
        if (what != "history" && ((bad = only(options.unit.empty(), "--unit")) || (bad = only(!options.figure, "--figure"))))
            return bad;
    } else {
        return BadArguments("archive", "unknown subcommand '" + what + "' (add, rebuild, customers, visits, history)");
    }
    return 0;
}

// Imports one set and turns the outcome into a message and an exit status. Added, Updated and
// Moved all count as success and differ just in the wording.
int Add(Archive& archive, const Options& options) {
    ImportRequest request;
    request.setPath = options.words[1];
    request.customer = options.customer;
    request.replaceChanged = options.replace;
    request.workingValues = WorkingValuesOfFolder();
    const ImportResult result = archive.importSet(request);
    // Points into request, which stays unchanged until the function ends.
    const char* set = request.setPath.c_str();
    switch (result.outcome) {
    case ImportOutcome::Added:
    case ImportOutcome::Updated:
    case ImportOutcome::Moved: {
        // The visit is read back for its date alone. If it cannot be read, the line shows "?" and
        // the command still succeeds, because the import itself is done.
        const std::optional<VisitSummary> visit = archive.visit(result.visitId);
        std::printf("%s: %s (%d results, visit of %s)\n", set, ImportOutcomeText(result.outcome), result.results,
                    visit ? visit->date.c_str() : "?");
        return Finish();
    }
    case ImportOutcome::Changed:
        // Nothing was replaced: the message names the option that repeats the import with
        // replaceChanged set.
        std::fprintf(stderr, "vqtool archive: %s: %s (%s); --replace archives it anew\n", set,
                     ImportOutcomeText(result.outcome), result.detail.c_str());
        return kExitFailed;
    case ImportOutcome::NoCustomer:
        // Handled as a wrong command line, since adding --customer is what mends it.
        return BadArguments("archive", std::string(set) + ": its report file names no customer; give --customer NAME");
    case ImportOutcome::SetUnreadable:
        std::fprintf(stderr, "vqtool archive: %s: %s\n", set, ImportOutcomeText(result.outcome));
        return kExitFileError;
    case ImportOutcome::EmptySet:
        std::fprintf(stderr, "vqtool archive: %s: %s\n", set, ImportOutcomeText(result.outcome));
        return kExitBadData;
    // The outcome alone does not say what went wrong in the archive, so the status carried with it
    // decides the exit code.
    case ImportOutcome::Failed: return ArchiveFailure(result.status, result.detail);
    }
    return kExitFailed;
}

// Without a SEARCH the archive is asked with an empty text. An empty list is a valid answer: JSON
// then prints an empty array, CSV its head line alone and the text form nothing.
int Customers(Archive& archive, const Options& options) {
    const std::vector<CustomerSummary> list = archive.customers(options.words.size() > 1 ? options.words[1] : "", Today());
    // An empty list may mean no match or a failed query; only the status tells them apart, so it
    // is checked before anything is printed.
    if (archive.lastStatus() != ArchiveStatus::Ok) return ArchiveFailure(archive.lastStatus(), archive.lastError());
    if (options.format == Format::Json) {
        std::vector<JsonObject> items;
        for (const CustomerSummary& c : list) {
            JsonObject item;
            item.text("name", c.name).text("address", c.address).text("number", c.number).number("visits", c.visits);
            item.text("last_visit", c.lastVisit).text("next_test", c.nextTest).boolean("overdue", c.overdue);
            items.push_back(item);
        }
        std::printf("%s\n", JsonObject().array("customers", items).str().c_str());
    } else if (options.format == Format::Csv) {
        CsvLine({"name", "address", "number", "visits", "last visit", "next test", "overdue"});
        for (const CustomerSummary& c : list)
            CsvLine({c.name, c.address, c.number, std::to_string(c.visits), c.lastVisit, c.nextTest, c.overdue ? "yes" : "no"});
    } else {
        for (const CustomerSummary& c : list)
            std::printf("%s%s%s  visits %d  last %s  next test %s%s\n", c.name.c_str(), c.number.empty() ? "" : "  #",
                        c.number.c_str(), c.visits, c.lastVisit.empty() ? "-" : c.lastVisit.c_str(),
                        c.nextTest.empty() ? "-" : c.nextTest.c_str(), c.overdue ? "  overdue" : "");
    }
    return Finish();
}

// The customer CUSTOMER names, or the exit status, said.
std::optional<CustomerSummary> FindCustomer(Archive& archive, const std::string& name, int& exit) {
    // An empty result has two meanings. The archive's status is looked at first, so that a failed
    // read is not reported as an unknown customer.
    std::optional<CustomerSummary> customer = archive.findCustomer(name);
    if (archive.lastStatus() != ArchiveStatus::Ok) {
        exit = ArchiveFailure(archive.lastStatus(), archive.lastError());
        return std::nullopt;
    }
    if (!customer) {
        std::fprintf(stderr, "vqtool archive: no customer '%s' in the archive (vqtool archive customers lists them)\n",
                     name.c_str());
        // Both empty returns set exit, which callers rely on: they return it as it is when no
        // customer comes back.
        exit = kExitFailed;
    }
    return customer;
}

// The customer is resolved first, because visits are looked up by the customer's id and not by the
// words typed.
int Visits(Archive& archive, const Options& options) {
    int exit = 0;
    const std::optional<CustomerSummary> customer = FindCustomer(archive, options.words[1], exit);
    if (!customer) return exit;
    const std::vector<VisitSummary> list = archive.visits(customer->id);
    if (options.format == Format::Json) {
        std::vector<JsonObject> items;
        for (const VisitSummary& v : list) {
            JsonObject item;
            item.text("date", v.date).text("report_number", v.reportNumber).text("technician", v.technician);
            item.number("results", v.results).number("wrong", v.wrong).text("next_test", v.nextTest);
            item.text("set_file", v.setPath).text("sha256", v.sha256).boolean("set_file_missing", v.setFileMissing);
            items.push_back(item);
        }
        std::printf("%s\n", JsonObject().text("customer", customer->name).array("visits", items).str().c_str());
    } else if (options.format == Format::Csv) {
        CsvLine({"date", "report number", "technician", "results", "wrong", "next test", "set file", "set file missing"});
        for (const VisitSummary& v : list)
            CsvLine({v.date, v.reportNumber, v.technician, std::to_string(v.results), std::to_string(v.wrong), v.nextTest,
                     v.setPath, v.setFileMissing ? "yes" : "no"});
    } else {
        for (const VisitSummary& v : list)
            std::printf("%s  report %s  %d results, %d wrong  %s%s\n", v.date.c_str(),
                        v.reportNumber.empty() ? "-" : v.reportNumber.c_str(), v.results, v.wrong, v.setPath.c_str(),
                        v.setFileMissing ? "  (set file missing)" : "");
    }
    return Finish();
}

// One unit's figure visit by visit. The answer names the unit as the trend gives it, not as it was
// typed.
int UnitHistory(Archive& archive, const CustomerSummary& customer, const Options& options, Figure figure) {
    const UnitTrend trend = archive.trend(customer.id, options.unit, figure);
    // No points means the customer has no result for that unit. This is an error rather than an
    // empty table, so a mistyped label does not pass for success.
    if (trend.points.empty()) {
        std::fprintf(stderr, "vqtool archive: %s has no results of a unit '%s'\n", customer.name.c_str(),
                     options.unit.c_str());
        return kExitFailed;
    }
    if (options.format == Format::Json) {
        JsonObject limit;
        // An end that is not set is left out, so a figure without limits gives an empty "limit"
        // object instead of made-up numbers.
        if (trend.limit.low) FigureNumber(limit, "low", figure, *trend.limit.low);
        if (trend.limit.high) FigureNumber(limit, "high", figure, *trend.limit.high);
        std::vector<JsonObject> points;
        for (const TrendPoint& p : trend.points) {
            JsonObject point;
            point.text("date", p.date);
            // A missing value leaves the key out in JSON, where text and CSV show "-". The two
            // flags are written for each point either way.
            if (p.value) FigureNumber(point, "value", figure, *p.value);
            point.boolean("fails", p.fails).boolean("good", p.good);
            points.push_back(point);
        }
        JsonObject out;
        out.text("customer", customer.name).text("unit", trend.unit).text("figure", FigureLetters(figure));
        out.text("unit_of_measure", FigureUnit(figure)).object("limit", limit).array("visits", points);
        std::printf("%s\n", out.str().c_str());
    } else if (options.format == Format::Csv) {
        // The unit of measure stands in the column's head, so the cells below hold bare numbers.
        CsvLine({"date", std::string(FigureLetters(figure)) + " [" + FigureUnit(figure) + "]", "fails", "rating"});
        for (const TrendPoint& p : trend.points)
            CsvLine({p.date, ValueText(figure, p.value), p.fails ? "yes" : "no", p.good ? "good" : "wrong"});
    } else {
        std::printf("%s, %s: %s [%s], limit %s\n", customer.name.c_str(), trend.unit.c_str(), FigureLetters(figure),
                    FigureUnit(figure), LimitText(figure, trend.limit).c_str());
        for (const TrendPoint& p : trend.points)
            std::printf("%s  %s%s  %s\n", p.date.c_str(), ValueText(figure, p.value).c_str(), p.fails ? "*" : "",
                        p.good ? "good" : "wrong");
    }
    return Finish();
}

// With --unit the answer is one unit's course over time, otherwise a table with a row for each
// unit and a column for each visit.
int History(Archive& archive, const Options& options) {
    int exit = 0;
    const std::optional<CustomerSummary> customer = FindCustomer(archive, options.words[1], exit);
    if (!customer) return exit;
    const Figure figure = options.figure.value_or(Figure::B);
    if (!options.unit.empty()) return UnitHistory(archive, *customer, options, figure);
    const UnitTable table = archive.unitTable(customer->id, figure);
    // Tells three cases apart: a unit without a result at that visit gives an empty cell, a result
    // without this figure gives "-", and a failing value gets a star, so 423 in tenths becomes
    // "42.3*".
    auto cellText = [&](const FigureCell& cell) {
        return cell.present ? ValueText(figure, cell.value) + (cell.fails ? "*" : "") : std::string();
    };
    if (options.format == Format::Json) {
        std::vector<std::string> dates;
        for (const VisitSummary& v : table.visits) dates.push_back(v.date);
        std::vector<JsonObject> rows;
        // units and cells run in parallel: cells[u] is the row of units[u], and its cells follow
        // the order of table.visits, which the heads are taken from.
        for (std::size_t u = 0; u < table.units.size(); ++u) {
            std::vector<JsonObject> cells;
            for (const FigureCell& cell : table.cells[u]) {
                JsonObject item;
                item.boolean("tested", cell.present);
                // A visit where the unit was not tested carries "tested" false and no other key,
                // so a reader should look at that key first.
                if (cell.present && cell.value) FigureNumber(item, "value", figure, *cell.value);
                if (cell.present) item.boolean("fails", cell.fails).boolean("good", cell.good);
                cells.push_back(item);
            }
            rows.push_back(JsonObject().text("unit", table.units[u]).array("visits", cells));
        }
        JsonObject out;
        out.text("customer", customer->name).text("figure", FigureLetters(figure)).text("unit_of_measure", FigureUnit(figure));
        out.texts("visits", dates).array("units", rows);
        std::printf("%s\n", out.str().c_str());
        return Finish();
    }
    std::vector<std::string> head{"unit"};
    for (const VisitSummary& v : table.visits) head.push_back(v.date);
    if (options.format == Format::Csv) {
        CsvLine(head);
        for (std::size_t u = 0; u < table.units.size(); ++u) {
            std::vector<std::string> line{table.units[u]};
            for (const FigureCell& cell : table.cells[u]) line.push_back(cellText(cell));
            CsvLine(line);
        }
        return Finish();
    }
    // Starts at the length of the word "unit", so the head fits even when the labels are shorter
    // or there are none.
    std::size_t width = 4;
    for (const std::string& unit : table.units) width = std::max(width, unit.size());
    // The * in the format takes the column width from an argument, which has to be an int; hence
    // the cast from size_t.
    std::printf("%s: %s [%s], '*' outside its limit\n%-*s", customer->name.c_str(), FigureLetters(figure),
                FigureUnit(figure), static_cast<int>(width), "unit");
    // Heads and cells use the same format, two spaces and 16 characters, and have to keep doing so
    // for the columns to line up.
    for (const VisitSummary& v : table.visits) std::printf("  %-16s", v.date.c_str());
    std::printf("\n");
    for (std::size_t u = 0; u < table.units.size(); ++u) {
        std::printf("%-*s", static_cast<int>(width), table.units[u].c_str());
        for (const FigureCell& cell : table.cells[u]) std::printf("  %-16s", cellText(cell).c_str());
        std::printf("\n");
    }
    return Finish();
}

}  // namespace

// Entry point of the subcommand; returns the exit status. The arguments are checked in full before
// the archive is touched, so a wrong command line neither opens nor changes it.
int ArchiveCommand(const Args& args) {
    Options options;
    if (const int parsed = Parse(args, options); parsed != 0) return parsed;
    const std::string& what = options.words[0];
    // Handled before open(), which would turn back a damaged archive, the very case rebuild is
    // there for.
    if (what == "rebuild") {
        const RebuildResult result = Archive::rebuild(kArchiveFile, WorkingValuesOfFolder());
        // Said before the status is checked, so the user learns where the old archive went even
        // when the rebuild then fails.
        if (!result.damagedKeptAs.empty())
            std::printf("the damaged archive was kept as %s\n", result.damagedKeptAs.c_str());
        if (result.status != ArchiveStatus::Ok) return ArchiveFailure(result.status, result.detail);
        for (const std::string& skipped : result.skipped) std::printf("skipped %s\n", skipped.c_str());
        std::printf("%s rebuilt: %d visits\n", kArchiveFile, result.visits);
        return Finish();
    }
    Archive archive;
    // The handlers below count on an open archive, so a failed open ends the command here with its
    // own exit status.
    if (const ArchiveStatus status = archive.open(kArchiveFile); status != ArchiveStatus::Ok)
        return ArchiveFailure(status, archive.lastError());
    if (what == "add") return Add(archive, options);
    if (what == "customers") return Customers(archive, options);
    if (what == "visits") return Visits(archive, options);
    // Parse lets just five subcommands through and four are dealt with above, so what is left is
    // history. A new subcommand needs its own line before this one, or it would run as history.
    return History(archive, options);
}

}  // namespace vq::tool
