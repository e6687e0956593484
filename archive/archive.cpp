// The archive: filling it from set files and their report files, and its queries. Every query
// is plain SQL (joins, subqueries, ordinary functions), so that a server database can run it.
#include "archive/archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <system_error>

#include "archive/schema.h"
#include "archive/set_digest.h"
#include "archive/side_file_fields.h"
#include "base/regular_file.h"
#include "lang/caption_table.h"
#include "measure/set_file.h"
#include "print/report_info.h"
#include "print/report_values.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

// The columns of a result's values, in the order ReadValues reads them.
#define VQ_RESULT_VALUES                                                                                       \
    "r.a1, r.b1, r.c1, r.d1, r.ab1, r.cd1, r.v1, r.a2, r.b2, r.c2, r.d2, r.ab2, r.cd2, r.v2, r.rate, r.limping, " \
    "r.d1_ms, r.d2_ms, r.good"
// Two channels of seven values and five single ones, 7 + 7 + 5 = 19. The list above, the offsets
// in ReadValues (0 to 18) and this count belong together: a column added in one place shifts the
// others.
constexpr int kValueColumns = 19;

// `at` is the channel's first column; the seven after it follow in the order phases A, B, C, D,
// AB, CD, vacuum, the order in which the import binds them. The values were 16-bit when they were
// stored, so the cast back loses nothing.
ChannelValues ReadChannel(const Statement& s, int at) {
    auto v = [&](int i) { return static_cast<int16_t>(s.integer(at + i)); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6)};
}

// Keeps a value that was not stored (NULL) apart from a stored 0.
std::optional<int> OptionalInt(const Statement& s, int column) {
    if (s.isNull(column)) return std::nullopt;
    return static_cast<int>(s.integer(column));
}

// `at` is the index of the first value column, after whatever the query selects before the list: 2
// in unitTable, 5 in trend. The stored verdict comes back through `good`, because it is a column
// of the row but no part of ArchivedValues.
ArchivedValues ReadValues(const Statement& s, int at, bool& good) {
    ArchivedValues v;
    v.channel1 = ReadChannel(s, at);
    v.channel2 = ReadChannel(s, at + 7);
    v.rate = static_cast<int>(s.integer(at + 14));
    v.limping = static_cast<int>(s.integer(at + 15));
    v.d1Ms = OptionalInt(s, at + 16);
    v.d2Ms = OptionalInt(s, at + 17);
    good = s.integer(at + 18) != 0;
    return v;
}

// A plain range check of each field. A stamp that fails it has no part in the visit's date, and
// its result is archived with an empty time.
bool ValidStamp(const MeasurementRecord& r) {
    return r.year <= 99 && r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31 && r.hour < 24 &&
           r.minute < 60 && r.second < 60;
}

// "YYYY-MM-DD HH:MM:SS" of a valid stamp, written digit by digit (an import writes one a result).
std::string StampText(const MeasurementRecord& r) {
    // The century is fixed in the template and only the digit pairs are overwritten: year 24,
    // month 3, day 5 gives "2024-03-05". The positions 2, 5, 8, 11, 14 and 17 are those of the
    // pairs in this text.
    std::string text = "2000-00-00 00:00:00";
    auto two = [&](std::size_t at, int value) {
        text[at] = static_cast<char>('0' + value / 10 % 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(2, r.year);
    two(5, r.month);
    two(8, r.day);
    two(11, r.hour);
    two(14, r.minute);
    two(17, r.second);
    return text;
}

// Local time, not UTC. The buffer holds 31 characters and the end mark; the formats used here give
// at most 19.
std::string TimeText(std::time_t t, const char* format) {
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// The visit's date: its earliest result with a real time stamp, else the file's time.
std::string VisitDate(const std::vector<MeasurementRecord>& records, const std::string& path) {
    std::string earliest;
    for (const MeasurementRecord& r : records) {
        if (!ValidStamp(r)) continue;
        // The first 16 characters are the stamp without its seconds, "YYYY-MM-DD HH:MM". All have
        // the same width with the largest unit first, so comparing them as text compares them as
        // times.
        const std::string stamp = StampText(r).substr(0, 16);
        if (earliest.empty() || stamp < earliest) earliest = stamp;
    }
    if (!earliest.empty()) return earliest;
    struct stat info {};
    // With no usable stamp the file's modification time stands in, in the same 16-character form
    // so that visits still sort together; if even that cannot be read, the present time.
    return TimeText(stat(path.c_str(), &info) == 0 ? info.st_mtime : std::time(nullptr), "%Y-%m-%d %H:%M");
}

// Makes one line of a field that may span several: each line break or tab becomes a space, then
// the ends are trimmed. Spaces inside are not merged, so "A\r\nB" keeps two. A field of blanks
// only comes out empty, which the import treats as not given.
std::string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    std::string out = ToUtf8(text);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// The LIKE pattern that finds `text` anywhere, '!' escaping the pattern's own characters.
std::string ContainsPattern(std::string_view text) {
    // For example "5%_a" becomes "%5!%!_a%", which finds exactly those characters. The query must
    // name the same sign in its ESCAPE clause. An empty text gives "%%", which matches every key.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!') pattern.push_back('!');
        pattern.push_back(c);
    }
    return pattern + "%";
}

// Follows links, and counts a path that cannot be examined as absent.
bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Leaves `status` at its default; callers that refuse because of the database set it themselves
// afterwards.
ImportResult Refused(ImportOutcome outcome, std::string detail = {}) {
    ImportResult result;
    result.outcome = outcome;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

// Lower case for searching. The stored search key and the text searched for both pass through
// here, so "ŁÓDŹ" finds "Łódź" without relying on the database, whose LIKE may ignore case for
// plain ASCII letters only. Keys already stored keep the old folding until their customer is
// imported again, so a change here calls for a rebuild of the archive.
std::string SearchFold(std::string_view utf8) {
    std::u16string text;
    // Text that is not valid UTF-8 is compared as it stands.
    if (!DecodeUtf8(utf8, text)) return std::string(utf8);
    // The two strings are paired by position, so a letter added to one needs its partner at the
    // same place in the other. Every letter here is a single UTF-16 unit, which the lookup by
    // index needs.
    static const std::u16string kUpper = u"ĄĆĘŁŃÓŚŹŻÄÖÜ";
    static const std::u16string kLower = u"ąćęłńóśźżäöü";
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        const std::size_t at = kUpper.find(c);
        if (at != std::u16string::npos) c = kLower[at];
    }
    return ToUtf8(text);
}

// Orders labels as people count: a run of digits is compared as a number, everything else byte by
// byte. "Stall 9" comes before "Stall 10", which plain text order would reverse. Labels that
// differ only in leading zeros, such as "A07" and "A7", are equal here: neither is less.
bool LabelLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare correctly as text. Nothing is converted to an integer, so a label with a
            // very long number cannot overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned bytes, so that the bytes of accented letters in UTF-8 come after
        // plain ASCII whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One label has ended, or both: the one with nothing left is less, so "A" comes before "A1".
    return a.size() - i < b.size() - j;
}

// Opens the database and brings its tables to the present form; on any failure the database is
// closed again, so the archive is either open and migrated or not open. The folder is remembered
// first and made absolute, so that stored relative paths still resolve if the process changes its
// directory later.
ArchiveStatus Archive::open(const std::string& path, int busyMilliseconds) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    path_ = path;
    folder_ = (error ? fs::path(path) : absolute).parent_path().string();
    ArchiveStatus status = db_.open(path, true, busyMilliseconds);
    if (status == ArchiveStatus::Ok) status = MigrateArchive(db_);
    if (status != ArchiveStatus::Ok) db_.close();
    return status;
}

// The form in which a set's path is written to the visit, and by which a second import finds it
// again. Both sides are made canonical first, so that different spellings of one path, or a way
// through a link, give the same text.
std::string Archive::storedPath(const std::string& setPath) const {
    std::error_code error;
    const fs::path set = fs::weakly_canonical(fs::absolute(setPath, error), error);
    const fs::path folder = fs::weakly_canonical(folder_, error);
    const fs::path relative = set.lexically_relative(folder);
    // A set inside the archive's folder is kept relative, so the folder can be moved as a whole.
    // With the folder /data/sets, /data/sets/x.meas is stored as "x.meas", while /data/old/y.meas
    // would start with ".." and is stored in full.
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
    return set.string();
}

// The reverse of storedPath: a leading slash marks a path stored in full, anything else lies under
// the archive's folder.
std::string Archive::setFileOf(const VisitSummary& visit) const {
    if (!visit.setPath.empty() && visit.setPath.front() == '/') return visit.setPath;
    return (fs::path(folder_) / visit.setPath).string();
}

// Wraps one import in a transaction. importLocked writes rows before it knows whether the set is
// acceptable, so this step is what makes a refusal leave no trace: only Added, Updated and Moved
// are committed, everything else is rolled back.
ImportResult Archive::importSet(const ImportRequest& request) {
    if (const ArchiveStatus status = db_.begin(); status != ArchiveStatus::Ok) {
        ImportResult result = Refused(ImportOutcome::Failed, db_.lastError());
        result.status = status;
        return result;
    }
    ImportResult result = importLocked(request);
    if (result.outcome == ImportOutcome::Added || result.outcome == ImportOutcome::Updated ||
        result.outcome == ImportOutcome::Moved) {
        // Until the commit succeeds nothing is archived, so a failure here turns a finished import
        // into a failed one.
        if (const ArchiveStatus status = db_.commit(); status != ArchiveStatus::Ok) {
            result.outcome = ImportOutcome::Failed;
            result.status = status;
            result.detail = db_.lastError();
        }
    } else {
        db_.rollback();
    }
    return result;
}

// The import itself, for a caller that has already begun a transaction: importSet has one for each
// set, rebuild one for all of them. It neither commits nor rolls back. An unreadable set, an empty
// one and one without a customer are refused before the first write; a changed set is refused only
// after rows were written, so there the caller must roll back.
ImportResult Archive::importLocked(const ImportRequest& request) {
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(request.setPath, bytes)) return Refused(ImportOutcome::SetUnreadable, request.setPath);
    // Only whole slots count; bytes left over at the end give no result, though the digest covers
    // them too.
    const std::size_t count = bytes.size() / kSlotSize;
    if (count == 0) return Refused(ImportOutcome::EmptySet, request.setPath);
    std::vector<MeasurementRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records.push_back(UnpackRecord(bytes.data() + i * kSlotSize));
    // The digest is the import's longest single step (SHA-256 over up to a megabyte): it runs on
    // another core while the report file is read and the rows are written, and is waited for
    // only where it decides what the set is, before anything is committed. (`bytes` outlives it:
    // the future's destructor waits for the hashing on every way out.)
    std::future<std::string> digestOf = std::async(std::launch::async | std::launch::deferred,
                                                   [&bytes] { return Sha256Hex(bytes.data(), bytes.size()); });

    // The report file: the customer's fields through the report's reader, the archive's own
    // keys (units, report number, next test) through its own.
    // The file is read once for both; one written for another set gives neither.
    ReportInfo info;
    // Filled by the report's reader with the text it has read, which the archive's own parser then
    // uses. If the report is missing or belongs to another set, `fields` stays empty: no units, no
    // numbers, no next test.
    std::string sideText;
    SideFileFields fields;
    if (ReadSetReportInfo(ReportInfoPath(request.setPath), bytes.data(), bytes.size(), info, ReportFields::Customer,
                          sideText) == ReportInfoRead::Read)
        fields = ParseSideFileFields(sideText);
    // The technician comes from a file in the archive's folder, not from beside the set, which may
    // lie elsewhere.
    ReadReportInfo((fs::path(folder_) / kTechnicianFile).string(), info, ReportFields::Technician);
    std::string customer = OneLine(info.customer);
    // The report's customer wins; the one named by the caller serves only when the report gives
    // none. A rebuild names none, so there such a set is skipped.
    if (customer.empty()) customer = request.customer;
    if (customer.empty()) return Refused(ImportOutcome::NoCustomer, request.setPath);
    const std::string address = OneLine(info.address);

    auto failed = [&](ArchiveStatus status) {
        ImportResult result = Refused(ImportOutcome::Failed, db_.lastError());
        result.status = status;
        return result;
    };

    // The visit archived under this path, if any; whether its bytes are still the same is
    // decided once the digest is known.
    const std::string stored = storedPath(request.setPath);
    // Assumed new until its path is found among the visits; Moved is decided only at the end, once
    // the digest is known.
    ImportOutcome outcome = ImportOutcome::Added;
    int64_t visitId = 0;
    std::string archivedDigest;
    {
        CachedStatement byPath = db_.cached("SELECT id, set_sha256 FROM visits WHERE set_path = ?");
        byPath->bind(1, std::string_view(stored));
        if (byPath->step()) {
            visitId = byPath->integer(0);
            archivedDigest = byPath->text(1);
            outcome = ImportOutcome::Updated;
        } else if (byPath->status() != ArchiveStatus::Ok) {
            return failed(byPath->status());
        }
    }

    // The customer: by number when the report gives one, else by name.
    int64_t customerId = 0;
    {
        // With a number only the number is looked up, so the same name under another number is
        // another customer. Should several rows match, the one with the lowest id is taken.
        CachedStatement find = db_.cached(fields.customerNumber.empty()
                                ? "SELECT id FROM customers WHERE name = ? ORDER BY id"
                                : "SELECT id FROM customers WHERE customer_number = ? ORDER BY id");
        find->bind(1, std::string_view(fields.customerNumber.empty() ? customer : fields.customerNumber));
        if (find->step()) customerId = find->integer(0);
        if (find->status() != ArchiveStatus::Ok) return failed(find->status());
    }
    // The line breaks keep a search from matching across the end of one field and the start of the
    // next.
    const std::string searchKey = SearchFold(customer + "\n" + address + "\n" + fields.customerNumber);
    if (customerId == 0) {
        CachedStatement add = db_.cached("INSERT INTO customers (name, address, customer_number, search_key) VALUES (?, ?, ?, ?)");
        add->bind(1, std::string_view(customer)).bind(2, std::string_view(address));
        add->bind(3, std::string_view(fields.customerNumber)).bind(4, std::string_view(searchKey));
        if (const ArchiveStatus s = add->run(); s != ArchiveStatus::Ok) return failed(s);
        customerId = db_.lastInsertId();
    } else {
        // The latest report's fields win; an address or number left blank keeps the archived one.
        CachedStatement update = db_.cached("UPDATE customers SET name = ?,"
                         " address = CASE WHEN ? = '' THEN address ELSE ? END,"
                         " customer_number = CASE WHEN ? = '' THEN customer_number ELSE ? END WHERE id = ?");
        update->bind(1, std::string_view(customer)).bind(2, std::string_view(address)).bind(3, std::string_view(address));
        update->bind(4, std::string_view(fields.customerNumber)).bind(5, std::string_view(fields.customerNumber));
        update->bind(6, customerId);
        if (const ArchiveStatus s = update->run(); s != ArchiveStatus::Ok) return failed(s);
        // The search key is made from the row as it now stands, not from the report: the update
        // above may have kept an older address or number, and these must stay searchable. So the
        // row is read back after it is written.
        CachedStatement key = db_.cached("UPDATE customers SET search_key = ? WHERE id = ?");
        CachedStatement now = db_.cached("SELECT name, address, customer_number FROM customers WHERE id = ?");
        now->bind(1, customerId);
        if (now->step()) {
            key->bind(1, std::string_view(SearchFold(now->text(0) + "\n" + now->text(1) + "\n" + now->text(2)))).bind(2, customerId);
            if (const ArchiveStatus s = key->run(); s != ArchiveStatus::Ok) return failed(s);
        }
    }

    // The visit row.
    const std::string date = VisitDate(records, request.setPath);
    const std::string importedAt = TimeText(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
    const std::string technician = OneLine(info.technician);
    const WorkingValues& wv = request.workingValues;
    // Every field of a visit row but its digest.
    auto writeVisit = [&](int64_t id) {
        // Used for a set archived under the same path and, further down, for a visit that follows
        // its renamed file. The digest is left out because it may not be ready yet; it is written
        // last for every outcome.
        CachedStatement update = db_.cached("UPDATE visits SET customer_id = ?, visit_date = ?, technician = ?, report_number = ?,"
                         " set_path = ?, next_test = ?, v_work = ?, ab_work = ?, r_work = ?, imported_at = ?"
                         " WHERE id = ?");
        update->bind(1, customerId).bind(2, std::string_view(date)).bind(3, std::string_view(technician));
        update->bind(4, std::string_view(fields.reportNumber)).bind(5, std::string_view(stored));
        update->bind(6, fields.nextTest).bind(7, int64_t{wv.V_work}).bind(8, int64_t{wv.AB_work});
        update->bind(9, int64_t{wv.R_work}).bind(10, std::string_view(importedAt)).bind(11, id);
        return update->run();
    };
    if (visitId == 0) {
        // A new row, its digest filled in below.
        CachedStatement add = db_.cached("INSERT INTO visits (customer_id, visit_date, technician, report_number, set_path, set_sha256,"
                      " next_test, v_work, ab_work, r_work, imported_at) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)");
        add->bind(1, customerId).bind(2, std::string_view(date)).bind(3, std::string_view(technician));
        add->bind(4, std::string_view(fields.reportNumber)).bind(5, std::string_view(stored));
        add->bind(6, fields.nextTest).bind(7, int64_t{wv.V_work}).bind(8, int64_t{wv.AB_work}).bind(9, int64_t{wv.R_work});
        add->bind(10, std::string_view(importedAt));
        if (const ArchiveStatus s = add->run(); s != ArchiveStatus::Ok) return failed(s);
        visitId = db_.lastInsertId();
    } else {
        if (const ArchiveStatus s = writeVisit(visitId); s != ArchiveStatus::Ok) return failed(s);
        // The old results go as a whole and are inserted anew, since the file may now hold fewer
        // of them or in another order. If the digest then shows a change that was not agreed to,
        // the rollback brings them back.
        CachedStatement clear = db_.cached("DELETE FROM results WHERE visit_id = ?");
        if (const ArchiveStatus s = clear->bind(1, visitId).run(); s != ArchiveStatus::Ok) return failed(s);
    }

    // The customer's units named by the report file, made when new.
    std::map<int, int64_t> unitOfPosition;
    {
        CachedStatement find = db_.cached("SELECT id FROM units WHERE customer_id = ? AND label = ?");
        CachedStatement add = db_.cached("INSERT INTO units (customer_id, label) VALUES (?, ?)");
        std::map<std::string, int64_t> unitOfLabel;  // a label names several results at times
        for (const auto& [position, label] : fields.units) {
            // Positions count from 1. A label for a result beyond the end of the set is ignored.
            if (position > static_cast<int>(count)) continue;
            if (const auto known = unitOfLabel.find(label); known != unitOfLabel.end()) {
                unitOfPosition[position] = known->second;
                continue;
            }
            find->bind(1, customerId).bind(2, std::string_view(label));
            int64_t unitId = 0;
            if (find->step()) unitId = find->integer(0);
            if (find->status() != ArchiveStatus::Ok) return failed(find->status());
            // The statement is used again for the next label, and SQLite takes new bindings only
            // after a reset.
            find->reset();
            if (unitId == 0) {
                add->bind(1, customerId).bind(2, std::string_view(label));
                if (const ArchiveStatus s = add->run(); s != ArchiveStatus::Ok) return failed(s);
                unitId = db_.lastInsertId();
            }
            // Remembers the unit both for this result and for its label, so that the next result
            // with the same label needs no query.
            unitOfPosition[position] = unitOfLabel[label] = unitId;
        }
    }

    CachedStatement insert = db_.cached("INSERT INTO results (visit_id, position, unit_id, number, taken_at,"
                     " a1, b1, c1, d1, ab1, cd1, v1, a2, b2, c2, d2, ab2, cd2, v2, rate, limping, d1_ms, d2_ms, good)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Checked once before the loop, so that a statement that could not be prepared stops the
    // import before any result is bound.
    if (!insert->ok()) return failed(insert->status());
    for (std::size_t i = 0; i < count; ++i) {
        const MeasurementRecord& r = records[i];
        const int position = static_cast<int>(i + 1);
        insert->bind(1, visitId).bind(2, int64_t{position});
        const auto unit = unitOfPosition.find(position);
        // A result without a label is archived without a unit. It counts among the visit's
        // results, but the unit table, the trend and the comparison join through the unit and
        // leave it out.
        if (unit != unitOfPosition.end()) insert->bind(3, unit->second);
        else insert->bindNull(3);
        insert->bind(4, int64_t{r.number}).bind(5, std::string_view(ValidStamp(r) ? StampText(r) : std::string()));
        // The two channels fill columns 6 to 19, seven each, in the order of the INSERT above; the
        // rate therefore starts at 20.
        int column = 6;
        for (const ChannelValues* c : {&r.channel1, &r.channel2}) {
            for (int16_t v : {c->phaseA, c->phaseB, c->phaseC, c->phaseD, c->phaseAB, c->phaseCD, c->vacuum})
                insert->bind(column++, int64_t{v});
        }
        insert->bind(20, int64_t{r.rate}).bind(21, int64_t{r.limping});
        insert->bind(22, PhaseMilliseconds(r.channel1.phaseD, r.rate));
        insert->bind(23, PhaseMilliseconds(r.channel2.phaseD, r.rate));
        // The verdict is fixed now, by the working values stored with the visit. Lists can then
        // count wrong results in SQL, and later changes of the working values do not alter what
        // was judged.
        insert->bind(24, int64_t{RateRecord(r, wv) ? 1 : 0});
        if (const ArchiveStatus s = insert->run(); s != ArchiveStatus::Ok) return failed(s);
        // Called while the transaction is still open. The last call, with position equal to count,
        // comes before the digest is known, so the import can still be refused after it.
        if (request.progress) request.progress(position, static_cast<int>(count));
    }

    // Now the digest decides. A set whose file changed since it was archived is refused (the
    // caller rolls back what was written); a new set whose bytes were archived under a name
    // whose file has gone becomes that visit, which follows the file to its new name.
    const std::string digest = digestOf.get();
    if (outcome == ImportOutcome::Updated) {
        // Unless the caller agreed to replace it, a visit is not overwritten by other measurements
        // under the same name.
        if (archivedDigest != digest && !request.replaceChanged)
            return Refused(ImportOutcome::Changed, "archived " + archivedDigest + ", now " + digest);
    } else {
        int64_t movedFrom = 0;
        {
            // Several visits may hold the same bytes. One whose file still exists is a copy and
            // stays a visit of its own; the first, by id, whose file has gone is taken as the
            // set's earlier name. The row just added is excluded, though its digest is still empty
            // at this point.
            CachedStatement byDigest = db_.cached("SELECT id, set_path FROM visits WHERE set_sha256 = ? AND id <> ? ORDER BY id");
            byDigest->bind(1, std::string_view(digest)).bind(2, visitId);
            while (byDigest->step()) {
                // Only the path is filled in, which is all setFileOf reads.
                VisitSummary old;
                old.setPath = byDigest->text(1);
                if (!FileExists(setFileOf(old))) {
                    movedFrom = byDigest->integer(0);
                    break;
                }
            }
            if (byDigest->status() != ArchiveStatus::Ok) return failed(byDigest->status());
        }
        // The older visit keeps its id and takes over the new data. If visit 3 has lost its file
        // and the set was just added as visit 9, the results of 3 are deleted, those of 9 are
        // given to 3, row 9 is dropped, and row 3 receives the new path, date and customer. The
        // caller is told 3.
        if (movedFrom != 0) {
            CachedStatement clearOld = db_.cached("DELETE FROM results WHERE visit_id = ?");
            CachedStatement moveResults = db_.cached("UPDATE results SET visit_id = ? WHERE visit_id = ?");
            CachedStatement dropNew = db_.cached("DELETE FROM visits WHERE id = ?");
            if (const ArchiveStatus s = clearOld->bind(1, movedFrom).run(); s != ArchiveStatus::Ok) return failed(s);
            if (const ArchiveStatus s = moveResults->bind(1, movedFrom).bind(2, visitId).run(); s != ArchiveStatus::Ok)
                return failed(s);
            // The new row goes before the old one takes its path (paths are unique).
            if (const ArchiveStatus s = dropNew->bind(1, visitId).run(); s != ArchiveStatus::Ok) return failed(s);
            if (const ArchiveStatus s = writeVisit(movedFrom); s != ArchiveStatus::Ok) return failed(s);
            visitId = movedFrom;
            outcome = ImportOutcome::Moved;
        }
    }
    {
        // Written on the final row, whichever of the three outcomes led to it, so no visit is
        // committed with the empty digest it was inserted with.
        CachedStatement note = db_.cached("UPDATE visits SET set_sha256 = ? WHERE id = ?");
        if (const ArchiveStatus s = note->bind(1, std::string_view(digest)).bind(2, visitId).run(); s != ArchiveStatus::Ok)
            return failed(s);
    }

    ImportResult result;
    result.outcome = outcome;
    result.visitId = visitId;
    result.results = static_cast<int>(count);
    return result;
}

// Makes the archive's content anew from the set files in its folder. It opens and checks the
// archive, moves a damaged one aside, and then empties and refills the tables in a single
// transaction, so a failure on the way leaves the old content as it was. Sets archived from other
// folders are not found again by this.
RebuildResult Archive::rebuild(const std::string& path, const WorkingValues& wv, int busyMilliseconds) {
    RebuildResult result;
    Archive archive;
    // A missing file is not opened yet: it counts as CannotOpen, passes over both the check and
    // the setting aside, and is left to the second open below.
    ArchiveStatus status = FileExists(path) ? archive.open(path, busyMilliseconds) : ArchiveStatus::CannotOpen;
    if (status == ArchiveStatus::Ok) {
        // A rebuild reads every page first: damage inside an archive that opens is met here,
        // before anything is written into it.
        Statement check(archive.db_, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != "ok") {
            // An archive in use by another program is not a damaged one. It must not be moved
            // aside, so this case returns at once.
            status = check.status() == ArchiveStatus::Locked ? ArchiveStatus::Locked : ArchiveStatus::Damaged;
        }
        if (status == ArchiveStatus::Locked) {
            result.status = status;
            return result;
        }
        if (status != ArchiveStatus::Ok) archive.close();
    }
    if (status == ArchiveStatus::Damaged && FileExists(path)) {
        // Kept as it is, with its journal files, under a free name.
        std::string aside = path + ".damaged";
        // Takes the first free name, ".damaged", then ".damaged-2", ".damaged-3" and so on, so an
        // archive kept from an earlier rebuild is not overwritten.
        for (int n = 2; FileExists(aside); ++n) aside = path + ".damaged-" + std::to_string(n);
        // The journal files must go along: they belong to the old database, and a new one under
        // the same name must not find them beside it. They get the same new base name, so the
        // set-aside archive can still be opened with them.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (FileExists(path + suffix) && std::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0) {
                result.status = ArchiveStatus::WriteFailed;
                result.detail = "cannot move " + path + suffix + " aside: " + std::strerror(errno);
                return result;
            }
        }
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            result.status = ArchiveStatus::WriteFailed;
            result.detail = "cannot move " + path + " aside: " + std::strerror(errno);
            return result;
        }
        result.damagedKeptAs = aside;
    }
    // Reached with Ok when the archive was sound. Otherwise this is the second try: after a
    // missing or set-aside file it starts from nothing, and an archive that was refused for
    // another reason is refused again and reported here.
    if (status != ArchiveStatus::Ok) status = archive.open(path, busyMilliseconds);
    if (status != ArchiveStatus::Ok) {
        result.status = status;
        result.detail = archive.lastError();
        return result;
    }
    Database& db = archive.db_;
    // Rows are deleted before the rows they refer to: results name visits and units, and these
    // name customers.
    if ((status = db.begin()) != ArchiveStatus::Ok ||
        (status = db.exec("DELETE FROM results; DELETE FROM visits; DELETE FROM units; DELETE FROM customers;")) !=
            ArchiveStatus::Ok) {
        result.status = status;
        result.detail = db.lastError();
        db.rollback();
        return result;
    }
    std::vector<std::string> sets;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(archive.folder_, error)) {
        if (entry.path().extension() == ".meas" && entry.is_regular_file(error)) sets.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order; sorting makes the order of import, and with it the
    // ids, the same for the same files.
    std::sort(sets.begin(), sets.end());
    for (const std::string& set : sets) {
        const std::string name = fs::path(set).filename().string();
        // Without a report there is no customer to file the set under, so it is listed as skipped
        // without being read.
        if (!FileExists(ReportInfoPath(set))) {
            result.skipped.push_back(name + ": no report file");
            continue;
        }
        ImportRequest request;
        request.setPath = set;
        request.workingValues = wv;
        // Not importSet, which would begin a transaction inside the one already open.
        const ImportResult imported = archive.importLocked(request);
        // A database failure ends the whole rebuild and undoes it. Any other refusal concerns one
        // set only, which is named in the list of skipped ones while the rest go on.
        if (imported.outcome == ImportOutcome::Failed) {
            db.rollback();
            result.status = imported.status;
            result.detail = imported.detail;
            return result;
        }
        if (imported.outcome == ImportOutcome::Added || imported.outcome == ImportOutcome::Updated ||
            imported.outcome == ImportOutcome::Moved)
            ++result.visits;
        else
            result.skipped.push_back(name + ": " + ImportOutcomeText(imported.outcome));
    }
    if ((status = db.commit()) != ArchiveStatus::Ok) {
        result.status = status;
        result.detail = db.lastError();
    }
    return result;
}

// The next test is the one set at the customer's latest visit, not the latest ever given: a last
// visit without one leaves it empty, even if an older visit had one. When several visits share the
// latest date, the largest of their next tests is taken.
std::vector<CustomerSummary> Archive::customers(std::string_view search, std::string_view today) {
    Statement s(db_,
                "SELECT c.id, c.name, c.address, c.customer_number,"
                " (SELECT COUNT(*) FROM visits v WHERE v.customer_id = c.id),"
                " (SELECT MAX(v.visit_date) FROM visits v WHERE v.customer_id = c.id),"
                " (SELECT MAX(v.next_test) FROM visits v WHERE v.customer_id = c.id AND v.visit_date ="
                "   (SELECT MAX(w.visit_date) FROM visits w WHERE w.customer_id = c.id))"
                " FROM customers c WHERE c.search_key LIKE ? ESCAPE '!' ORDER BY c.name, c.id");
    s.bind(1, std::string_view(ContainsPattern(SearchFold(search))));
    std::vector<CustomerSummary> out;
    while (s.step()) {
        CustomerSummary c;
        c.id = s.integer(0);
        c.name = s.text(1);
        c.address = s.text(2);
        c.number = s.text(3);
        c.visits = static_cast<int>(s.integer(4));
        c.lastVisit = s.text(5);
        c.nextTest = s.text(6);
        // Compared as text, which is right for dates written year first. A customer without a next
        // test is never overdue, and neither is anyone when `today` is empty.
        c.overdue = !c.nextTest.empty() && c.nextTest < today;
        out.push_back(std::move(c));
    }
    return out;
}

// An exact match of name or number, without the folding of the search; the lowest id wins. The
// counts and dates come from the full customer list, read with an empty `today`, so `overdue` is
// false in what this returns.
std::optional<CustomerSummary> Archive::findCustomer(std::string_view nameOrNumber) {
    Statement s(db_, "SELECT id FROM customers WHERE name = ? OR customer_number = ? ORDER BY id");
    s.bind(1, nameOrNumber).bind(2, nameOrNumber);
    if (!s.step()) return std::nullopt;
    const int64_t id = s.integer(0);
    for (CustomerSummary& c : customers("", ""))
        if (c.id == id) return c;
    return std::nullopt;
}

namespace {

// The column order is the one ReadVisit reads by index, so the two change together. The text ends
// after the table's alias `v`, and each caller adds its own WHERE.
constexpr const char* kVisitColumns =
    "SELECT v.id, v.customer_id, v.visit_date, v.technician, v.report_number, v.next_test, v.set_path, v.set_sha256,"
    " v.v_work, v.ab_work, v.r_work,"
    " (SELECT COUNT(*) FROM results r WHERE r.visit_id = v.id),"
    " (SELECT COUNT(*) FROM results r WHERE r.visit_id = v.id AND r.good = 0) FROM visits v ";

// Reads only what is in the row. Whether the set file is missing is not stored; the callers look
// for it on the disk afterwards.
VisitSummary ReadVisit(const Statement& s) {
    VisitSummary v;
    v.id = s.integer(0);
    v.customerId = s.integer(1);
    v.date = s.text(2);
    v.technician = s.text(3);
    v.reportNumber = s.text(4);
    v.nextTest = s.text(5);
    v.setPath = s.text(6);
    v.sha256 = s.text(7);
    v.workingValues = {static_cast<int32_t>(s.integer(8)), static_cast<int32_t>(s.integer(9)),
                       static_cast<int32_t>(s.integer(10))};
    v.results = static_cast<int>(s.integer(11));
    v.wrong = static_cast<int>(s.integer(12));
    return v;
}

}  // namespace

// In order of date, then of id for visits on the same date. unitTable takes its columns in this
// order.
std::vector<VisitSummary> Archive::visits(int64_t customerId) {
    Statement s(db_, (std::string(kVisitColumns) + "WHERE v.customer_id = ? ORDER BY v.visit_date, v.id").c_str());
    s.bind(1, customerId);
    std::vector<VisitSummary> out;
    while (s.step()) {
        out.push_back(ReadVisit(s));
        // Asked at each query, since files come and go without the archive being told.
        out.back().setFileMissing = !FileExists(setFileOf(out.back()));
    }
    return out;
}

std::optional<VisitSummary> Archive::visit(int64_t visitId) {
    Statement s(db_, (std::string(kVisitColumns) + "WHERE v.id = ?").c_str());
    s.bind(1, visitId);
    if (!s.step()) return std::nullopt;
    VisitSummary v = ReadVisit(s);
    v.setFileMissing = !FileExists(setFileOf(v));
    return v;
}

std::vector<std::string> Archive::units(int64_t customerId) {
    Statement s(db_, "SELECT label FROM units WHERE customer_id = ?");
    s.bind(1, customerId);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    // Sorted here and not in SQL, where text order would put "10" before "9".
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return LabelLess(a, b); });
    return out;
}

// One row for each unit and one column for each visit, oldest first. The visits are read first and
// fix the columns; the results are then placed by visit id and unit label.
UnitTable Archive::unitTable(int64_t customerId, Figure figure) {
    UnitTable table;
    table.figure = figure;
    table.visits = visits(customerId);
    std::map<int64_t, std::size_t> column;
    for (std::size_t i = 0; i < table.visits.size(); ++i) column[table.visits[i].id] = i;

    Statement s(db_,
                "SELECT r.visit_id, u.label, " VQ_RESULT_VALUES
                " FROM results r JOIN units u ON u.id = r.unit_id JOIN visits v ON v.id = r.visit_id"
                " WHERE v.customer_id = ? ORDER BY r.visit_id, r.position");
    s.bind(1, customerId);
    std::map<std::string, std::vector<FigureCell>> rows;
    while (s.step()) {
        const auto at = column.find(s.integer(0));
        // The visits came from an earlier query of their own, so a result whose visit is not among
        // them has no column and is passed over.
        if (at == column.end()) continue;
        const VisitSummary& visit = table.visits[at->second];
        std::vector<FigureCell>& row = rows[s.text(1)];
        // Every row is as wide as the visit list, so a unit that was not measured at some visit
        // keeps an untouched cell there.
        row.resize(table.visits.size());
        FigureCell& cell = row[at->second];  // a later result of the unit replaces an earlier one
        const ArchivedValues values = ReadValues(s, 2, cell.good);
        cell.present = true;
        // Each cell is judged by the working values stored with its own visit, not by today's, so
        // older columns keep their meaning.
        cell.value = FigureValue(figure, values, visit.workingValues);
        cell.fails = FigureFails(figure, values, visit.workingValues);
    }
    for (auto& [label, row] : rows) table.units.push_back(label);
    std::sort(table.units.begin(), table.units.end(),
              [](const std::string& a, const std::string& b) { return LabelLess(a, b); });
    // The map was in byte order; the cells are taken out in the order of the sorted labels, so
    // that cells[i] belongs to units[i].
    for (const std::string& label : table.units) table.cells.push_back(std::move(rows[label]));
    static_assert(kValueColumns == 19);
    return table;
}

// The course of one figure of one unit, a point for each visit that measured it, oldest first. An
// unknown unit gives no points.
UnitTrend Archive::trend(int64_t customerId, std::string_view unit, Figure figure) {
    UnitTrend trend;
    trend.unit = std::string(unit);
    trend.figure = figure;
    Statement s(db_,
                "SELECT v.id, v.visit_date, v.v_work, v.ab_work, v.r_work, " VQ_RESULT_VALUES
                " FROM units u JOIN results r ON r.unit_id = u.id JOIN visits v ON v.id = r.visit_id"
                " WHERE u.customer_id = ? AND u.label = ? ORDER BY v.visit_date, v.id, r.position");
    s.bind(1, customerId).bind(2, unit);
    WorkingValues latest;
    while (s.step()) {
        const int64_t visitId = s.integer(0);
        const WorkingValues wv{static_cast<int32_t>(s.integer(2)), static_cast<int32_t>(s.integer(3)),
                               static_cast<int32_t>(s.integer(4))};
        // The rows of a visit follow each other, so a change of id starts a new point. Further
        // results of the unit in the same visit overwrite the point, and the one with the highest
        // position stays, as in unitTable.
        if (trend.points.empty() || trend.points.back().visitId != visitId) trend.points.emplace_back();
        TrendPoint& point = trend.points.back();
        point.visitId = visitId;
        point.date = s.text(1);
        const ArchivedValues values = ReadValues(s, 5, point.good);
        point.value = FigureValue(figure, values, wv);
        point.fails = FigureFails(figure, values, wv);
        latest = wv;
    }
    // One limit is given for the whole course, from the working values of the last visit read;
    // each point's `fails` was still judged by its own visit's. Without points the default working
    // values are used.
    trend.limit = LimitOf(figure, latest);
    return trend;
}

// Names the units whose verdict changed since the customer's previous visit. An unknown visit, or
// one with no visit before it, gives both lists empty.
VisitComparison Archive::compareWithPrevious(int64_t visitId) {
    VisitComparison comparison;
    comparison.visitId = visitId;
    const std::optional<VisitSummary> now = visit(visitId);
    if (!now) return comparison;
    {
        // Earlier means an earlier date or, on the same date, a lower id. Of visits 4 and 7 with
        // equal dates, 4 comes before 7. Newest first, so the first row is the one wanted.
        Statement s(db_,
                    "SELECT id FROM visits WHERE customer_id = ? AND (visit_date < ? OR (visit_date = ? AND id < ?))"
                    " ORDER BY visit_date DESC, id DESC");
        s.bind(1, now->customerId).bind(2, std::string_view(now->date)).bind(3, std::string_view(now->date));
        s.bind(4, visitId);
        if (!s.step()) return comparison;
        comparison.previousId = s.integer(0);
    }
    // Read in order of position, so for a unit with several results the last one overwrites the
    // others.
    auto verdicts = [&](int64_t id) {
        std::map<std::string, bool> good;  // the unit's last result of the visit decides
        Statement s(db_,
                    "SELECT u.label, r.good FROM results r JOIN units u ON u.id = r.unit_id"
                    " WHERE r.visit_id = ? ORDER BY r.position");
        s.bind(1, id);
        while (s.step()) good[s.text(0)] = s.integer(1) != 0;
        return good;
    };
    const std::map<std::string, bool> before = verdicts(comparison.previousId), after = verdicts(visitId);
    for (const auto& [label, goodNow] : after) {
        const auto was = before.find(label);
        // A unit that has results in only one of the two visits cannot be compared and is left
        // out, as is one whose verdict stayed the same.
        if (was == before.end() || was->second == goodNow) continue;
        (goodNow ? comparison.mended : comparison.worse).push_back(label);
    }
    auto byLabel = [](const std::string& a, const std::string& b) { return LabelLess(a, b); };
    std::sort(comparison.worse.begin(), comparison.worse.end(), byLabel);
    std::sort(comparison.mended.begin(), comparison.mended.end(), byLabel);
    return comparison;
}

// The switches here and below have no default, so that a compiler can warn of a new value without
// a text; the "?" is for a value outside the list.
const char* ArchiveStatusText(ArchiveStatus status) {
    switch (status) {
    case ArchiveStatus::Ok: return "done";
    case ArchiveStatus::Locked:
        return "the archive is in use by another program (waited 5 seconds); close it and try again";
    case ArchiveStatus::Damaged:
        return "the archive is damaged; nothing was changed. 'vqtool archive rebuild' makes it anew from the set "
               "files (the damaged file is kept beside it)";
    case ArchiveStatus::WriteFailed:
        return "the archive could not be written (disk full, read-only or an input/output error); the change was "
               "undone";
    case ArchiveStatus::TooNew: return "the archive was made by a newer VQ-SERVICE; it is left as it is";
    case ArchiveStatus::CannotOpen: return "the archive cannot be opened";
    case ArchiveStatus::Failed: return "the archive refused the change; it was undone";
    }
    return "?";
}

// Also the reason that a rebuild writes after the name of each skipped set.
const char* ImportOutcomeText(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::Added: return "added as a new visit";
    case ImportOutcome::Updated: return "the visit was brought up to date";
    case ImportOutcome::Moved: return "the visit now follows the set file's new name";
    case ImportOutcome::Changed:
        return "the set file changed since it was archived (another SHA-256); not imported";
    case ImportOutcome::NoCustomer: return "no customer: its report file names none";
    case ImportOutcome::SetUnreadable: return "the set file cannot be read";
    case ImportOutcome::EmptySet: return "the set file holds no whole result";
    case ImportOutcome::Failed: return "the archive refused it";
    }
    return "?";
}

}  // namespace vq
