// The archive's schema, kept in plain SQL that a server database takes as well: integer keys,
// text, foreign keys, ordinary indexes.
#include "archive/schema.h"

#include <sqlite3.h>

#include <string>

namespace vq {

namespace {

// Step i brings version i to version i + 1.
const char* const kMigrations[] = {
    // 0 -> 1: customers, their units, visits and results.
    "CREATE TABLE customers ("
    "  id INTEGER PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  address TEXT NOT NULL DEFAULT '',"
    "  customer_number TEXT NOT NULL DEFAULT '',"
    "  search_key TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX customers_by_name ON customers (name);"
    "CREATE INDEX customers_by_number ON customers (customer_number);"
    "CREATE TABLE units ("
    "  id INTEGER PRIMARY KEY,"
    "  customer_id INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,"
    "  label TEXT NOT NULL,"
    "  UNIQUE (customer_id, label));"
    "CREATE TABLE visits ("
    "  id INTEGER PRIMARY KEY,"
    "  customer_id INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,"
    "  visit_date TEXT NOT NULL,"
    "  technician TEXT NOT NULL DEFAULT '',"
    "  report_number TEXT NOT NULL DEFAULT '',"
    "  set_path TEXT NOT NULL UNIQUE,"
    "  set_sha256 TEXT NOT NULL,"
    "  next_test TEXT,"
    "  v_work INTEGER NOT NULL,"
    "  ab_work INTEGER NOT NULL,"
    "  r_work INTEGER NOT NULL,"
    "  imported_at TEXT NOT NULL);"
    "CREATE INDEX visits_by_customer ON visits (customer_id, visit_date);"
    "CREATE INDEX visits_by_digest ON visits (set_sha256);"
    "CREATE TABLE results ("
    "  id INTEGER PRIMARY KEY,"
    "  visit_id INTEGER NOT NULL REFERENCES visits (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  unit_id INTEGER REFERENCES units (id) ON DELETE SET NULL,"
    "  number INTEGER NOT NULL,"
    "  taken_at TEXT NOT NULL,"
    "  a1 INTEGER NOT NULL, b1 INTEGER NOT NULL, c1 INTEGER NOT NULL, d1 INTEGER NOT NULL,"
    "  ab1 INTEGER NOT NULL, cd1 INTEGER NOT NULL, v1 INTEGER NOT NULL,"
    "  a2 INTEGER NOT NULL, b2 INTEGER NOT NULL, c2 INTEGER NOT NULL, d2 INTEGER NOT NULL,"
    "  ab2 INTEGER NOT NULL, cd2 INTEGER NOT NULL, v2 INTEGER NOT NULL,"
    "  rate INTEGER NOT NULL, limping INTEGER NOT NULL,"
    "  d1_ms INTEGER, d2_ms INTEGER,"
    "  good INTEGER NOT NULL,"
    "  UNIQUE (visit_id, position));"
    "CREATE INDEX results_by_unit ON results (unit_id, visit_id);",
};

// The version serves as the index into the steps, so a new step and a higher kArchiveSchemaVersion
// must come together. Append steps rather than editing old ones: an archive already past a step
// never runs it again.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kArchiveSchemaVersion);

}  // namespace

// Returns -1 whenever `status` is not Ok, so callers must check the status before using the
// number.
int ArchiveSchemaVersionOf(Database& db, ArchiveStatus& status) {
    status = ArchiveStatus::Ok;
    // The version table is looked up in the catalogue (a new file has none).
    Statement exists(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!exists.ok() || !exists.step()) {
        status = exists.ok() ? exists.status() : db.lastStatus();
        return -1;
    }
    if (exists.integer(0) == 0) {
        // The catalogue lists indexes, views and triggers as well as tables, so any object at all
        // marks the file as not new.
        Statement tables(db, "SELECT COUNT(*) FROM sqlite_master");
        if (tables.step() && tables.integer(0) > 0) {
            // Tables, but not ours: some other program's database under our name.
            status = ArchiveStatus::Damaged;
            db.fail(SQLITE_NOTADB);
            return -1;
        }
        return 0;
    }
    // Each migration adds a row instead of changing one, so the highest number is the current
    // version.
    Statement version(db, "SELECT MAX(version) FROM schema_version");
    if (!version.step()) {
        status = version.status() == ArchiveStatus::Ok ? ArchiveStatus::Damaged : version.status();
        return -1;
    }
    return static_cast<int>(version.integer(0));
}

// Reads the version once without a lock, then again inside each step's transaction. An archive
// that is too new is turned away before anything is written.
ArchiveStatus MigrateArchive(Database& db) {
    ArchiveStatus status;
    int version = ArchiveSchemaVersionOf(db, status);
    if (status != ArchiveStatus::Ok) return status;
    if (version > kArchiveSchemaVersion) return ArchiveStatus::TooNew;
    while (version < kArchiveSchemaVersion) {
        // BEGIN IMMEDIATE takes the write lock, so the version read next cannot change before this
        // transaction ends.
        if ((status = db.begin()) != ArchiveStatus::Ok) return status;
        // Another program may have migrated it while this one waited for the lock.
        const int now = ArchiveSchemaVersionOf(db, status);
        // If two programs both read 0 and the other commits first, `now` is 1 here: this one rolls
        // back, takes 1 as its version and leaves the loop with nothing to do. Going on would try
        // to create tables that already exist.
        if (status != ArchiveStatus::Ok || now != version) {
            db.rollback();
            if (status != ArchiveStatus::Ok) return status;
            version = now;
            // The program that held the lock may have been a newer one, so the check from the
            // start is repeated.
            if (version > kArchiveSchemaVersion) return ArchiveStatus::TooNew;
            continue;
        }
        // The version table is made in the same transaction as the first tables, so a failure
        // rolls both back and the file counts as new again.
        if (version == 0) status = db.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        // The index is in range: a version of -1 comes with a failed status and has returned
        // already, and the loop condition keeps it below the number of steps.
        if (status == ArchiveStatus::Ok) status = db.exec(kMigrations[version]);
        if (status == ArchiveStatus::Ok) {
            Statement note(db, "INSERT INTO schema_version (version) VALUES (?)");
            // Step 0 records version 1: the number stored is the version reached, not the step's
            // index.
            status = note.bind(1, int64_t{version + 1}).run();
        }
        if (status != ArchiveStatus::Ok) {
            db.rollback();
            return status;
        }
        // commit() rolls back by itself when it fails, so no rollback is needed here.
        if ((status = db.commit()) != ArchiveStatus::Ok) return status;
        ++version;
    }
    return ArchiveStatus::Ok;
}

}  // namespace vq
