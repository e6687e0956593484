// A thin owner of one SQLite connection and its prepared statements: results are codes, never
// exceptions; every failure keeps SQLite's own words for the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vq {

// What went wrong with the archive, in the terms a user can act on.
enum class ArchiveStatus {
    Ok,
    Locked,       // another program holds the archive for writing, after the retries
    Damaged,      // not a database, or its pages do not hold together
    WriteFailed,  // a write did not reach the disk (full, read-only, input/output error)
    TooNew,       // made by a newer program: a schema this one does not know
    CannotOpen,   // the file or its folder cannot be opened at all
    Failed,       // anything else SQLite refused
};

// The status of an SQLite result code (the primary code decides).
ArchiveStatus StatusOfSqlite(int code);

class Statement;

class Database {
public:
    Database() = default;
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when `create`) the file; WAL, foreign keys on, and SQLite's busy handler
    // retrying for `busyMilliseconds` before a lock counts as held.
    ArchiveStatus open(const std::string& path, bool create, int busyMilliseconds);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements without results; the status of the first that fails.
    ArchiveStatus exec(const char* sql);
    // Starts a write transaction at once, so that a lock held elsewhere is met here, not halfway.
    ArchiveStatus begin();
    ArchiveStatus commit();
    void rollback();

    int64_t lastInsertId() const;
    sqlite3* handle() const { return db_; }

    // The status and SQLite's words of the last failure.
    ArchiveStatus lastStatus() const { return lastStatus_; }
    const std::string& lastError() const { return lastError_; }
    // Notes a failure of `code` with the connection's message; returns its status.
    ArchiveStatus fail(int code);
    // A new statement starts with no failure noted.
    void clearFailure() {
        lastStatus_ = ArchiveStatus::Ok;
        lastError_.clear();
    }

private:
    sqlite3* db_ = nullptr;
    ArchiveStatus lastStatus_ = ArchiveStatus::Ok;
    std::string lastError_;
};

// A prepared statement, bound by position from 1, stepped row by row.
class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bindNull(int index);
    Statement& bind(int index, const std::optional<int64_t>& value);
    Statement& bind(int index, const std::optional<std::string>& text);

    // True while a row is there; false at the end or on a failure (see status()).
    bool step();
    // Runs a statement without rows; its status.
    ArchiveStatus run();
    void reset();

    int64_t integer(int column) const;
    std::optional<int64_t> optionalInteger(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

    ArchiveStatus status() const { return status_; }

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    ArchiveStatus status_ = ArchiveStatus::Ok;
};

}  // namespace vq
