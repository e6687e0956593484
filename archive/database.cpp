// The SQLite connection and its statements.
#include "archive/database.h"

#include <sqlite3.h>

namespace vq {

// Runs one SQLite connection and its prepared statements, and turns result codes into statuses.
// Failures of opening, running, preparing and stepping go through Database::fail, which notes the
// status and message on the connection; preparing or restarting a statement wipes that note.
// Statements handed out by cached() point into the connection's cache, so they must be gone before
// close(). The switch looks at the low byte alone: the extended code 517 & 0xFF is 5, SQLITE_BUSY,
// which gives Locked.
ArchiveStatus StatusOfSqlite(int code) {
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ArchiveStatus::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ArchiveStatus::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ArchiveStatus::Damaged;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY: return ArchiveStatus::WriteFailed;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return ArchiveStatus::CannotOpen;
    default: return ArchiveStatus::Failed;
    }
}

ArchiveStatus Database::fail(int code) {
    lastStatus_ = StatusOfSqlite(code);
    // The connection's message belongs to its latest call, so it is copied before anything else
    // uses the connection; without a handle, only the general text for the code is left.
    lastError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    return lastStatus_;
}

ArchiveStatus Database::open(const std::string& path, bool create, int busyMilliseconds) {
    close();
    lastStatus_ = ArchiveStatus::Ok;
    lastError_.clear();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so the message is read from
        // it before close() gives it up.
        const ArchiveStatus status = fail(rc);
        close();
        return status;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyMilliseconds);
    // WAL: readers never wait for the writer; NORMAL synchronous keeps a commit whole after a
    // crash of the program (a power loss may lose the last commits, never the file).
    const ArchiveStatus status = exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    if (status != ArchiveStatus::Ok) {
        const std::string words = lastError_;
        close();
        lastStatus_ = status;
        lastError_ = words;
    }
    return status;
}

Database::Database() = default;

Database::~Database() { close(); }

void Database::close() {
    // The kept statements go first: a connection is closed only once its statements are.
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

CachedStatement Database::cached(const char* sql) {
    Kept& kept = cache_[sql];
    // Resetting a statement that an outer loop is still stepping would restart that loop and drop
    // its bindings, so a nested use of the same SQL gets its own.
    if (kept.inUse) return CachedStatement(std::make_unique<Statement>(*this, sql));
    if (kept.statement && kept.statement->ok()) {
        kept.statement->restart();
    } else {
        // Prepared now (again, when an earlier try failed: a lock or a schema not yet made).
        kept.statement = std::make_unique<Statement>(*this, sql, true);
    }
    kept.inUse = true;
    // The map does not move its elements when it grows, so both pointers hold until close() clears
    // the cache.
    return CachedStatement(kept.statement.get(), &kept.inUse);
}

CachedStatement::CachedStatement(std::unique_ptr<Statement> own) : statement_(own.get()), own_(std::move(own)) {}

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : statement_(other.statement_), inUse_(other.inUse_), own_(std::move(other.own_)) {
    // The moved-from object must let go of both pointers, or its destructor would reset the
    // statement and clear the mark while the new holder still uses them.
    other.statement_ = nullptr;
    other.inUse_ = nullptr;
}

CachedStatement::~CachedStatement() {
    if (statement_ && !own_) statement_->reset();
    if (inUse_) *inUse_ = false;
}

// Success does not clear a failure noted earlier, so go by the returned status and not by
// lastStatus().
ArchiveStatus Database::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? ArchiveStatus::Ok : fail(rc);
}

ArchiveStatus Database::begin() { return exec("BEGIN IMMEDIATE"); }

ArchiveStatus Database::commit() {
    const ArchiveStatus status = exec("COMMIT");
    if (status != ArchiveStatus::Ok) rollback();
    return status;
}

// Outside a transaction autocommit is on and nothing is sent, which also covers errors after which
// SQLite has already rolled back by itself. Calling sqlite3_exec directly bypasses fail(), so
// lastError() still tells the first failure.
void Database::rollback() {
    // Keeps the failure that made the rollback necessary.
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

Statement::Statement(Database& db, const char* sql, bool persistent) : db_(db) {
    db.clearFailure();
    const int rc = sqlite3_prepare_v3(db.handle(), sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        status_ = db_.fail(rc);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away right after
    // the call.
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<int64_t>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

// False means either the end or a failure, so a loop over rows has to look at status() afterwards.
bool Statement::step() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) status_ = db_.fail(rc);
    return false;
}

ArchiveStatus Statement::run() {
    if (!stmt_) return status_;
    // Clears what an earlier run left; step() writes the status only on a failure.
    status_ = ArchiveStatus::Ok;
    while (step()) {
    }
    const ArchiveStatus status = status_;
    reset();
    return status;
}

// sqlite3_reset keeps the bindings, so they are cleared separately; a parameter not bound again
// then reads as NULL. The status stays, so run() and its caller can still see a failure.
void Statement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::restart() {
    reset();
    status_ = ArchiveStatus::Ok;
    db_.clearFailure();
}

// Columns count from 0, while bind() counts from 1. The column readers need a current row, that
// is, a step() that just returned true; NULL reads as 0 here.
int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<int64_t> Statement::optionalInteger(int column) const {
    if (isNull(column)) return std::nullopt;
    return integer(column);
}

std::string Statement::text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and so change
    // the byte count.
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace vq
