// The farms' archive: customers, their units, visits and results in one SQLite file in the
// working folder (archive.sqlite). The set files stay the record of what the VQ measured; the
// archive indexes them and keeps their results for tables and trends across visits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/database.h"
#include "archive/figure.h"
#include "measure/record.h"

namespace vq {

inline constexpr const char* kArchiveFile = "archive.sqlite";
// How long a lock held by another program is waited for before it counts as held.
inline constexpr int kArchiveBusyMilliseconds = 5000;

struct CustomerSummary {
    int64_t id = 0;
    std::string name, address, number;  // UTF-8
    int visits = 0;
    std::string lastVisit;   // "YYYY-MM-DD HH:MM" of the latest visit, empty without one
    std::string nextTest;    // "YYYY-MM-DD" from the latest visit's report, empty without one
    bool overdue = false;    // the next test date is before today
};

struct VisitSummary {
    int64_t id = 0;
    int64_t customerId = 0;
    std::string date;  // "YYYY-MM-DD HH:MM", the set's first result
    std::string technician, reportNumber, nextTest;
    std::string setPath;   // as archived: relative to the archive's folder when inside it
    std::string sha256;
    WorkingValues workingValues;  // the rating the verdicts were made with
    int results = 0, wrong = 0;
    bool setFileMissing = false;  // the set file is no longer where it was archived
};

// Why an import did what it did.
enum class ImportOutcome {
    Added,         // a new visit
    Updated,       // the same set again: its report fields and unit labels brought up to date
    Moved,         // the same set found under another name: the visit follows it
    Changed,       // the archived set file now holds other bytes: nothing imported
    NoCustomer,    // neither the report file nor the caller names the customer
    SetUnreadable, // the set file cannot be read
    EmptySet,      // a set file without a whole result
    Failed,        // the archive refused (status says why); the archive is as before
};

struct ImportRequest {
    std::string setPath;
    std::string customer;          // when the report file names none (UTF-8)
    WorkingValues workingValues;   // the rating in force
    bool replaceChanged = false;   // re-import a set whose file changed, on the user's word
    // Called after every result written, with the results written and in all (a progress bar).
    std::function<void(int done, int total)> progress;
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Failed;
    ArchiveStatus status = ArchiveStatus::Ok;
    int64_t visitId = 0;
    int results = 0;
    std::string detail;  // SQLite's words, or the archived and the new digest of a changed set
};

struct RebuildResult {
    ArchiveStatus status = ArchiveStatus::Ok;
    int visits = 0;
    std::vector<std::string> skipped;  // "NAME: why" for the sets that did not become visits
    std::string damagedKeptAs;         // where a damaged archive was moved before the rebuild
    std::string detail;
};

// One cell of the units x visits table.
struct FigureCell {
    bool present = false;   // the unit was tested at that visit
    std::optional<int> value;
    bool fails = false;
    bool good = false;      // the result's verdict
};

struct UnitTable {
    Figure figure = Figure::B;
    std::vector<VisitSummary> visits;  // the columns, oldest first
    std::vector<std::string> units;    // the rows, in label order ("Stall 2" before "Stall 12")
    std::vector<std::vector<FigureCell>> cells;  // [unit][visit]
};

struct TrendPoint {
    int64_t visitId = 0;
    std::string date;
    std::optional<int> value;
    bool fails = false;
    bool good = false;
};

struct UnitTrend {
    std::string unit;
    Figure figure = Figure::B;
    std::vector<TrendPoint> points;  // oldest first, one a visit that tested the unit
    FigureLimit limit;               // with the working values of the latest visit
};

struct VisitComparison {
    int64_t visitId = 0, previousId = 0;  // previousId 0: no earlier visit
    std::vector<std::string> worse;   // good at the previous visit, wrong now
    std::vector<std::string> mended;  // wrong at the previous visit, good now
};

class Archive {
public:
    // Opens `path`, creating it when missing, and brings its schema up to date.
    ArchiveStatus open(const std::string& path, int busyMilliseconds = kArchiveBusyMilliseconds);
    void close() { db_.close(); }
    bool isOpen() const { return db_.isOpen(); }
    const std::string& path() const { return path_; }
    // SQLite's words of the last failure.
    const std::string& lastError() const { return db_.lastError(); }

    // A set and its report file (SET.report) as a visit, in one transaction.
    ImportResult importSet(const ImportRequest& request);

    // Empties the archive and imports every set of its folder that has a report file naming a
    // customer, all in one transaction. A damaged archive is not touched: it is moved aside
    // (archive.sqlite.damaged, then .damaged-2 ...) and a new one is made.
    static RebuildResult rebuild(const std::string& path, const WorkingValues& wv,
                                 int busyMilliseconds = kArchiveBusyMilliseconds);

    // Customers whose name, address or number holds `search` (any case; empty: all), by name.
    // `today` ("YYYY-MM-DD") decides which are overdue.
    std::vector<CustomerSummary> customers(std::string_view search, std::string_view today);
    // The customer of that exact name or number.
    std::optional<CustomerSummary> findCustomer(std::string_view nameOrNumber);
    // A customer's visits, oldest first.
    std::vector<VisitSummary> visits(int64_t customerId);
    std::optional<VisitSummary> visit(int64_t visitId);
    // A customer's labelled units.
    std::vector<std::string> units(int64_t customerId);

    // The units x visits table of one figure; a unit tested twice at one visit shows its last result.
    UnitTable unitTable(int64_t customerId, Figure figure);
    // One unit's figure across the visits that tested it.
    UnitTrend trend(int64_t customerId, std::string_view unit, Figure figure);
    // The units whose verdict changed since the customer's visit before `visitId`.
    VisitComparison compareWithPrevious(int64_t visitId);

    // The status of the last query or change (queries give empty answers on failure).
    ArchiveStatus lastStatus() const { return db_.lastStatus(); }

    // The absolute path of a visit's set file.
    std::string setFileOf(const VisitSummary& visit) const;

private:
    ImportResult importLocked(const ImportRequest& request);
    std::string storedPath(const std::string& setPath) const;

    Database db_;
    std::string path_, folder_;
};

// Words for a status and an import's outcome, in English (vqtool's messages).
const char* ArchiveStatusText(ArchiveStatus status);
const char* ImportOutcomeText(ImportOutcome outcome);

// Natural order of labels: digit runs compare as numbers ("Stall 2" < "Stall 12").
bool LabelLess(std::string_view a, std::string_view b);

// Lower case of UTF-8 text for searching, Polish letters included.
std::string SearchFold(std::string_view utf8);

}  // namespace vq
