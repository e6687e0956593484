// A thin owner of one SQLite connection and its prepared statements: results are codes, never
// exceptions; every failure keeps SQLite's own words for the message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
class CachedStatement;

class Database {
public:
    Database();
    ~Database();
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

    // A statement prepared once for this connection and kept until close(): an import runs the
    // same dozen statements each time, and preparing them is most of what it costs beyond its
    // rows. Each use finds it reset, its bindings cleared; the use's end resets it again (no
    // statement stays half-stepped between uses). A statement already in use is prepared anew
    // for the nested use.
    CachedStatement cached(const char* sql);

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
    struct Kept {
        std::unique_ptr<Statement> statement;
        bool inUse = false;
    };
    friend class CachedStatement;

    sqlite3* db_ = nullptr;
    ArchiveStatus lastStatus_ = ArchiveStatus::Ok;
    std::string lastError_;
    std::unordered_map<std::string, Kept> cache_;  // by SQL text
};

// A prepared statement, bound by position from 1, stepped row by row.
class Statement {
public:
    // `persistent`: kept for many uses (SQLite then places it where it can stay).
    Statement(Database& db, const char* sql, bool persistent = false);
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
    // As a new statement starts: reset, no bindings, no failure noted.
    void restart();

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

// One use of a statement of Database::cached: used as a pointer, reset when the use ends.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() const { return *statement_; }
    Statement* operator->() const { return statement_; }

private:
    friend class Database;
    CachedStatement(Statement* kept, bool* inUse) : statement_(kept), inUse_(inUse) {}
    explicit CachedStatement(std::unique_ptr<Statement> own);

    Statement* statement_ = nullptr;
    bool* inUse_ = nullptr;             // the cache's mark, cleared when the use ends
    std::unique_ptr<Statement> own_;    // a nested use's own statement
};

}  // namespace vq
