/*
 * Shared helpers for the history store: a named logger, a 64-bit hash of texts, a mapping from
 * SQLite result codes to StoreFailure, and a per-connection cache of prepared statements keyed by
 * their SQL text, handed out reset and ready to bind.
 */
#include "history/HistoryStoreDatabase.h"

#include <sqlite3.h>

namespace brimla {

using sqlite::Statement;

const Logger& storeLog()
{
    static const Logger logger("Store");
    return logger;
}

std::int64_t textHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // The unsigned arithmetic wraps modulo 2^64, and the cast keeps the same bits so the hash fits
    // SQLite's signed integer column.
    return static_cast<std::int64_t>(hash);
}

StoreFailure failureFromSqlite(int code)
{
    // Only primary codes reach here, because Connection::errorCode masks extended codes with 0xff;
    // SQLITE_BUSY_SNAPSHOT, for example, arrives as SQLITE_BUSY.
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::busy;
    case SQLITE_CORRUPT:
        return StoreFailure::damaged;
    case SQLITE_NOTADB:
        return StoreFailure::notAStore;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return StoreFailure::noAccess;
    default:
        return StoreFailure::other;
    }
}

Statement* HistoryStore::Database::statement(std::string_view sql)
{
    // The std::less<> comparator lets a string_view look up the std::string keys without building
    // one; SQL that fails to prepare is never cached, so each call tries to prepare it again.
    auto it = statements.find(sql);
    if (it == statements.end()) {
        auto prepared = std::make_unique<Statement>(connection, sql);
        if (!prepared->isValid())
            return nullptr;
        it = statements.emplace(std::string(sql), std::move(prepared)).first;
    }
    // Resetting on every hand-out ends any earlier run and clears its bindings, so a caller never
    // sees another caller's leftover state.
    it->second->reset();
    return it->second.get();
}

void HistoryStore::Database::resetStatements()
{
    for (auto& [sql, statement] : statements)
        statement->reset();
}

} // namespace brimla
