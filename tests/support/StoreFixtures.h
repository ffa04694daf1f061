#pragma once

#include "history/ClipboardItem.h"

#include <filesystem>
#include <string>

struct sqlite3;

namespace brimla::test {

// Holds the store file's write lock from a connection of its own, as another process would.
class WriteLockHolder final {
public:
    explicit WriteLockHolder(const std::filesystem::path& file);
    ~WriteLockHolder();
    void release();

private:
    sqlite3* m_db = nullptr;
};

// Keeps the whole store file to itself from a connection of its own (exclusive locking mode and a
// write), so that another connection cannot even read it, as a process holding it past the busy
// timeout does.
class ExclusiveLockHolder final {
public:
    explicit ExclusiveLockHolder(const std::filesystem::path& file);
    ~ExclusiveLockHolder();
    void release();

private:
    sqlite3* m_db = nullptr;
};

// Runs SQL on the file directly, outside the store (to set up odd files); fails the test on error.
void executeSql(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row the query gives, as text; empty when it gives none.
std::string querySql(const std::filesystem::path& file, const std::string& sql);

ClipboardItem makeTextItem(std::string text, SystemTime createdAt);

} // namespace brimla::test
