#pragma once

// A thin RAII layer over the SQLite C API: one connection, prepared statements, errors as text.

#include "base/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brimla::sqlite {

class Connection final {
public:
    // Opens (and with `create`, creates) the file; on failure isOpen() is false and error() says why.
    Connection(const std::filesystem::path& file, bool readOnly, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    // Runs statements that return no rows; false on failure, with error() set.
    bool execute(std::string_view sql);
    std::string error() const;
    // SQLite's primary result code of the last failure (SQLITE_BUSY, SQLITE_CORRUPT, ...).
    int errorCode() const;
    void setBusyTimeout(int milliseconds);
    // While set, closing the connection keeps the "-wal" file instead of removing it.
    void setPersistentWal(bool persistent);

private:
    sqlite3* m_db = nullptr;
    std::string m_openError;
    int m_openErrorCode = 0;
};

class Statement final {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // Binding is 1-based, like SQLite's.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind(int index, const Bytes& blob);
    void bind(int index, const std::optional<std::string>& text);
    void bindNull(int index);
    // By a parameter's name in the SQL (":id"); a name the SQL does not hold binds nothing.
    template <typename Value> void bind(const char* name, const Value& value)
    {
        bind(parameterIndex(name), value);
    }

    enum class StepResult { row, done, error };
    StepResult step();
    // Ready for another round of binding and stepping.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    Bytes blob(int column) const;

private:
    int parameterIndex(const char* name) const;

    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace brimla::sqlite
