/*
 * Thin owning wrappers over the SQLite C API. Connection holds one sqlite3 handle and, when
 * opening fails, keeps the reason and code. Statement holds one statement prepared on a
 * connection's handle; it binds parameters by index, steps, and reads columns of the current row.
 * A statement is reused by resetting it, then binding again and stepping until done.
 */
#include "history/Sqlite.h"

#include <sqlite3.h>

namespace brimla::sqlite {

Connection::Connection(const std::filesystem::path& file, bool readOnly, bool create)
{
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // Creation is only requested for a writable open, so a read-only open never creates a missing
    // file.
    if (create && !readOnly)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int status = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (status != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a handle even when it fails, and that handle's message is
        // more specific than the generic text for the status. The handle is closed and m_db stays
        // null, so error() and errorCode() fall back to these saved values.
        m_openError = db ? sqlite3_errmsg(db) : sqlite3_errstr(status);
        m_openErrorCode = status & 0xff;
        sqlite3_close(db);
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

Connection::~Connection()
{
    // Statements are finalized by their owners first; close_v2 tolerates any left behind.
    sqlite3_close_v2(m_db);
}

bool Connection::execute(std::string_view sql)
{
    // sqlite3_exec needs a NUL-terminated string, which a string_view need not be. It runs every
    // statement in the text in order and stops at the first failure.
    const std::string statements(sql);
    return sqlite3_exec(m_db, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Connection::setPersistentWal(bool persistent)
{
    int value = persistent ? 1 : 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
}

std::string Connection::error() const
{
    return m_db ? sqlite3_errmsg(m_db) : m_openError;
}

int Connection::errorCode() const
{
    // Extended result codes are switched on for every open connection, so the mask reduces them to
    // the primary codes that failureFromSqlite understands.
    return m_db ? sqlite3_errcode(m_db) & 0xff : m_openErrorCode;
}

void Connection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

Statement::Statement(Connection& connection, std::string_view sql)
{
    // Passing the length lets the SQL be an unterminated view. On failure the handle is finalized
    // and left null.
    if (sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
}

void Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away right after
    // binding.
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind(int index, const Bytes& blob)
{
    // A zero-length blob must still be a blob, not NULL: pass a valid pointer.
    static const std::uint8_t empty = 0;
    sqlite3_bind_blob64(m_stmt, index, blob.empty() ? &empty : blob.data(), blob.size(), SQLITE_TRANSIENT);
}

void Statement::bind(int index, const std::optional<std::string>& text)
{
    if (text)
        bind(index, std::string_view(*text));
    else
        bindNull(index);
}

int Statement::parameterIndex(const char* name) const
{
    return sqlite3_bind_parameter_index(m_stmt, name);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

Statement::StepResult Statement::step()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return StepResult::row;
    case SQLITE_DONE:
        return StepResult::done;
    default:
        return StepResult::error;
    }
}

void Statement::reset()
{
    // Clearing the bindings returns every parameter to NULL. A parameter a caller leaves unbound,
    // such as :hash for a record without text, is therefore stored as NULL rather than as the
    // previous run's value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string Statement::text(int column) const
{
    const auto* data = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    // A NULL column reads as an empty string; optionalText is the way to tell the two apart.
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

Bytes Statement::blob(int column) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite returns a null pointer for both a NULL column and a zero-length blob, so both read as
    // empty Bytes.
    return data ? Bytes(data, data + size) : Bytes();
}

} // namespace brimla::sqlite
