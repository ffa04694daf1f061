#include "support/StoreFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace brimla::test {

WriteLockHolder::WriteLockHolder(const std::filesystem::path& file)
{
    EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(m_db);
}

WriteLockHolder::~WriteLockHolder()
{
    release();
}

void WriteLockHolder::release()
{
    if (!m_db)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
}

ExclusiveLockHolder::ExclusiveLockHolder(const std::filesystem::path& file)
{
    EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "CREATE TABLE held_by_another_process (x); ",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(m_db);
}

ExclusiveLockHolder::~ExclusiveLockHolder()
{
    release();
}

void ExclusiveLockHolder::release()
{
    if (!m_db)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
}

void executeSql(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(status, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

std::string querySql(const std::filesystem::path& file, const std::string& sql)
{
    std::string result;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const auto firstColumn = [](void* out, int columns, char** values, char**) {
        if (columns > 0 && values[0] && static_cast<std::string*>(out)->empty())
            *static_cast<std::string*>(out) = values[0];
        return 0;
    };
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), firstColumn, &result, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return result;
}

ClipboardItem makeTextItem(std::string text, SystemTime createdAt)
{
    ClipboardItem item;
    item.id = UUID::random();
    item.contentType = ClipboardContentType::text;
    item.textContent = std::move(text);
    item.createdAt = createdAt;
    return item;
}

} // namespace brimla::test
